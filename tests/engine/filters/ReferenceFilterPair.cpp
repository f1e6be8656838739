/*
 * Runs one filter lane sample by sample and fades between filter types when the type changes.
 * run_lane calls set_type once per call; then, for a filtering type, each sample is driven,
 * updates the coefficients, passes the ladders, is crossfaded and driven again. On a change the
 * present ladders are copied into old_pair, which plays on with those coefficients while countdown
 * falls to zero.
 */
#include "ReferenceFilterPair.h"

#include "common/SoftShaping.h"

namespace velkora::test
{
namespace
{
constexpr int CROSSFADE_BASE_SAMPLES = 50;
constexpr double CROSSFADE_SECONDS = 0.2;
// Band pass sums two halves of the passband back to full level.
constexpr float BAND_PASS_GAIN = 2.0f;
}  // namespace

// The nested pair is built with false, which ends the recursion after one level; its own old_pair
// stays null.
ReferenceFilterPair::ReferenceFilterPair(RuntimeNotifyer* runtime_notifyer, bool with_old_pair)
    : a(runtime_notifyer)
    , b(runtime_notifyer)
    , old_pair(with_old_pair ? std::make_unique<ReferenceFilterPair>(runtime_notifyer, false) : nullptr)
{
}

int ReferenceFilterPair::crossfade_length(double rate)
{
    // At 48000 Hz this gives 50 + 9600 = 9650 samples.
    return CROSSFADE_BASE_SAMPLES + static_cast<int>(CROSSFADE_SECONDS * rate);
}

void ReferenceFilterPair::set_type(int new_type)
{
    if (new_type == type)
        return;
    if (type == PASS)
    {
        // Leaving PASS, the ladders still hold state from before it, as PASS never ticks them.
        // Nothing is copied either: crossfade uses the plain input as the old sound.
        a.clear_state();
        b.clear_state();
    }
    else if (old_pair != nullptr)
    {
        old_pair->copy_from(*this);
    }
    // Without this, update would return early when cutoff and resonance have not moved.
    a.request_recompute();
    b.request_recompute();
    length = crossfade_length(a.get_sample_rate());
    countdown = length;
    if (old_pair != nullptr)
        old_pair->type = type;
    previous_type = type;
    type = new_type;
}

void ReferenceFilterPair::clear_state()
{
    a.clear_state();
    b.clear_state();
    if (old_pair != nullptr)
        old_pair->clear_state();
}

void ReferenceFilterPair::copy_from(const ReferenceFilterPair& other)
{
    a.copy_from(other.a);
    b.copy_from(other.b);
}

void ReferenceFilterPair::update(float cutoff, float resonance)
{
    a.update(cutoff, resonance);
    b.update(cutoff, resonance);
}

float ReferenceFilterPair::low_pass(float x)
{
    // In series: b filters the input, a filters b's output, and both outputs are summed.
    const float h = b.tick_low_pass(x);
    return soft::softsum(a.tick_low_pass(h), h);
}

float ReferenceFilterPair::high_pass(float x) { return a.tick_high_pass(x); }

float ReferenceFilterPair::band_pass(float x) { return BAND_PASS_GAIN * a.tick_low_pass(b.tick_high_pass(x)); }

float ReferenceFilterPair::crossfade(float input, float new_out)
{
    if (countdown < 1)
        return new_out;
    float old_out = input;
    if (old_pair != nullptr)
    {
        switch (previous_type)
        {
        case LOW_PASS: old_out = old_pair->low_pass(input); break;
        // run_lane clips the input of a high pass, so the old one gets the same clip here.
        case HIGH_PASS: old_out = old_pair->high_pass(soft::softclip(input)); break;
        case BAND_PASS: old_out = old_pair->band_pass(input); break;
        default: break;
        }
    }
    // w starts at 1, all old sound, and ends at 1 / length, so the step to new_out alone is tiny.
    const float w = static_cast<float>(countdown) / static_cast<float>(length);
    --countdown;
    return (1.0f - w) * new_out + w * old_out;
}

void ReferenceFilterPair::run_lane(int routine, const float* input, float* out, const float* cutoff,
                                   const float* resonance, const float* distortion, int count)
{
    ReferenceFilterPair& pair = *this;
    pair.set_type(routine);
    for (int i = 0; i < count; ++i)
    {
        const float a = distortion[i];
        const float g = soft::drive(input[i], a);
        float v = g;
        switch (routine)
        {
        case ReferenceFilterPair::LOW_PASS:
            pair.update(cutoff[i], resonance[i]);
            v = pair.crossfade(g, pair.low_pass(g));
            break;
        case ReferenceFilterPair::HIGH_PASS:
        {
            pair.update(cutoff[i], resonance[i]);
            const float h = soft::softclip(g);
            v = pair.crossfade(h, pair.high_pass(h));
            break;
        }
        case ReferenceFilterPair::BAND_PASS:
            pair.update(cutoff[i], resonance[i]);
            v = pair.crossfade(g, pair.band_pass(g));
            break;
        default: v = pair.crossfade(g, g); break;
        }
        out[i] = soft::flush(soft::drive(v, a));
    }
}
}  // namespace velkora::test
