#pragma once

// The EQ channel as it ran before its bands became SIMD lanes: seven ladders
// and seven juce::IIRFilter biquads one after another, then the soft sum, mix
// and drive. Kept verbatim (ladder included) as the bit-exact reference for
// EQChannelLanes; it takes the rate and its per-sample inputs directly.

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace velkora::test
{
class ReferenceEQChannel
{
public:
    static constexpr int BAND_COUNT = 7;

    struct Inputs
    {
        std::array<const float*, BAND_COUNT> levels{};
        const float* shape = nullptr;
        const float* mix = nullptr;
        const float* bypass = nullptr;
        const float* distortion = nullptr;
    };

    // The old EQProcessor::set_up_bands and AnalogFilter::on_runtime_changed.
    void set_rate(double rate);
    void process(float* x, int count, const Inputs& inputs);
    int get_recoveries() const;

    // Room for one block.
    static constexpr int MAX_BLOCK = 8192;

private:
    class Ladder
    {
    public:
        void update_hz(float hz, float q, double rate);
        void request_recompute() { recompute = true; }
        void clear_state();
        float tick_low_pass(float x);
        int get_recoveries() const { return recoveries; }

    private:
        void set_coefficients(float hz, float q, double rate);
        bool is_silent(float x);
        void run_poles(float input);

        float p = 1.0f;
        float k = 1.0f;
        float r = 1.0f;
        float y1 = 0.0f;
        float y2 = 0.0f;
        float y3 = 0.0f;
        float y4 = 0.0f;
        float old_x = 0.0f;
        float old_y1 = 0.0f;
        float old_y2 = 0.0f;
        float old_y3 = 0.0f;
        float last_cutoff = 1000.0f;
        float resonance = 1.0f;
        float last_resonance = 0.99999f;
        bool recompute = true;
        int silence_counter = 0;
        int recoveries = 0;
    };

    double sample_rate = 44100.0;
    std::array<float, BAND_COUNT> upper_edges{};
    std::array<Ladder, BAND_COUNT> low_passes;
    std::array<juce::IIRFilter, BAND_COUNT> high_passes;
    std::array<std::array<float, MAX_BLOCK>, BAND_COUNT> band_outputs{};
};
}  // namespace velkora::test
