#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <vector>

namespace velkora
{
class VelkoraSynthData;

// The tempo-synced echo and the four-bar phrase looper behind it. Both
// memories are sized for the slowest tempo, so that a tempo change never
// allocates on the audio thread. clear_record may come from any thread; the
// rest runs on the audio thread.
class EchoLooper
{
public:
    static constexpr int NOTE_LENGTH_COUNT = 20;
    // Note lengths in bars by index; indices beyond the table play the last.
    static constexpr std::array<double, NOTE_LENGTH_COUNT> NOTE_LENGTH_BARS{
        1.0 / 1024, 1.0 / 512, 1.0 / 256, 1.0 / 128, 1.0 / 64, 1.0 / 48, 1.0 / 32, 1.0 / 24, 1.0 / 16, 1.0 / 12,
        1.0 / 8,    1.0 / 4,   3.0 / 8,   1.0 / 2,   5.0 / 8,  3.0 / 4,  7.0 / 8,  1.0,      2.0,      4.0};
    static constexpr double MINIMUM_TEMPO = 20.0;
    static constexpr int LOOP_BARS = 4;

    EchoLooper(VelkoraSynthData& synth_data, double sample_rate);

    // Re-sizes the memories when the rate changed.
    void prepare(double sample_rate);
    // Follows the tempo and the note-length settings; tempos below the minimum are ignored.
    void set_up_timing(double bpm);
    // count samples in place; right is null in mono.
    void process(float* left, float* right, int count);
    void clear_echo();
    // Any thread: the loop empties once recording has faded out.
    void clear_record() { clear_pending.store(true, std::memory_order_relaxed); }

    int get_loop_length() const { return loop_length; }
    int get_echo_delay() const { return current_delay; }
    int get_target_echo_delay() const { return target_delay; }
    int get_bar_length() const { return bar_length; }
    int get_loop_bars() const { return loop_bars; }
    float get_recording_gain() const { return std::clamp(record_ramp.current, 0.0f, 1.0f); }
    bool is_clear_pending() const { return clear_pending.load(std::memory_order_relaxed); }

private:
    static constexpr int MAX_SPAN = 64;

    // A linear move of the recording gain towards 0 or 1.
    struct RecordRamp
    {
        float current = 0.0f;
        float target = 0.0f;
        float step = 0.0f;
        int countdown = 0;
    };

    void allocate_memories();
    void compute_echo(double bar);
    void compute_loop(double bar);
    static double note_length(int index);
    float advance_record_gain(bool recording);
    // How many of the remaining samples can run as one span (a whole number
    // of lane widths, up to MAX_SPAN): none while anything moves.
    int settled_span(int remaining, bool record_switch) const;
    int echo_read_index() const;
    template <typename Lanes>
    void echo_span(float* side, const float* pan_gain, const float* feedback, int count, float* echo,
                   const float* loop);
    // One echo and loop step of one side; pan_gain is 1 in mono.
    float echo_and_loop(float in, float pan_gain, float feedback, float release, float record_gain,
                        std::vector<float>& echo, std::vector<float>& loop);

    VelkoraSynthData& synth_data;
    double sample_rate;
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
    int ramp_length = 1;
};
}  // namespace velkora
