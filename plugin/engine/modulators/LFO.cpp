#include "LFO.h"

#include <algorithm>

namespace velkora
{
LFO::LFO(RuntimeNotifyer* runtime_notifyer, LFOData& lfo_data, RuntimeInfo& info, const float* sine)
    : RuntimeListener(runtime_notifyer)
    , sine_table(sine)
    , data(lfo_data)
    , runtime_info(info)
{
}

void LFO::process(float* out, int, int count)
{
    if (count <= 0)
        return;
    std::fill(out, out + count, 0.0f);
    last_value = out[count - 1];
}
}  // namespace velkora
