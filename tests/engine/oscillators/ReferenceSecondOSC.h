#pragma once

// A frozen copy of the oscillators as they were before they rendered in spans:
// the new code must give its bits.

#include "ReferenceBlitWaveform.h"
#include "ReferencePitchTracker.h"
#include "ReferencePerfectCycleCounter.h"
#include "ReferenceResetCrossfade.h"

#include "parameters/RuntimeNotifyer.h"

namespace velkora
{
class EngineBuffers;
class FMData;
class OSCData;
class VelkoraSynthData;
}  // namespace velkora

namespace velkora::test
{

// Oscillator 1 or 2: the played note plus its own transpose, optionally locked
// to the master's cycle.
class ReferenceSecondOSC : public RuntimeListener
{
public:
    ReferenceSecondOSC(RuntimeNotifyer* notifyer, int index, VelkoraSynthData& synth_data, OSCData& data, FMData& fm_data,
              EngineBuffers& buffers, const float* sine_table);

    void on_runtime_changed() override;

    // sample indexes the current block's smoothed glide time.
    void set_note(float note, int sample);
    // count samples into its oscillator channel; the master has run before it.
    void process(int count);
    // Key sync and the silent voice's reset.
    void reset_phase();
    void seed_random(juce::int64 seed) { waveform.seed_noise(seed); }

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

    const int index;
    VelkoraSynthData& synth_data;
    OSCData& data;
    FMData& fm_data;
    EngineBuffers& buffers;

    ReferencePitchTracker pitch{INITIAL_NOTE};
    float last_transpose = NO_TRANSPOSE;
    bool waiting = false;
    float aligned_transpose = NO_TRANSPOSE;
    ReferenceResetCrossfade fade;
    float fade_from_out = 0.0f;
    float last_out = 0.0f;
    ReferencePerfectCycleCounter cycle;
    ReferenceBlitWaveform waveform;
};
}  // namespace velkora::test
