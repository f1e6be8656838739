#pragma once

#include "parameters/RuntimeNotifyer.h"

namespace velkora
{
class EngineBuffers;
class FMData;
class OSCData;
class VelkoraSynthData;

// Oscillator 1 or 2: the played note plus its own transpose, optionally locked
// to the master's cycle. Placeholder: it keeps its target pitch but writes
// silence until its waveforms are built.
class SecondOSC : public RuntimeListener
{
public:
    SecondOSC(RuntimeNotifyer* notifyer, int index, VelkoraSynthData& synth_data, OSCData& data, FMData& fm_data,
              EngineBuffers& buffers, const float* sine_table);

    void on_runtime_changed() override {}

    // sample indexes the current block's smoothed glide time.
    void set_note(float note, int sample);
    // count samples into its oscillator channel.
    void process(int count);
    // Key sync and the silent voice's reset.
    void reset_phase();

    int get_index() const { return index; }
    // The note the pitch heads for, octave offset included, transpose not.
    float get_target_note() const { return target_note; }

private:
    static constexpr float INITIAL_NOTE = 60.0f;

    const int index;
    VelkoraSynthData& synth_data;
    OSCData& data;
    FMData& fm_data;
    EngineBuffers& buffers;
    const float* sine_table;
    int glide_countdown = 0;
    float target_note = INITIAL_NOTE;
    bool waiting = false;
};
}  // namespace velkora
