/*
 * Delays each side through its own circular line and blends four moving taps with the input. For
 * each sample, process ticks the sweep sines, turns them into tap weights and has read_tap fetch
 * the delayed values, which go both to the output and back into the line. The two lines share one
 * length and one write_index, so resize must size them together, and the index may move only after
 * both sides have run.
 */
#include "ReferenceChorus.h"

#include "common/SoftShaping.h"
#include "common/EngineMath.h"
#include "common/SineTable.h"

#include "data/CHRData.h"

#include <algorithm>
#include <cmath>

namespace velkora
{
namespace
{
// The sweep reaches at most half the line on the left and slightly less on the right.
constexpr double LEFT_DEPTH_HZ = 164.81;
constexpr double RIGHT_DEPTH_HZ = 165.91;
constexpr float MODULATION_SCALE = 0.8f;
constexpr float DEPTH_SCALE = 0.9f;
constexpr float DEPTH_FLOOR = 0.1f;

// The chorus voicing: each tap's depth follows its own sweep sine (sines 1..4)
// blended with the first sine read a quarter turn further per tap, and the
// taps reach the wet sum at falling shares.
struct TapVoicing
{
    float own_sweep;
    float shared_sweep;
    // The share of the wet sum is 1 / wet_divisor.
    float wet_divisor;
};
constexpr std::size_t TAP_COUNT = 4;
constexpr std::array<TapVoicing, TAP_COUNT> TAP_VOICINGS{{
    {0.3f, 0.7f, 2.0f},
    {0.6f, 0.3f, 3.0f},
    {0.5f, 0.4f, 4.0f},
    {0.4f, 0.6f, 5.0f},
}};
// In process, s[tap + 1] gives each tap its own sine after the shared sine 0, so adding a tap
// means adding a sine.
static_assert(TAP_COUNT + 1 == ReferenceChorus::SINE_COUNT);
}  // namespace

ReferenceChorus::ReferenceChorus(RuntimeNotifyer* runtime_notifyer, CHRData& chorus_data, const float* sine)
    : RuntimeListener(runtime_notifyer)
    , data(chorus_data)
    , sine_table(sine)
{
    for (int index = 0; index < SINE_COUNT; ++index)
        sines[static_cast<std::size_t>(index)] =
            std::make_unique<qf_SineWaveAutonom>(runtime_notifyer, sine, SINE_HZ[static_cast<std::size_t>(index)], 0.0);
    resize();
}

void ReferenceChorus::on_runtime_changed()
{
    // sized_rate is the rate the lines were built for, so a notification that leaves the rate
    // alone keeps the sound in them.
    if (sample_rate != sized_rate)
        resize();
}

void ReferenceChorus::resize()
{
    sized_rate = sample_rate;
    // 48000 Hz gives 582 samples. The minimum of 2 keeps read_tap interpolating between two
    // distinct slots.
    const auto length = static_cast<std::size_t>(std::max(2, static_cast<int>(sample_rate / LINE_HZ)));
    left_line.assign(length, 0.0f);
    right_line.assign(length, 0.0f);
    write_index = 0;
}

// write_index and the sweeps keep their place; in a silent line the starting slot makes no
// difference.
void ReferenceChorus::clear()
{
    std::fill(left_line.begin(), left_line.end(), 0.0f);
    std::fill(right_line.begin(), right_line.end(), 0.0f);
}

float ReferenceChorus::read_tap(const std::vector<float>& line, float depth, float weight) const
{
    const auto length = static_cast<float>(line.size());
    // With write_index 10, a line of 582 and depth * weight = 100, position is -89 and wraps to
    // 493, which is 99 samples behind the write slot.
    float position = static_cast<float>(write_index) - depth * weight + 1.0f;
    // The tap lies less than a turn from the write position: one subtraction
    // gives fmod's result exactly there (Sterbenz), without its division.
    if (position >= length && position < 2.0f * length)
        position -= length;
    else if (!(position > -length && position < length))
        position = std::fmod(position, length);
    if (position < 0.0f)
        position += length;
    auto first = static_cast<std::size_t>(position);
    // A tiny negative position plus length can round up to length itself, one past the end; slot 0
    // is the same point on the ring.
    if (first >= line.size())
        first = 0;
    const std::size_t second = first + 1 < line.size() ? first + 1 : 0;
    const float fraction = position - std::floor(position);
    return line[first] + (line[second] - line[first]) * fraction;
}

void ReferenceChorus::process(const float* in_left, const float* in_right, float* out_left, float* out_right, int count)
{
    const bool stereo = in_right != nullptr && out_right != nullptr;
    const float* modulation = data.modulation_smoothed.get_values();
    const float* pan = data.pan_smoothed.get_values();
    const auto left_span = static_cast<float>(sample_rate / LEFT_DEPTH_HZ);
    const auto right_span = static_cast<float>(sample_rate / RIGHT_DEPTH_HZ);
    engine_math::PanGainCache pan_cache;
    for (int i = 0; i < count; ++i)
    {
        std::array<float, SINE_COUNT> s{};
        for (std::size_t index = 0; index < sines.size(); ++index)
            s[index] = sines[index]->tick();
        const double phase = sines[0]->get_phase();
        const std::array<float, TAP_COUNT> shared{s[0], sine_table_at(sine_table, phase + engine_math::HALF_PI),
                                                  sine_table_at(sine_table, phase + engine_math::PI),
                                                  sine_table_at(sine_table, phase + 3.0 * engine_math::HALF_PI)};

        const float d = MODULATION_SCALE * modulation[i];
        // Modulation 1 gives d = 0.8 and o = 0.82; modulation 0 still leaves o = 0.1.
        const float o = DEPTH_SCALE * d + DEPTH_FLOOR;
        std::array<float, TAP_COUNT> weights{};
        // A tap's two sweep factors add up to at most 1, so sines within -1..1 keep its weight
        // within 0..1: 0.6 and 0.3 give 0.05 to 0.95.
        for (std::size_t tap = 0; tap < TAP_COUNT; ++tap)
            weights[tap] = (TAP_VOICINGS[tap].own_sweep * s[tap + 1] + TAP_VOICINGS[tap].shared_sweep * shared[tap]
                            + 1.0f)
                           * 0.5f;
        // Mirrored: the pan's right gain feeds the left line back.
        const engine_math::PanGains pan_gains = pan_cache.at(pan[i]);
        // The output is fully wet from modulation 0.625 on, where d reaches 0.5.
        const float mix = std::min(2.0f * d, 1.0f);

        const auto side = [&](std::vector<float>& line, float depth, float pan_gain, float in) -> float
        {
            float wet = read_tap(line, depth, weights[0]) / TAP_VOICINGS[0].wet_divisor;
            for (std::size_t tap = 1; tap < TAP_COUNT; ++tap)
                wet += read_tap(line, depth, weights[tap]) / TAP_VOICINGS[tap].wet_divisor;
            // Written after the taps are read, so they see only earlier samples. The input arrives
            // by value, so a side may be processed in place.
            line[static_cast<std::size_t>(write_index)] = soft::clean(soft::softsum(in, pan_gain * wet * d));
            return (1.0f - mix) * in + mix * wet;
        };
        out_left[i] = side(left_line, left_span * o, pan_gains.right, in_left[i]);
        if (stereo)
            out_right[i] = side(right_line, right_span * o, pan_gains.left, in_right[i]);

        if (++write_index >= static_cast<int>(left_line.size()))
            write_index = 0;
    }
}
}  // namespace velkora
