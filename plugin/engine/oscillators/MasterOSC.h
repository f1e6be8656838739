#pragma once

#include "oscillators/BlitWaveform.h"
#include "oscillators/OscillatorPitch.h"
#include "oscillators/PerfectCycleCounter.h"
#include "oscillators/ResetCrossfade.h"
#include "oscillators/qf_Modulate.h"
#include "oscillators/qf_SineWaveAutonomShifted.h"

#include "common/EngineMath.h"
#include "common/qf_SineWaveAutonom.h"

#include "parameters/RuntimeNotifyer.h"

namespace velkora
{
class EngineBuffers;
class FMData;
class OSCData;
class VelkoraSynthData;

// Oscillator 0: follows the played note, generates the FM signal and flags the
// start of each of its cycles for the second oscillators.
class MasterOSC : public RuntimeListener
{
public:
    static constexpr int INDEX = 0;

    MasterOSC(RuntimeNotifyer* notifyer, VelkoraSynthData& synth_data, OSCData& data, FMData& fm_data,
              EngineBuffers& buffers, const float* sine_table);

    void on_runtime_changed() override;

    // sample indexes the current block's smoothed glide time.
    void set_note(float note, int sample);
    // count samples into its oscillator channel, the FM signal and the sync flags.
    // lfo_samples: whether the LFO buffer holds this block's samples; without
    // them the LFO modulation is left out.
    void process(int count, bool lfo_samples = true);
    // process in its steps, for running the oscillators side by side: a block
    // begins (answering how many samples it takes), its spans are planned,
    // integrated and finished in order, and it ends.
    int begin_block(int count, bool lfo_samples);
    void plan_span(int start, int span);
    BlitWaveform& get_waveform() { return waveform; }
    void finish_span(int start, int span);
    void end_block();
    // Key sync and the silent voice's reset.
    void reset_phase();
    // Repeatable noise and drift, for comparing renders.
    void seed_random(juce::int64 seed)
    {
        waveform.seed_noise(seed);
        fm_drift.seed(seed + 1);
    }
    void set_waveform_path(BlitWaveform::Path path) { waveform.set_path(path); }

    // The note the pitch heads for, octave offset included.
    float get_target_note() const { return pitch.get_glide().get_target(); }
    float get_frequency() const { return pitch.get_frequency(); }

private:
    static constexpr float INITIAL_NOTE = 60.0f;
    static constexpr double SWING_START_PHASE = engine_math::HALF_PI;

    void update_pitch(float fm_multi);
    void update_fm_frequency(float fm_multi);
    float next_fm(bool master_cycle_completed, bool fm_sync, float fm_swing);
    float next_swing();

    // The block's buffers, from begin_block on.
    struct Block
    {
        const float* wave = nullptr;
        const float* fm_power = nullptr;
        const float* fm_multi = nullptr;
        const float* fm_swing = nullptr;
        const float* fm_phase = nullptr;
        const float* master_shift = nullptr;
        bool fm_sync = false;
        float* out = nullptr;
        float* fm_out = nullptr;
        float* sync_out = nullptr;
        int count = 0;
    };

    VelkoraSynthData& synth_data;
    OSCData& data;
    FMData& fm_data;
    EngineBuffers& buffers;

    PitchTracker pitch{INITIAL_NOTE};
    ResetCrossfade fade;
    float last_out = 0.0f;
    float last_fm_out = 0.0f;
    float fade_from_out = 0.0f;
    float fade_from_fm = 0.0f;
    float last_fm_multi = 0.0f;
    int fm_cycles_allowed = 0;
    int fm_cycle_count = 0;
    bool fm_muted = false;
    Block block;
    PerfectCycleCounter cycle;
    BlitWaveform waveform;
    qf_Modulate fm_drift;
    qf_SineWaveAutonomShifted fm_oscillator;
    qf_SineWaveAutonom swing_oscillator;
    float last_swing = 0.0f;
    // The swing sine stands still at 0 Hz once it has been read there.
    bool swing_settled = false;
};
}  // namespace velkora
