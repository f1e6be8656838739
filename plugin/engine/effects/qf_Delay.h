#pragma once

#include "modulators/ENV.h"

#include "parameters/RuntimeNotifyer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace velkora
{
class CHRData;
class EngineBuffers;
class OutputFade;
class VERBData;
class VelkoraSynthData;

// The effects and output stage: amp envelope and velocity, chorus, echo with
// looper, reverb, effect mix, volume with the voice's output fade and limiter,
// plus the silence count that lets the voice fall silent. Placeholder: it runs
// the amp envelope, the output fade, the loop timing and the silence count,
// and writes silence until the effects are built.
class qf_Delay : public RuntimeListener
{
public:
    qf_Delay(RuntimeNotifyer* notifyer, VelkoraSynthData& synth_data, EngineBuffers& buffers, OutputFade* fade,
             VERBData& reverb_data, CHRData& chorus_data, const float* sine_table, const float* cosine_table,
             const float* exp_table);

    void on_runtime_changed() override;

    // count samples at start of output (channel 0 and, when present, 1);
    // velocity holds count samples of the voice's velocity.
    void process(juce::AudioBuffer<float>& output, const float* velocity, int start, int count);
    // The voice's reset: timing for the stored tempo, effect memories cleared,
    // amp envelope idle, silence count 0.
    void reinitialise();

    ENV& get_amp_env() const { return *amp_env; }
    // Consecutive silent output samples; saturates instead of overflowing.
    int get_silence_counter() const { return silence_counter; }
    void reset_silence_counter() { silence_counter = 0; }
    // Samples the output may ring after the last sound: the loop length (four bars).
    int get_tail_length() const { return loop_length; }

private:
    void update_timing(double bpm);
    void compute_lengths();

    VelkoraSynthData& synth_data;
    EngineBuffers& buffers;
    OutputFade* fade;
    VERBData& reverb_data;
    CHRData& chorus_data;
    double stored_tempo;
    int loop_length = 0;
    std::unique_ptr<ENV> amp_env;
    int silence_counter = 0;
};
}  // namespace velkora
