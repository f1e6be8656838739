#include "modulators/LFO.h"

#include "common/CpuFeatures.h"
#include "common/EngineMath.h"
#include "common/LaneArctangent.h"
#include "common/RuntimeInfo.h"
#include "common/SimdLanes.h"
#include "common/SixteenLanes.h"
#include "common/SoftShaping.h"
#include "common/WideLanes.h"

#include "data/LFOData.h"
#include "data/LookupTables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace velkora
{
namespace
{
constexpr double TWO_PI = engine_math::TWO_PI;
constexpr double TABLE_STEPS = LOOKUP_TABLE_STEPS_PER_UNIT;
constexpr int LAST_TABLE_INDEX = LOOKUP_TABLE_SIZE - 1;

// Bars per cycle for each speed step, slowest first.
constexpr std::array<double, 17> BARS_PER_SPEED{16.0,       12.0,       8.0,        4.0,        3.0,       2.0,
                                                1.0,        3.0 / 4.0,  1.0 / 2.0,  1.0 / 3.0,  1.0 / 4.0, 1.0 / 8.0,
                                                1.0 / 12.0, 1.0 / 16.0, 1.0 / 24.0, 1.0 / 32.0, 1.0 / 64.0};
constexpr double FALLBACK_BARS = 1.0;
constexpr double SECONDS_PER_MINUTE = 60.0;
constexpr double BARS_PER_BEAT = 0.25;

// The square wave: a steep arctangent of the sine, scaled so that it clips
// just short of its asymptote; slow cycles get steeper edges.
constexpr float SQUARE_STEEPNESS = 250.0f;
constexpr float SQUARE_SCALE = 0.6451612903225806f;
// Maps -1..1 onto 0..1 once 1 is added.
constexpr float BIPOLAR_TO_UNIT = 0.5f;

#if VELKORA_SIMD_HAS_SSE2
// std::floor of two doubles, exactly: below 2^52 adding and removing 2^52
// rounds the magnitude to an integer, which steps down where it rounded up;
// from 2^52 on (and for infinities) a double is its own floor. NaN stays NaN.
__m128d floor_pair(__m128d x)
{
    const __m128d integral_from = _mm_set1_pd(0x1p52);
    const __m128d sign_bit = _mm_set1_pd(-0.0);
    const __m128d magnitude = _mm_andnot_pd(sign_bit, x);
    const __m128d rounded = _mm_or_pd(_mm_sub_pd(_mm_add_pd(magnitude, integral_from), integral_from),
                                      _mm_and_pd(sign_bit, x));
    const __m128d floored = _mm_sub_pd(rounded, _mm_and_pd(_mm_cmpgt_pd(rounded, x), _mm_set1_pd(1.0)));
    const __m128d integral = _mm_cmpge_pd(magnitude, integral_from);
    return _mm_or_pd(_mm_and_pd(integral, x), _mm_andnot_pd(integral, floored));
}
#endif

// Samples whose table indices are found together before their sines are read.
constexpr int INDEX_CHUNK = 64;

// The table index before clamping of the samples at clock positions
// first + n, n < count (a multiple of four): the wrapped turn of the clock and
// the phase offset, as static_cast<int> truncates it. Each four positions
// count on by one from the first in doubles, exact below 2^53.
void table_indices(std::int64_t first, double cycles_per_sample, const double* phases, std::int32_t* indices, int count)
{
#if VELKORA_SIMD_HAS_SSE2
    const __m128d step = _mm_set1_pd(cycles_per_sample);
    for (int n = 0; n < count; n += 2)
    {
        const double at = static_cast<double>(first + (n & ~3)) + static_cast<double>(n & 3);
        const __m128d cycles = _mm_mul_pd(_mm_setr_pd(at, at + 1.0), step);
        __m128d turn = _mm_add_pd(_mm_sub_pd(cycles, floor_pair(cycles)), _mm_load_pd(phases + n));
        turn = _mm_sub_pd(turn, floor_pair(turn));
        const __m128i index = _mm_cvttpd_epi32(
            _mm_mul_pd(_mm_mul_pd(turn, _mm_set1_pd(TWO_PI)), _mm_set1_pd(TABLE_STEPS)));
        indices[n] = _mm_cvtsi128_si32(index);
        indices[n + 1] = _mm_cvtsi128_si32(_mm_shuffle_epi32(index, _MM_SHUFFLE(1, 1, 1, 1)));
    }
#else
    for (int n = 0; n < count; ++n)
    {
        const double cycles = static_cast<double>(first + n) * cycles_per_sample;
        double turn = cycles - std::floor(cycles) + phases[n];
        turn -= std::floor(turn);
        indices[n] = static_cast<std::int32_t>(turn * TWO_PI * TABLE_STEPS);
    }
#endif
}

#if VELKORA_SIMD_HAS_AVX2
// The same four samples at a time, with the processor's exact floor.
VELKORA_AVX2_TARGET void wide_table_indices(std::int64_t first, double cycles_per_sample, const double* phases,
                                            std::int32_t* indices, int count)
{
    const __m256d step = _mm256_set1_pd(cycles_per_sample);
    const __m256d counting = _mm256_setr_pd(0.0, 1.0, 2.0, 3.0);
    for (int n = 0; n < count; n += 4)
    {
        const __m256d at = _mm256_add_pd(_mm256_set1_pd(static_cast<double>(first + n)), counting);
        const __m256d cycles = _mm256_mul_pd(at, step);
        __m256d turn = _mm256_add_pd(_mm256_sub_pd(cycles, _mm256_floor_pd(cycles)), _mm256_load_pd(phases + n));
        turn = _mm256_sub_pd(turn, _mm256_floor_pd(turn));
        const __m128i index = _mm256_cvttpd_epi32(
            _mm256_mul_pd(_mm256_mul_pd(turn, _mm256_set1_pd(TWO_PI)), _mm256_set1_pd(TABLE_STEPS)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(indices + n), index);
    }
}
#endif

// The square blend, clamp and unit range of four samples, with the bits of the
// per-sample form below: the arctangent only decides the sign of its zero
// where the wave is 0, so a span without any wave skips it.
template <typename Lanes>
typename Lanes::Floats square_blend(typename Lanes::Floats y, typename Lanes::Floats wave, float steepness)
{
    using Floats = typename Lanes::Floats;
    constexpr int all_lanes = (1 << simd::WIDTH) - 1;
    const Floats zero = Lanes::broadcast(0.0f);
    const Floats one = Lanes::broadcast(1.0f);
    const Floats scaled = y * Lanes::broadcast(steepness);
    const Floats arctangent = bits((wave == zero) & (scaled == scaled)) == all_lanes
                                  ? signed_zero(scaled) * Lanes::broadcast(SQUARE_SCALE) * wave
                                  : LaneArctangent<Lanes>::atan_scaled(scaled, SQUARE_SCALE, wave);
    Floats v = arctangent + (one - wave) * y;
    // std::clamp: NaN passes through.
    v = select(v < -one, -one, select(one < v, one, v));
    return (v + one) * Lanes::broadcast(BIPOLAR_TO_UNIT);
}

// square_blend over four samples.
void square_blend_four(const float* sines, const float* waves, float steepness, float* out)
{
    using Lanes = simd::DefaultLanes;
    Lanes::store(out, square_blend<Lanes>(Lanes::load(sines), Lanes::load(waves), steepness));
}

#if VELKORA_SIMD_HAS_AVX2
// square_blend over eight samples: the same operations lane by lane.
VELKORA_AVX2_TARGET void square_blend_eight(const float* sines, const float* waves, float steepness, float* out)
{
    using namespace wide;
    const __m256 y = _mm256_load_ps(sines);
    const __m256 wave = _mm256_load_ps(waves);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = c(1.0f);
    const __m256 scaled = mul(y, c(steepness));
    const __m256 arctangent = bits(both(equal(wave, zero), equal(scaled, scaled))) == ALL_LANE_BITS
                                  ? mul(mul(_mm256_and_ps(c(-0.0f), scaled), c(SQUARE_SCALE)), wave)
                                  : mul(mul(atan(scaled), c(SQUARE_SCALE)), wave);
    __m256 v = add(arctangent, mul(sub(one, wave), y));
    v = select(less(v, negated(one)), negated(one), select(less(one, v), one, v));
    _mm256_storeu_ps(out, mul(add(v, one), c(BIPOLAR_TO_UNIT)));
}
#endif

#if VELKORA_SIMD_HAS_AVX512
// square_blend over sixteen samples.
VELKORA_AVX512_TARGET void square_blend_sixteen(const float* sines, const float* waves, float steepness, float* out)
{
    using namespace sixteen;
    const __m512 y = _mm512_load_ps(sines);
    const __m512 wave = _mm512_load_ps(waves);
    const __m512 one = c(1.0f);
    const __m512 v = add(atan_scaled(mul(y, c(steepness)), SQUARE_SCALE, wave), mul(sub(one, wave), y));
    const __m512 clamped = select(less(v, negated(one)), negated(one), select(less(one, v), one, v));
    _mm512_storeu_ps(out, mul(add(clamped, one), c(BIPOLAR_TO_UNIT)));
}
#endif

// Keeps NaN (which fails both comparisons) out of the table index.
float unit(float value)
{
    return value >= 0.0f ? (value <= 1.0f ? value : 1.0f) : 0.0f;
}

// Out-of-range (or NaN) speeds take the fallback without a float-to-int overflow.
int speed_index_of(float speed)
{
    return speed >= 0.0f && speed < static_cast<float>(BARS_PER_SPEED.size()) ? static_cast<int>(speed) : -1;
}

double bars_for(int speed_index)
{
    if (speed_index < 0 || speed_index >= static_cast<int>(BARS_PER_SPEED.size()))
        return FALLBACK_BARS;
    return BARS_PER_SPEED[static_cast<std::size_t>(speed_index)];
}
}  // namespace

LFO::LFO(RuntimeNotifyer* runtime_notifyer, LFOData& lfo_data, RuntimeInfo& info, const float* sine)
    : RuntimeListener(runtime_notifyer)
    , sine_table(sine)
    , data(lfo_data)
    , runtime_info(info)
{
}

double LFO::bars_per_cycle_of(float speed)
{
    return bars_for(speed_index_of(speed));
}

void LFO::process(float* out, int start, int count)
{
    if (count <= 0)
        return;
    render(out, start, 0, count);
    last_value = out[count - 1];
}

void LFO::process_last(float* out, int start, int count)
{
    process_last(start, count);
    if (count > 0)
        out[count - 1] = last_value;
}

void LFO::process_last(int start, int count)
{
    if (count <= 0)
        return;
    float value = 0.0f;
    render(&value, start, count - 1, count);
    last_value = value;
}

void LFO::render(float* out, int start, int first, int count)
{
    const int speed_index = speed_index_of(data.speed.get_value());
    if (speed_index != last_speed_index)
    {
        last_speed_index = speed_index;
        bars_per_cycle = bars_for(speed_index);
    }
    const float steepness = SQUARE_STEEPNESS * static_cast<float>(std::max(1.0, bars_per_cycle));

    // Written as a product so that a zero, negative or broken tempo or rate
    // stands the LFO still instead of dividing by zero.
    const double bpm = runtime_info.bpm;
    const double rate = get_sample_rate();
    const bool running = std::isfinite(bpm) && bpm > 0.0 && std::isfinite(rate) && rate > 0.0;
    const double cycles_per_sample = running ? bpm * BARS_PER_BEAT / (SECONDS_PER_MINUTE * rate * bars_per_cycle) : 0.0;

    const float* wave_values = data.wave_smoothed.get_values();
    const float* phase_values = data.phase_smoothed.get_values();
    const int last = data.wave_smoothed.get_buffer_size() - 1;
    const int last_phase = data.phase_smoothed.get_buffer_size() - 1;
    const std::int64_t position = runtime_info.arp_clock + start;
    const auto wave_at = [&](int i) VELKORA_LANES_LAMBDA
    {
        return last < 0 ? unit(data.wave.get_value()) : unit(wave_values[std::min(i, last)]);
    };
    const auto phase_at = [&](int i) VELKORA_LANES_LAMBDA
    {
        return last_phase < 0 ? unit(data.phase.get_value()) : unit(phase_values[std::min(i, last_phase)]);
    };
    const auto table_value = [&](int i)
    {
        // Phase offset and clock position wrapped together into one turn, so
        // the index stays inside the table whatever the clock.
        const double cycles = static_cast<double>(position + i) * cycles_per_sample;
        double turn = cycles - std::floor(cycles) + static_cast<double>(phase_at(i));
        turn -= std::floor(turn);
        const int index = std::clamp(static_cast<int>(turn * TWO_PI * TABLE_STEPS), 0, LAST_TABLE_INDEX);
        return sine_table[index];
    };

    // The turns and the square blend run across four samples at a time, in
    // chunks whose table indices come first.
    int i = first;
    while (i + simd::WIDTH <= count)
    {
        const int chunk = std::min(INDEX_CHUNK, (count - i) / simd::WIDTH * simd::WIDTH);
        alignas(32) double phases[INDEX_CHUNK];
        alignas(16) std::int32_t indices[INDEX_CHUNK];
        for (int k = 0; k < chunk; ++k)
            phases[k] = static_cast<double>(phase_at(i + k));
#if VELKORA_SIMD_HAS_AVX2
        if (simd::avx2_lanes())
            wide_table_indices(position + i, cycles_per_sample, phases, indices, chunk);
        else
#endif
            table_indices(position + i, cycles_per_sample, phases, indices, chunk);
        // The chunk's samples in groups of the blend's width, from k on.
        int k = 0;
        const auto blend_in_groups = [&](auto width, auto blend)
        {
            constexpr int group = decltype(width)::value;
            for (; k + group <= chunk; k += group, i += group)
            {
                alignas(64) float sines[group];
                alignas(64) float waves[group];
                for (int j = 0; j < group; ++j)
                {
                    sines[j] = sine_table[std::clamp(indices[k + j], 0, LAST_TABLE_INDEX)];
                    waves[j] = wave_at(i + j);
                }
                blend(sines, waves, steepness, out + (i - first));
            }
        };
#if VELKORA_SIMD_HAS_AVX512
        if (simd::avx512_lanes())
            blend_in_groups(std::integral_constant<int, 4 * simd::WIDTH>{}, square_blend_sixteen);
#endif
#if VELKORA_SIMD_HAS_AVX2
        if (simd::avx2_lanes())
            blend_in_groups(std::integral_constant<int, 2 * simd::WIDTH>{}, square_blend_eight);
#endif
        blend_in_groups(std::integral_constant<int, simd::WIDTH>{}, square_blend_four);
    }
    for (; i < count; ++i)
    {
        const float wave = wave_at(i);
        float y = table_value(i);
        y = soft::atan_scaled(y * steepness, SQUARE_SCALE, wave) + (1.0f - wave) * y;
        y = std::clamp(y, -1.0f, 1.0f);
        out[i - first] = (y + 1.0f) * BIPOLAR_TO_UNIT;
    }
}

}  // namespace velkora
