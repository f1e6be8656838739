#pragma once

#include "oscillators/BlitWaveform.h"
#include "oscillators/OscillatorPitch.h"
#include "oscillators/PerfectCycleCounter.h"
#include "oscillators/ResetCrossfade.h"

#include "parameters/RuntimeNotifyer.h"

namespace velkora
{
class EngineBuffers;
class FMData;
class OSCData;
class VelkoraSynthData;

// Oscillator 1 or 2: the played note plus its own transpose, optionally locked
// to the master's cycle.
class SecondOSC : public RuntimeListener
{
public:
    SecondOSC(RuntimeNotifyer* notifyer, int index, VelkoraSynthData& synth_data, OSCData& data, FMData& fm_data,
              EngineBuffers& buffers, const float* sine_table);

    void on_runtime_changed() override;

    // sample indexes the current block's smoothed glide time.
    void set_note(float note, int sample);
    // count samples into its oscillator channel; the master has run before it.
    // lfo_samples: whether the LFO buffer holds this block's samples; without
    // them the LFO modulation is left out.
    void process(int count, bool lfo_samples = true);
    // process in its steps, as the master's.
    int begin_block(int count, bool lfo_samples);
    void plan_span(int start, int span);
    BlitWaveform& get_waveform() { return waveform; }
    void finish_span(int start, int span);
    void end_block();
    // Key sync and the silent voice's reset.
    void reset_phase();
    // Repeatable noise, for comparing renders.
    void seed_random(juce::int64 seed) { waveform.seed_noise(seed); }
    void set_waveform_path(BlitWaveform::Path path) { waveform.set_path(path); }

    int get_index() const { return index; }
    // The note the pitch heads for, octave offset included, transpose not.
    float get_target_note() const { return pitch.get_glide().get_target(); }
    float get_frequency() const { return pitch.get_frequency(); }

private:
    static constexpr float INITIAL_NOTE = 60.0f;
    // No transpose reaches it, so the first unison re-aligns.
    static constexpr float NO_TRANSPOSE = -25.0f;

    void update_pitch(float transpose);
    void follow_master(float transpose);

    // The block's buffers, from begin_block on.
    struct Block
    {
        const float* transpose = nullptr;
        const float* wave = nullptr;
        const float* fm_power = nullptr;
        const float* fm_phase = nullptr;
        const float* fm_signal = nullptr;
        const float* master_sync = nullptr;
        float* out = nullptr;
        int count = 0;
    };

    const int index;
    VelkoraSynthData& synth_data;
    OSCData& data;
    FMData& fm_data;
    EngineBuffers& buffers;

    PitchTracker pitch{INITIAL_NOTE};
    float last_transpose = NO_TRANSPOSE;
    bool waiting = false;
    float aligned_transpose = NO_TRANSPOSE;
    ResetCrossfade fade;
    float fade_from_out = 0.0f;
    float last_out = 0.0f;
    Block block;
    PerfectCycleCounter cycle;
    BlitWaveform waveform;
};
}  // namespace velkora
