#pragma once

#include "effects/EchoLooper.h"
#include "effects/qf_Chorus.h"
#include "effects/qf_Reverb.h"

#include "common/EngineMath.h"
#include "common/OutputMeterFeed.h"
#include "common/SimdLanes.h"

#include "parameters/RuntimeNotifyer.h"
#include "parameters/Smoother.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <limits>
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

// The effects and output stage: amp envelope and velocity, chorus, a
// tempo-synced echo with a phrase looper, reverb, the effect mix, volume with
// the voice's output fade and a soft limiter, plus the silence count that
// lets the voice fall silent.
class qf_Delay : public RuntimeListener
{
public:
    static constexpr int NOTE_LENGTH_COUNT = EchoLooper::NOTE_LENGTH_COUNT;
    static constexpr std::array<double, NOTE_LENGTH_COUNT> NOTE_LENGTH_BARS = EchoLooper::NOTE_LENGTH_BARS;
    static constexpr double MINIMUM_TEMPO = EchoLooper::MINIMUM_TEMPO;
    static constexpr int LOOP_BARS = EchoLooper::LOOP_BARS;
    // Output samples below this magnitude count as silence.
    static constexpr float SILENCE_LEVEL = 0.001f;
    static constexpr float LIMITER_KNEE = 0.9f;

    qf_Delay(RuntimeNotifyer* notifyer, VelkoraSynthData& synth_data, EngineBuffers& buffers, OutputFade* fade,
             VERBData& reverb_data, CHRData& chorus_data, const float* sine_table, const float* cosine_table,
             const float* exp_table);
    ~qf_Delay() override;

    // A rate change re-sizes the echo and loop memories for the slowest tempo.
    void on_runtime_changed() override;

    // count samples at start of output (channel 0 and, when present, 1);
    // velocity holds count samples of the voice's velocity.
    template <typename Lanes = simd::DefaultLanes>
    void process(juce::AudioBuffer<float>& output, const float* velocity, int start, int count);
    // The voice's reset: reverbs and chorus line cleared, amp envelope idle.
    // Echo and loop contents survive, so their tail is counted again from 0,
    // unless nothing has reached them yet.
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

    // The reverbs' per-sample coefficients and outputs for a span of the block.
    static constexpr int REVERB_SPAN = qf_Reverb::MAX_SPAN;
    struct ReverbSpan
    {
        std::array<float, REVERB_SPAN> feedback;
        std::array<float, REVERB_SPAN> wet1;
        std::array<float, REVERB_SPAN> wet2;
        std::array<float, REVERB_SPAN> dry;
        std::array<float, REVERB_SPAN> left;
        std::array<float, REVERB_SPAN> right;
    };

    // A span's per-sample reverb shares of the two sides and output gains.
    struct OutputGains
    {
        std::array<float, REVERB_SPAN> left_share;
        std::array<float, REVERB_SPAN> right_share;
        std::array<float, REVERB_SPAN> volume;
    };

    // The steps of process, in order.
    void apply_amp_envelope_and_velocity(const float* velocity, float* dry_left, float* dry_right, int count);
    static bool apply_steady_gain(float mean, const float* envelope, float* dry, int from, int end);
    template <typename Lanes>
    void run_reverbs(const OutputControls& controls, int from, int span, bool stereo, const float* left,
                     const float* right, ReverbSpan& out);
    // The mix, silence count, volume and limiter of a span, four samples at a time.
    template <typename Lanes>
    void finish_span(const OutputControls& controls, int from, int span, bool stereo, bool stopping_output,
                     float* left, float* right, const float* dry_left, const float* dry_right,
                     const ReverbSpan& reverb);
    // Mixes reverb, echo and dry signal at sample i; answers whether the result is silent.
    bool mix_reverb(const OutputControls& controls, int i, bool stereo, float* left, float* right,
                    const float* dry_left, const float* dry_right, float reverb_left, float reverb_right,
                    float left_share, float right_share);
    void count_silence(bool silent);
    // Sample i's volume under the fade's gain.
    static float output_gain(const OutputControls& controls, int i, float fade_gain);
    float advance_output_gain(const OutputControls& controls, int i, bool stopping_output);
    // Onto the outputs there are: mono copied to both, stereo folded onto a single one.
    static void fold_to_outputs(float* left, float* right, int count, bool stereo, bool two_outputs);

    float advance_stop_gain();

    VelkoraSynthData& synth_data;
    EngineBuffers& buffers;
    OutputFade* fade;
    VERBData& reverb_data;
    CHRData& chorus_data;

    EchoLooper echo_looper;
    StopFade stop;

    std::array<std::unique_ptr<qf_Reverb>, 2> reverbs;
    std::unique_ptr<qf_Chorus> chorus;
    std::unique_ptr<ENV> amp_env;
    Smoother velocity_smoother;
    float reverb_room = -1.0f;
    float reverb_dry = -1.0f;
    float reverb_width = -1.0f;

    // Until something sounds the echo and loop are empty and nothing can ring
    // out: the tail counts as run, so a new voice starts idle.
    bool may_ring = false;
    int silence_counter = std::numeric_limits<int>::max();
    OutputMeterFeed* meter_feed = nullptr;
    engine_math::PanGainCache reverb_pan_gains;
};
extern template void qf_Delay::process<simd::ScalarLanes>(juce::AudioBuffer<float>&, const float*, int, int);
#if VELKORA_SIMD_HAS_SSE2
extern template void qf_Delay::process<simd::Sse2Lanes>(juce::AudioBuffer<float>&, const float*, int, int);
#endif
}  // namespace velkora
