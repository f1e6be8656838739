#pragma once

#include "parameters/RuntimeNotifyer.h"

#include <vector>

namespace velkora
{
// A moving average over a window given in milliseconds.
class Smoother : public RuntimeListener
{
public:
    static constexpr int MINIMUM_WINDOW_SAMPLES = 3;

    Smoother(RuntimeNotifyer* notifyer, int window_ms);

    void set_window_ms(int ms, bool force);
    void on_runtime_changed() override;

    // Adds a sample and answers the mean of the window.
    float add_and_get_mean(float sample);
    float get_mean() const;
    // Back to the constructed state: an empty (all zero) window.
    void reset();
    int get_window_size() const { return static_cast<int>(buffer.size()); }

private:
    int window_ms = 0;
    std::vector<float> buffer;
    int write_position = 0;
    float sum = 0.0f;
};
}  // namespace velkora
