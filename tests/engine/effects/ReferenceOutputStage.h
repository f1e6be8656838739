#pragma once

#include "ReferenceEchoLooper.h"
#include "ReferenceChorus.h"
#include "ReferenceReverb.h"

#include "common/EngineMath.h"
#include "common/OutputMeterFeed.h"

#include "parameters/RuntimeNotifyer.h"
#include "parameters/Smoother.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace velkora
{
class CHRData;
class ENV;
class EngineBuffers;
class OutputFade;
class VERBData;
class VelkoraSynthData;

// The output stage as it ran before the reverbs ran in spans, on the
// reference reverb, chorus, echo and looper, kept
// verbatim as the bit-exact reference for qf_Delay.
//
// The effects and output stage: amp envelope and velocity, chorus, a
// tempo-synced echo with a phrase looper, reverb, the effect mix, volume with
// the voice's output fade and a soft limiter, plus the silence count that
// lets the voice fall silent.
class ReferenceOutputStage : public RuntimeListener
{
public:
    static constexpr int NOTE_LENGTH_COUNT = ReferenceEchoLooper::NOTE_LENGTH_COUNT;
    static constexpr std::array<double, NOTE_LENGTH_COUNT> NOTE_LENGTH_BARS = ReferenceEchoLooper::NOTE_LENGTH_BARS;
    static constexpr double MINIMUM_TEMPO = ReferenceEchoLooper::MINIMUM_TEMPO;
    static constexpr int LOOP_BARS = ReferenceEchoLooper::LOOP_BARS;
    // Output samples below this magnitude count as silence.
    static constexpr float SILENCE_LEVEL = 0.001f;
    static constexpr float LIMITER_KNEE = 0.9f;

    ReferenceOutputStage(RuntimeNotifyer* notifyer, VelkoraSynthData& synth_data, EngineBuffers& buffers, OutputFade* fade,
             VERBData& reverb_data, CHRData& chorus_data, const float* sine_table, const float* cosine_table,
             const float* exp_table);
    ~ReferenceOutputStage() override;

    // A rate change re-sizes the echo and loop memories for the slowest tempo.
    void on_runtime_changed() override;

    // count samples at start of output (channel 0 and, when present, 1);
    // velocity holds count samples of the voice's velocity.
    void process(juce::AudioBuffer<float>& output, const float* velocity, int start, int count);
    // The voice's reset: reverbs and chorus line cleared, amp envelope idle,
    // silence count 0. Echo and loop contents survive.
    void reinitialise();
    // Any thread: the loop empties once recording has faded out.
    void clear_record() { echo_looper.clear_record(); }

    // A short fade that ends the sound without a click: of the voice's dry
    // signal (a choked note) or of the whole output (a host's reset). Once it
    // has reached silence the output stays silent until finish_stop.
    enum class StopScope
    {
        voice,
        whole_output
    };
    static constexpr float STOP_FADE_SECONDS = 0.005f;
    void begin_stop(StopScope scope);
    bool is_stop_pending() const { return stop.active; }
    bool has_stop_reached_silence() const { return stop.active && stop.countdown == 0; }
    // Ends a stop at once: the amp envelope idles and, for a reset, the chorus,
    // echo and reverb memories and the velocity smoothing are cleared; the
    // loop is the user's material and survives.
    void finish_stop();

    // Set before processing starts; null sends nothing.
    void set_meter_feed(OutputMeterFeed* feed) { meter_feed = feed; }

    ENV& get_amp_env() const { return *amp_env; }
    // Consecutive silent output samples; saturates instead of overflowing.
    int get_silence_counter() const { return silence_counter; }
    void reset_silence_counter() { silence_counter = 0; }
    // Samples the output may ring after the last sound: the loop length (four bars).
    int get_tail_length() const { return echo_looper.get_loop_length(); }

    int get_echo_delay() const { return echo_looper.get_echo_delay(); }
    int get_target_echo_delay() const { return echo_looper.get_target_echo_delay(); }
    int get_bar_length() const { return echo_looper.get_bar_length(); }
    int get_loop_bars() const { return echo_looper.get_loop_bars(); }
    float get_recording_gain() const { return echo_looper.get_recording_gain(); }
    bool is_clear_pending() const { return echo_looper.is_clear_pending(); }

private:
    struct StopFade
    {
        bool active = false;
        StopScope scope = StopScope::voice;
        float gain = 1.0f;
        float step = 0.0f;
        int countdown = 0;
    };

    // The per-sample control values of the reverb and output steps for one block.
    struct OutputControls
    {
        const float* room;
        const float* dry_wet;
        const float* width;
        const float* reverb_pan;
        const float* effect_mix;
        const float* volume;
    };

    // The steps of process, in order.
    void apply_amp_envelope_and_velocity(const float* velocity, float* dry_left, float* dry_right, int count);
    void update_reverbs(const OutputControls& controls, int i);
    // Mixes reverb, echo and dry signal at sample i; answers whether the result is silent.
    bool mix_reverb(const OutputControls& controls, int i, bool stereo, float* left, float* right,
                    const float* dry_left, const float* dry_right);
    void count_silence(bool silent);
    float advance_output_gain(const OutputControls& controls, int i, bool stopping_output);
    // Onto the outputs there are: mono copied to both, stereo folded onto a single one.
    static void fold_to_outputs(float* left, float* right, int count, bool stereo, bool two_outputs);

    float advance_stop_gain();

    VelkoraSynthData& synth_data;
    EngineBuffers& buffers;
    OutputFade* fade;
    VERBData& reverb_data;
    CHRData& chorus_data;

    ReferenceEchoLooper echo_looper;
    StopFade stop;

    std::array<std::unique_ptr<ReferenceReverb>, 2> reverbs;
    std::unique_ptr<ReferenceChorus> chorus;
    std::unique_ptr<ENV> amp_env;
    Smoother velocity_smoother;
    float reverb_room = -1.0f;
    float reverb_dry = -1.0f;
    float reverb_width = -1.0f;

    int silence_counter = 0;
    OutputMeterFeed* meter_feed = nullptr;
    engine_math::PanGainCache reverb_pan_gains;
};
}  // namespace velkora
