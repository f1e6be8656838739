/*
 * Plays one lane of a filter stage through two ladders and hides a change of type behind a
 * crossfade. run() drives each sample, routes it through the current type's ladders and drives it
 * again. set_type() hands the ladder state to old_pair, which then ticks on the same input until
 * countdown reaches zero.
 */
#include "filters/FilterPair.h"

#include "common/SoftShaping.h"

namespace velkora
{
namespace
{
constexpr int CROSSFADE_BASE_SAMPLES = 50;
constexpr double CROSSFADE_SECONDS = 0.2;
// Band pass sums two halves of the passband back to full level.
constexpr float BAND_PASS_GAIN = 2.0f;
}  // namespace

// The inner pair gets no old pair of its own, which ends the recursion after one level.
FilterPair::FilterPair(RuntimeNotifyer* runtime_notifyer, bool with_old_pair)
    : a(runtime_notifyer)
    , b(runtime_notifyer)
    , old_pair(with_old_pair ? std::make_unique<FilterPair>(runtime_notifyer, false) : nullptr)
{
}

int FilterPair::crossfade_length(double rate)
{
    // At 44100 Hz this gives 50 + 8820 = 8870 samples.
    return CROSSFADE_BASE_SAMPLES + static_cast<int>(CROSSFADE_SECONDS * rate);
}

void FilterPair::set_type(int new_type)
{
    if (new_type == type)
        return;
    if (type == PASS)
    {
        // run() does not tick the ladders in PASS, so their state is stale by now. The fade starts
        // from the dry input instead, and old_pair is not needed.
        a.clear_state();
        b.clear_state();
    }
    else if (old_pair != nullptr)
    {
        old_pair->copy_from(*this);
    }
    a.request_recompute();
    b.request_recompute();
    length = crossfade_length(a.get_sample_rate());
    countdown = length;
    if (old_pair != nullptr)
        old_pair->type = type;
    previous_type = type;
    type = new_type;
}

void FilterPair::clear_state()
{
    a.clear_state();
    b.clear_state();
    if (old_pair != nullptr)
        old_pair->clear_state();
}

void FilterPair::copy_from(const FilterPair& other)
{
    a.copy_from(other.a);
    b.copy_from(other.b);
}

void FilterPair::update(float cutoff, float resonance)
{
    a.update(cutoff, resonance);
    b.update(cutoff, resonance);
}

float FilterPair::low_pass(float x)
{
    const float h = b.tick_low_pass(x);
    return soft::softsum(a.tick_low_pass(h), h);
}

float FilterPair::high_pass(float x) { return a.tick_high_pass(x); }

float FilterPair::band_pass(float x) { return BAND_PASS_GAIN * a.tick_low_pass(b.tick_high_pass(x)); }

void FilterPair::run(const float* input, float* out, const float* cutoff, const float* resonance,
                     const float* distortion, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const float amount = distortion[i];
        const float g = soft::drive(input[i], amount);
        float v = g;
        switch (type)
        {
        case LOW_PASS:
            update(cutoff[i], resonance[i]);
            v = crossfade(g, low_pass(g));
            break;
        case HIGH_PASS:
        {
            update(cutoff[i], resonance[i]);
            const float h = soft::softclip(g);
            v = crossfade(h, high_pass(h));
            break;
        }
        case BAND_PASS:
            update(cutoff[i], resonance[i]);
            v = crossfade(g, band_pass(g));
            break;
        default: v = crossfade(g, g); break;
        }
        out[i] = soft::flush(soft::drive(v, amount));
    }
}

float FilterPair::crossfade(float input, float new_out)
{
    if (countdown < 1)
        return new_out;
    float old_out = input;
    if (old_pair != nullptr)
    {
        switch (previous_type)
        {
        case LOW_PASS: old_out = old_pair->low_pass(input); break;
        // run() clips the input only when the new type is high pass, so an old high pass needs its
        // own clip here.
        case HIGH_PASS: old_out = old_pair->high_pass(soft::softclip(input)); break;
        case BAND_PASS: old_out = old_pair->band_pass(input); break;
        default: break;
        }
    }
    // The weight falls from 1, all old output, to 1 / length on the last faded sample; with length
    // 8870 and countdown 4435 both outputs count half.
    const float w = static_cast<float>(countdown) / static_cast<float>(length);
    --countdown;
    return (1.0f - w) * new_out + w * old_out;
}
}  // namespace velkora
