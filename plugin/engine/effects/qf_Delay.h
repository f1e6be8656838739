#pragma once

#include "effects/qf_Chorus.h"
#include "effects/qf_Reverb.h"
#include "modulators/ENV.h"

#include "parameters/RuntimeNotifyer.h"
#include "parameters/Smoother.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace velkora
{
class CHRData;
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
    static constexpr int NOTE_LENGTH_COUNT = 20;
    // Note lengths in bars by index; indices beyond the table play the last.
    static constexpr std::array<double, NOTE_LENGTH_COUNT> NOTE_LENGTH_BARS{
        1.0 / 1024, 1.0 / 512, 1.0 / 256, 1.0 / 128, 1.0 / 64, 1.0 / 48, 1.0 / 32, 1.0 / 24, 1.0 / 16, 1.0 / 12,
        1.0 / 8,    1.0 / 4,   3.0 / 8,   1.0 / 2,   5.0 / 8,  3.0 / 4,  7.0 / 8,  1.0,      2.0,      4.0};
    static constexpr double MINIMUM_TEMPO = 20.0;
    static constexpr int LOOP_BARS = 4;
    // Output samples below this magnitude count as silence.
    static constexpr float SILENCE_LEVEL = 0.001f;
    static constexpr float LIMITER_KNEE = 0.9f;

    qf_Delay(RuntimeNotifyer* notifyer, VelkoraSynthData& synth_data, EngineBuffers& buffers, OutputFade* fade,
             VERBData& reverb_data, CHRData& chorus_data, const float* sine_table, const float* cosine_table,
             const float* exp_table);

    // A rate change re-sizes the echo and loop memories for the slowest tempo.
    void on_runtime_changed() override;

    // count samples at start of output (channel 0 and, when present, 1);
    // velocity holds count samples of the voice's velocity.
    void process(juce::AudioBuffer<float>& output, const float* velocity, int start, int count);
    // The voice's reset: reverbs and chorus line cleared, amp envelope idle,
    // silence count 0. Echo and loop contents survive.
    void reinitialise();
    // Any thread: the loop empties once recording has faded out.
    void clear_record();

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

    ENV& get_amp_env() const { return *amp_env; }
    // Consecutive silent output samples; saturates instead of overflowing.
    int get_silence_counter() const { return silence_counter; }
    void reset_silence_counter() { silence_counter = 0; }
    // Samples the output may ring after the last sound: the loop length (four bars).
    int get_tail_length() const { return loop_length; }

    int get_echo_delay() const { return current_delay; }
    int get_target_echo_delay() const { return target_delay; }
    int get_bar_length() const { return bar_length; }
    int get_loop_bars() const { return loop_bars; }
    float get_recording_gain() const { return std::clamp(record_ramp.current, 0.0f, 1.0f); }
    bool is_clear_pending() const { return clear_pending.load(std::memory_order_relaxed); }

private:
    struct StopFade
    {
        bool active = false;
        StopScope scope = StopScope::voice;
        float gain = 1.0f;
        float step = 0.0f;
        int countdown = 0;
    };

    // A linear move of the recording gain towards 0 or 1.
    struct RecordRamp
    {
        float current = 0.0f;
        float target = 0.0f;
        float step = 0.0f;
        int countdown = 0;
    };

    void allocate_memories();
    void set_up_timing(double bpm);
    void compute_echo(double bar);
    void compute_loop(double bar);
    static double note_length(int index);
    float advance_record_gain(bool recording);
    float advance_stop_gain();
    void clear_echo();
    // One echo and loop step of one side; pan_gain is 1 in mono.
    float echo_and_loop(float in, float pan_gain, float feedback, float release, float record_gain,
                        std::vector<float>& echo, std::vector<float>& loop);
    void process_echo_and_loop(float* left, float* right, int count);

    VelkoraSynthData& synth_data;
    EngineBuffers& buffers;
    OutputFade* fade;
    VERBData& reverb_data;
    CHRData& chorus_data;

    double stored_tempo = MINIMUM_TEMPO;
    double allocated_rate = 0.0;
    bool timing_settled = false;

    int reflexion_index = -1;
    int target_delay = 0;
    int current_delay = 0;
    int target_wrap_length = 1;
    int current_wrap_length = 1;
    int echo_write_index = 0;
    std::vector<float> echo_left;
    std::vector<float> echo_right;

    int record_size_index = -1;
    int bar_length = 1;
    int loop_length = 1;
    int loop_bars = LOOP_BARS;
    int loop_index = 0;
    // The loop memory beyond this was never recorded into, so it is still zero.
    int recorded_extent = 0;
    std::vector<float> loop_left;
    std::vector<float> loop_right;
    std::atomic<bool> clear_pending{false};
    RecordRamp record_ramp;
    StopFade stop;
    bool recording_on = false;
    int ramp_length = 1;

    std::array<std::unique_ptr<qf_Reverb>, 2> reverbs;
    std::unique_ptr<qf_Chorus> chorus;
    std::unique_ptr<ENV> amp_env;
    Smoother velocity_smoother;
    float reverb_room = -1.0f;
    float reverb_dry = -1.0f;
    float reverb_width = -1.0f;

    int silence_counter = 0;
};
}  // namespace velkora
