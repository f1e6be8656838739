#include "MasterOSC.h"

#include "voice/EngineBuffers.h"

#include "data/VelkoraSynthData.h"

#include <algorithm>

namespace velkora
{
namespace
{
constexpr float SEMITONES_PER_OCTAVE = 12.0f;
}

MasterOSC::MasterOSC(RuntimeNotifyer* runtime_notifyer, VelkoraSynthData& synth, OSCData& osc_data,
                     FMData& fm, EngineBuffers& engine_buffers, const float* sine)
    : RuntimeListener(runtime_notifyer)
    , synth_data(synth)
    , data(osc_data)
    , fm_data(fm)
    , buffers(engine_buffers)
    , sine_table(sine)
{
}

void MasterOSC::set_note(float note, int)
{
    target_note = note + SEMITONES_PER_OCTAVE * synth_data.octave_offset.get_value();
}

void MasterOSC::process(int count)
{
    count = std::min(count, buffers.get_block_size());
    if (count <= 0)
        return;
    for (const auto buffer : {EngineBuffers::OSCILLATOR_OUTPUTS, EngineBuffers::FM_SIGNAL, EngineBuffers::MASTER_SYNC})
    {
        const int channel = buffer == EngineBuffers::OSCILLATOR_OUTPUTS ? INDEX : 0;
        std::fill_n(buffers.write(buffer, channel), count, 0.0f);
    }
}

void MasterOSC::reset_phase()
{
    // A running glide is abandoned: the pitch jumps to its target.
    glide_countdown = 0;
}
}  // namespace velkora
