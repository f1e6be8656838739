/*
 * Runs one channel through parallel feedback combs, whose sum then passes the all-passes in
 * series, and adds the dry input. update derives the gains that tick applies to each sample, while
 * resize gives every delay buffer its length. Each buffer pairs with a position that must stay
 * below its size.
 */
#include "ReferenceReverb.h"

#include <algorithm>
#include <cmath>

namespace velkora
{
namespace
{
constexpr float INPUT_GAIN = 0.013f;
constexpr float ALL_PASS_FEEDBACK = 0.5f;
constexpr float WET_SCALE = 1.5f;
constexpr float ROOM_SCALE = 0.28f;
constexpr float ROOM_OFFSET = 0.7f;
// Adding and removing this rounds denormal-sized values in the buffers to zero.
constexpr float DENORMAL_GUARD = 0.1f;

// Floats near 0.1 lie about 7.5e-9 apart, so 1e-9 vanishes in the sum and comes back as 0. Math
// options that let the compiler cancel the two terms would undo this.
float guarded(float x) { return (x + DENORMAL_GUARD) - DENORMAL_GUARD; }

void advance(int& position, std::size_t size)
{
    if (++position >= static_cast<int>(size))
        position = 0;
}
}  // namespace

ReferenceReverb::ReferenceReverb(RuntimeNotifyer* runtime_notifyer, int channel_index)
    : RuntimeListener(runtime_notifyer)
    , index(channel_index)
{
    wet1 = (width + 1.0f) * wet * WET_SCALE;
    wet2 = (1.0f - width) * wet * WET_SCALE;
    resize();
}

void ReferenceReverb::on_runtime_changed()
{
    if (sample_rate != sized_rate)
        resize();
}

void ReferenceReverb::resize()
{
    sized_rate = sample_rate;
    const int spread = index == 0 ? 0 : STEREO_SPREAD;
    // On the right channel at 48000 Hz, tuning 1116 becomes 1139 * 48000 / 44100, cut to 1239
    // samples. At least one sample keeps position 0 valid.
    const auto scaled = [this, spread](int tuning)
    { return static_cast<std::size_t>(std::max(1, static_cast<int>((tuning + spread) * sample_rate / TUNING_RATE))); };
    for (int comb = 0; comb < COMB_COUNT; ++comb)
        combs[static_cast<std::size_t>(comb)].assign(scaled(COMB_TUNINGS[static_cast<std::size_t>(comb)]), 0.0f);
    for (int all_pass = 0; all_pass < ALL_PASS_COUNT; ++all_pass)
        all_passes[static_cast<std::size_t>(all_pass)].assign(
            scaled(ALL_PASS_TUNINGS[static_cast<std::size_t>(all_pass)]), 0.0f);
    // An old position could lie past the end of a shorter buffer.
    comb_positions.fill(0);
    all_pass_positions.fill(0);
}

void ReferenceReverb::clear()
{
    for (auto& comb : combs)
        std::fill(comb.begin(), comb.end(), 0.0f);
    for (auto& all_pass : all_passes)
        std::fill(all_pass.begin(), all_pass.end(), 0.0f);
}

void ReferenceReverb::update(float new_room, float new_dry, float new_width)
{
    room = new_room;
    dry = new_dry;
    wet = 1.0f - new_dry;
    width = new_width;
    wet1 = (width + 1.0f) * wet * WET_SCALE;
    wet2 = (1.0f - width) * wet * WET_SCALE;
    // Room 0 to 1 maps to 0.7 to 0.98, below 1 so the combs die away.
    feedback = room * ROOM_SCALE + ROOM_OFFSET;
}

float ReferenceReverb::tick(float x)
{
    // Combs and all-passes would keep a non-finite input for good.
    if (!std::isfinite(x))
        x = 0.0f;
    const float input = x * INPUT_GAIN;
    float sum = 0.0f;
    for (std::size_t comb = 0; comb < combs.size(); ++comb)
    {
        auto& buffer = combs[comb];
        int& position = comb_positions[comb];
        // The slot holds the sample written one full buffer length ago, so it must be read before
        // it is overwritten.
        const float out = buffer[static_cast<std::size_t>(position)];
        buffer[static_cast<std::size_t>(position)] = guarded(out * feedback + input);
        advance(position, buffer.size());
        sum += out;
    }
    float a = sum;
    for (std::size_t all_pass = 0; all_pass < all_passes.size(); ++all_pass)
    {
        auto& buffer = all_passes[all_pass];
        int& position = all_pass_positions[all_pass];
        const float b = buffer[static_cast<std::size_t>(position)];
        buffer[static_cast<std::size_t>(position)] = guarded(b * ALL_PASS_FEEDBACK + a);
        // The store above needs the incoming a, so a changes only afterwards.
        a = b - a;
        advance(position, buffer.size());
    }
    return a * wet2 + a * wet1 + x * dry;
}
}  // namespace velkora
