#include "ENV.h"

#include "data/ENVData.h"

#include <algorithm>

namespace velkora
{
namespace
{
// A sustain time at the top of its range holds until release.
constexpr float HOLD_SUSTAIN_TIME = 1.0f;

float value_at(const SmoothedParameter& smoothed, int sample)
{
    const int last = smoothed.get_buffer_size() - 1;
    return last < 0 ? smoothed.get_parameter().get_value() : smoothed.get_values()[std::clamp(sample, 0, last)];
}
}  // namespace

ENV::ENV(RuntimeNotifyer* runtime_notifyer, ENVData& envelope_data, const float* sine, const float* cosine,
         const float* exp)
    : RuntimeListener(runtime_notifyer)
    , sine_table(sine)
    , cosine_table(cosine)
    , exp_table(exp)
    , data(envelope_data)
{
}

void ENV::update(int sample, bool release)
{
    const float sustain = value_at(data.sustain_smoothed, sample);
    const bool has_decay = data.decay.get_value() > 0.0f;
    switch (stage)
    {
        case START:
            target = has_decay ? 1.0f : sustain;
            sustain_to_target = !has_decay;
            sustain_to_current = false;
            hold = false;
            stage = ATTACK;
            return;
        case ATTACK:
            if (has_decay)
            {
                target = sustain;
                sustain_to_target = true;
                sustain_to_current = false;
                stage = DECAY;
                return;
            }
            [[fallthrough]];
        case DECAY:
            target = sustain;
            hold = data.retrigger.get_value() >= HOLD_SUSTAIN_TIME;
            sustain_to_target = false;
            sustain_to_current = true;
            stage = SUSTAIN;
            return;
        case SUSTAIN:
            if (release)
            {
                target = 0.0f;
                hold = false;
                sustain_to_target = false;
                sustain_to_current = false;
                stage = RELEASE;
                return;
            }
            // The sustain time ran out: the envelope loops from its attack.
            stage = START;
            update(0, false);
            return;
        default:
            stage = IDLE;
            sustain_to_target = false;
            sustain_to_current = false;
            return;
    }
}

void ENV::process(float* out, int count)
{
    std::fill(out, out + std::max(0, count), current);
    if (stage == RELEASE)
        update(0, false);
}

void ENV::trigger()
{
    stage = START;
    update(0, false);
}

void ENV::release()
{
    stage = SUSTAIN;
    update(0, true);
}

void ENV::reset_idle()
{
    stage = IDLE;
    target = 0.0f;
    hold = false;
    last_sustain = 0.0f;
    sustain_to_target = false;
    sustain_to_current = false;
}

void ENV::hold_at(float level)
{
    current = level;
    last_sustain = level;
}
}  // namespace velkora
