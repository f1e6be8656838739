#pragma once

#include "parameters/RuntimeNotifyer.h"

namespace velkora
{
class EngineBuffers;
class FMData;
class OSCData;
class VelkoraSynthData;

// Oscillator 0: follows the played note, generates the FM signal and flags the
// start of each of its cycles for the second oscillators. Placeholder: it keeps
// its target pitch but writes silence until its waveforms are built.
class MasterOSC : public RuntimeListener
{
public:
    static constexpr int INDEX = 0;

    MasterOSC(RuntimeNotifyer* notifyer, VelkoraSynthData& synth_data, OSCData& data, FMData& fm_data,
              EngineBuffers& buffers, const float* sine_table);

    void on_runtime_changed() override {}

    // sample indexes the current block's smoothed glide time.
    void set_note(float note, int sample);
    // count samples into its oscillator channel, the FM signal and the sync flags.
    void process(int count);
    // Key sync and the silent voice's reset.
    void reset_phase();

    // The note the pitch heads for, octave offset included.
    float get_target_note() const { return target_note; }

private:
    static constexpr float INITIAL_NOTE = 60.0f;

    VelkoraSynthData& synth_data;
    OSCData& data;
    FMData& fm_data;
    EngineBuffers& buffers;
    const float* sine_table;
    int glide_countdown = 0;
    float target_note = INITIAL_NOTE;
};
}  // namespace velkora
