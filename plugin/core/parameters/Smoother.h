#pragma once

#include "parameters/RuntimeNotifyer.h"

#include <cstddef>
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

    // Adds a sample and answers the mean of the window. Inline: the output
    // stage calls it for every sample.
    float add_and_get_mean(float sample)
    {
        sum += sample - buffer[static_cast<std::size_t>(write_position)];
        buffer[static_cast<std::size_t>(write_position)] = sample;
        if (++write_position >= get_window_size())
            start_next_window();
        return get_mean();
    }
    float get_mean() const { return buffer.empty() ? 0.0f : sum / static_cast<float>(buffer.size()); }
    // Back to the constructed state: an empty (all zero) window.
    void reset();
    int get_window_size() const { return static_cast<int>(buffer.size()); }

private:
    void start_next_window();

    int window_ms = 0;
    std::vector<float> buffer;
    int write_position = 0;
    float sum = 0.0f;
};
}  // namespace velkora
