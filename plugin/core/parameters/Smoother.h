#pragma once

#include "parameters/RuntimeNotifyer.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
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
        follow_uniform(sample);
        if (++write_position >= get_window_size())
            start_next_window();
        return get_mean();
    }
    // Takes in the leading samples that change nothing but the write position:
    // each the very value every entry of the window holds, none of them ending
    // the window. Answers how many, with their mean (each add_and_get_mean
    // would have answered it). Zero where the next sample needs add_and_get_mean.
    int add_steady(const float* samples, int count, float& mean);
    float get_mean() const { return buffer.empty() ? 0.0f : sum / static_cast<float>(buffer.size()); }
    // Back to the constructed state: an empty (all zero) window.
    void reset();
    int get_window_size() const { return static_cast<int>(buffer.size()); }

private:
    void start_next_window();
    // The window is uniform once its last window-size writes were one value.
    void follow_uniform(float sample)
    {
        if (std::bit_cast<std::uint32_t>(sample) == std::bit_cast<std::uint32_t>(uniform_value))
            uniform_writes += uniform_writes < get_window_size() ? 1 : 0;
        else
        {
            uniform_value = sample;
            uniform_writes = 1;
        }
    }
    void fill_uniform(float value);
    float window_sum();

    int window_ms = 0;
    std::vector<float> buffer;
    int write_position = 0;
    float sum = 0.0f;
    float uniform_value = 0.0f;
    int uniform_writes = 0;
    // The last sum of a uniform window, and its value and size.
    float uniform_sum = 0.0f;
    float uniform_sum_value = 0.0f;
    int uniform_sum_size = -1;
};
}  // namespace velkora
