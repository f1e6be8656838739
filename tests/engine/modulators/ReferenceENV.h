#pragma once

#include "parameters/GainEnvelope.h"
#include "parameters/RuntimeNotifyer.h"

#include <atomic>

namespace velkora
{
class ENVData;
}  // namespace velkora

// The envelope as it ran before its sustain checks were hoisted and flat
// segments filled: kept verbatim as the exact reference for ENV.
namespace velkora::test
{

// An attack, decay, sustain, release envelope with an optional sustain time
// after which it starts again. One shape control bends every segment between a
// soft S-curve and a late, steep rise; all curves come from the shared tables.
// Runs on the audio thread; the editor reads only the display level.
class ReferenceENV : public RuntimeListener, public GainEnvelope
{
public:
    enum Stage
    {
        IDLE = 0,
        ATTACK = 1,
        DECAY = 2,
        SUSTAIN = 3,
        RELEASE = 4,
        START = 5,
    };

    ReferenceENV(RuntimeNotifyer* notifyer, ENVData& data, const float* sine_table, const float* cosine_table,
        const float* exp_table);

    // Segment lengths are taken from the rate at each segment start.
    void on_runtime_changed() override {}

    // The stage change at the end of a segment (or on release), reading the
    // parameters at that sample of the block.
    void update(int sample, bool release);
    void process(float* out, int count);

    // Restarts from the attack, starting at the current value.
    void trigger();
    // Starts the release segment.
    void release();
    // The silent voice's reset: idle, no segment, sustain not followed.
    void reset_idle();

    int get_stage() const { return stage; }
    void set_stage(int new_stage) { stage = new_stage; }
    bool is_idle() const { return stage == IDLE; }
    float get_current() const { return current; }
    // Any thread: the level at the end of the last block (or of the last hold).
    float get_display_level() const { return display_level.load(std::memory_order_relaxed); }
    ENVData& get_data() const { return data; }

    void render_block(float* out, int num_samples) override { process(out, num_samples); }
    void hold_at(float level) override;

private:
    void start_segment(float segment_target, int length, float shape);
    int segment_samples(float time_value) const;
    float curve_value() const;
    void curve_four(float* out, int first_countdown) const;

    const float* sine_table;
    const float* cosine_table;
    const float* exp_table;
    float start = 0.0f;
    float current = 0.0f;
    std::atomic<float> display_level{0.0f};
    float target = 0.0f;
    float phase_step = 0.0f;
    float shape_mix = 0.0f;
    int segment_length = 0;
    int countdown = 0;
    bool hold = false;
    int stage = IDLE;
    ENVData& data;
    float last_sustain = 0.0f;
    bool sustain_to_target = false;
    bool sustain_to_current = false;
};
}  // namespace velkora::test
