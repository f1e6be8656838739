#include "SecondOSC.h"

#include "voice/EngineBuffers.h"

#include "data/VelkoraSynthData.h"

#include <algorithm>

namespace velkora
{
namespace
{
constexpr float SEMITONES_PER_OCTAVE = 12.0f;
}

SecondOSC::SecondOSC(RuntimeNotifyer* runtime_notifyer, int oscillator_index, VelkoraSynthData& synth,
                     OSCData& osc_data, FMData& fm, EngineBuffers& engine_buffers, const float* sine)
    : RuntimeListener(runtime_notifyer)
    , index(oscillator_index)
    , synth_data(synth)
    , data(osc_data)
    , fm_data(fm)
    , buffers(engine_buffers)
    , sine_table(sine)
{
}

void SecondOSC::set_note(float note, int)
{
    target_note = note + SEMITONES_PER_OCTAVE * synth_data.octave_offset.get_value();
}

void SecondOSC::process(int count)
{
    count = std::min(count, buffers.get_block_size());
    if (count > 0)
        std::fill_n(buffers.write(EngineBuffers::OSCILLATOR_OUTPUTS, index), count, 0.0f);
}

void SecondOSC::reset_phase()
{
    glide_countdown = 0;
    waiting = false;
}
}  // namespace velkora
