/*
 * Adds reverberation to one channel: the scaled-down input feeds parallel feedback combs, their
 * sum passes through all-passes in series, and the result is mixed with the dry input. process
 * cuts a block into spans of at most MAX_SPAN samples and runs each span through one stage after
 * another, on a narrow or an AVX2 path, while tick does the same for a single sample. Both advance
 * the same delay lines and positions, so samples must arrive in order and from one thread at a
 * time. process takes its coefficients per sample from the caller; tick uses the ones that update
 * stored.
 */
#include "effects/qf_Reverb.h"

#include "common/CpuFeatures.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace velkora
{
namespace
{
// Makes up for the build-up in the combs: at a feedback of 0.98 a steady input grows to 1 / (1 -
// 0.98) = 50 times its size, so a level of 1 settles near 0.013 * 50 = 0.65 per comb.
constexpr float INPUT_GAIN = 0.013f;
constexpr float ALL_PASS_FEEDBACK = 0.5f;
constexpr float WET_SCALE = 1.5f;
// With the offset, a room of 0 to 1 gives a comb feedback of 0.7 to 0.98. It has to stay below 1
// for the tail to decay, and nothing here clamps a room beyond that range.
constexpr float ROOM_SCALE = 0.28f;
constexpr float ROOM_OFFSET = 0.7f;
// Adding and removing this rounds denormal-sized values in the buffers to zero.
constexpr float DENORMAL_GUARD = 0.1f;
// The settings before the first update.
constexpr float INITIAL_DRY = 0.4f;
constexpr float INITIAL_WET = 0.33f;
constexpr float INITIAL_WIDTH = 1.0f;
// The feedback that a room of 0.5 gives: 0.5 * 0.28 + 0.7.
constexpr float INITIAL_FEEDBACK = 0.84f;

float guarded(float x)
{
    // Near 0.1 a float's steps are about 7.5e-9, so a value such as 1e-20 is lost in the sum and
    // comes back as exactly 0. Compiler options that let floating-point sums be rearranged would
    // cancel the two steps and the guard with them.
    return (x + DENORMAL_GUARD) - DENORMAL_GUARD;
}

// Runs step(line, k0, run) over the count positions from position on, split where the line wraps.
template <typename Step> void over_line(std::vector<float>& line, int& position, int count, Step step)
{
    // The line must not be empty: run would stay 0 and the loop would never end. Example: size 10,
    // position 8 and count 5 give a run of 2 at k0 = 0, then a run of 3 from the line's start at
    // k0 = 2, leaving position at 3.
    const int size = static_cast<int>(line.size());
    for (int done = 0; done < count;)
    {
        const int run = std::min(count - done, size - position);
        step(line.data() + position, done, run);
        done += run;
        position += run;
        if (position >= size)
            position = 0;
    }
}

// A comb's steps over a run of its line from position k on, four at a time,
// then one by one.
template <typename Lanes>
void comb_steps(float* line, const float* feedback, const float* fed, float* sum, int k, int run)
{
    using Floats = typename Lanes::Floats;
    const Floats guard = Lanes::broadcast(DENORMAL_GUARD);
    for (; k + simd::WIDTH <= run; k += simd::WIDTH)
    {
        // The old entry is both the comb's output and its feedback, so it is read before the store
        // replaces it.
        const Floats o = Lanes::load(line + k);
        Lanes::store(line + k, ((o * Lanes::load(feedback + k) + Lanes::load(fed + k)) + guard) - guard);
        Lanes::store(sum + k, Lanes::load(sum + k) + o);
    }
    for (; k < run; ++k)
    {
        const float o = line[k];
        line[k] = guarded(o * feedback[k] + fed[k]);
        sum[k] += o;
    }
}

// The same for an all-pass.
template <typename Lanes> void all_pass_steps(float* line, float* signal, int k, int run)
{
    using Floats = typename Lanes::Floats;
    const Floats guard = Lanes::broadcast(DENORMAL_GUARD);
    const Floats all_pass_feedback = Lanes::broadcast(ALL_PASS_FEEDBACK);
    for (; k + simd::WIDTH <= run; k += simd::WIDTH)
    {
        const Floats b = Lanes::load(line + k);
        const Floats s = Lanes::load(signal + k);
        // The line takes the incoming signal and the signal then becomes b - s. With b = 0.8 and s
        // = 0.1 the line stores 0.5 and 0.7 goes on to the next all-pass.
        Lanes::store(line + k, ((b * all_pass_feedback + s) + guard) - guard);
        Lanes::store(signal + k, b - s);
    }
    for (; k < run; ++k)
    {
        const float b = line[k];
        // Must come before the signal is overwritten, as it needs the incoming value.
        line[k] = guarded(b * ALL_PASS_FEEDBACK + signal[k]);
        signal[k] = b - signal[k];
    }
}

// The wet and dry mix from position k on.
template <typename Lanes>
void mix_steps(const float* a, const float* x, const qf_Reverb::Controls& controls, float* out, int k, int count)
{
    // k may start above 0: the AVX2 path leaves its remainder to this function.
    for (; k + simd::WIDTH <= count; k += simd::WIDTH)
    {
        const auto s = Lanes::load(a + k);
        Lanes::store(out + k, s * Lanes::load(controls.wet2 + k) + s * Lanes::load(controls.wet1 + k)
                                  + Lanes::load(x + k) * Lanes::load(controls.dry + k));
    }
    for (; k < count; ++k)
        out[k] = a[k] * controls.wet2[k] + a[k] * controls.wet1[k] + x[k] * controls.dry[k];
}

// The span's input, cleaned and scaled; the combs' sum starts at zero.
void prepare_span(const float* in, float* x, float* input, float* a, int count)
{
    // The copy in x also serves the dry mix, so a non-finite sample is silent there too, and out
    // may be the same buffer as in.
    for (int k = 0; k < count; ++k)
    {
        // Combs and all-passes would keep a non-finite input for good.
        x[k] = std::isfinite(in[k]) ? in[k] : 0.0f;
        input[k] = x[k] * INPUT_GAIN;
        a[k] = 0.0f;
    }
}
}  // namespace

qf_Reverb::qf_Reverb(RuntimeNotifyer* runtime_notifyer, int channel_index)
    : RuntimeListener(runtime_notifyer)
    , index(channel_index)
{
    coefficients.dry = INITIAL_DRY;
    coefficients.wet1 = (INITIAL_WIDTH + 1.0f) * INITIAL_WET * WET_SCALE;
    coefficients.wet2 = (1.0f - INITIAL_WIDTH) * INITIAL_WET * WET_SCALE;
    coefficients.feedback = INITIAL_FEEDBACK;
    // Needs index, which picks the line lengths, and allocates the lines before the first sample.
    resize();
}

void qf_Reverb::on_runtime_changed()
{
    // Other runtime changes leave the lines alone; re-sizing would cut off a ringing tail.
    if (sample_rate != sized_rate)
        resize();
}

void qf_Reverb::resize()
{
    sized_rate = sample_rate;
    const int spread = index == 0 ? 0 : STEREO_SPREAD;
    // Lengths follow the sample rate so that the delays keep their time: at twice TUNING_RATE a
    // line holds twice the samples. The spread gives the second channel different delays from the
    // first, and the minimum of 1 keeps over_line from meeting an empty line.
    const auto scaled = [this, spread](int tuning)
    {
        return static_cast<std::size_t>(std::max(1, static_cast<int>((tuning + spread) * sample_rate / TUNING_RATE)));
    };
    for (int comb = 0; comb < COMB_COUNT; ++comb)
        combs[static_cast<std::size_t>(comb)].assign(scaled(COMB_TUNINGS[static_cast<std::size_t>(comb)]), 0.0f);
    for (int all_pass = 0; all_pass < ALL_PASS_COUNT; ++all_pass)
        all_passes[static_cast<std::size_t>(all_pass)].assign(
            scaled(ALL_PASS_TUNINGS[static_cast<std::size_t>(all_pass)]), 0.0f);
    // An old position could lie beyond the end of a line that has become shorter.
    comb_positions.fill(0);
    all_pass_positions.fill(0);
}

void qf_Reverb::clear()
{
    // The positions may stay where they are, since a line of zeros sounds the same from any of
    // them. Nothing is allocated, unlike in resize.
    for (auto& comb : combs)
        std::fill(comb.begin(), comb.end(), 0.0f);
    for (auto& all_pass : all_passes)
        std::fill(all_pass.begin(), all_pass.end(), 0.0f);
}

qf_Reverb::Coefficients qf_Reverb::coefficients_for(float room, float dry, float width)
{
    // Wet is what dry leaves over. Example: room 0.5, dry 0.4 and width 1 give wet 0.6, wet1 = 2 *
    // 0.6 * 1.5 = 1.8, wet2 = 0 and feedback 0.84.
    const float wet = 1.0f - dry;
    return {dry, (width + 1.0f) * wet * WET_SCALE, (1.0f - width) * wet * WET_SCALE, room * ROOM_SCALE + ROOM_OFFSET};
}

void qf_Reverb::update(float new_room, float new_dry, float new_width)
{
    coefficients = coefficients_for(new_room, new_dry, new_width);
}

float qf_Reverb::tick(float x)
{
    // Each control array is one entry long, so the stored coefficients can be pointed at directly.
    const Controls controls{&coefficients.feedback, &coefficients.wet1, &coefficients.wet2, &coefficients.dry};
    float out = 0.0f;
    process_span<simd::ScalarLanes>(&x, &out, 1, controls);
    return out;
}

template <typename Lanes> void qf_Reverb::process(const float* in, float* out, int count, const Controls& controls)
{
    for (int done = 0; done < count;)
    {
        const int span = std::min(count - done, MAX_SPAN);
        // The control arrays hold one entry per sample of the whole block and move along with the
        // audio.
        const Controls at{controls.feedback + done, controls.wet1 + done, controls.wet2 + done, controls.dry + done};
#if VELKORA_SIMD_HAS_AVX2
        // The CPU is asked at run time, as the build alone doesn't tell whether it has AVX2.
        // ScalarLanes stays off the wide path on every machine.
        if (!std::is_same_v<Lanes, simd::ScalarLanes> && simd::avx2_lanes())
            process_span_wide(in + done, out + done, span, at);
        else
#endif
            process_span<Lanes>(in + done, out + done, span, at);
        done += span;
    }
}

// A vector of four never crosses a line's end, so its entries are distinct.
template <typename Lanes> void qf_Reverb::process_span(const float* in, float* out, int count, const Controls& controls)
{
    float x[MAX_SPAN];
    float input[MAX_SPAN];
    float a[MAX_SPAN];
    prepare_span(in, x, input, a, count);
    // The combs' outputs summed in comb order, as one sample at a time does.
    for (std::size_t comb = 0; comb < combs.size(); ++comb)
        over_line(combs[comb], comb_positions[comb], count,
                  [&](float* line, int from, int run)
                  {
                      comb_steps<Lanes>(line, controls.feedback + from, input + from, a + from, 0, run);
                  });
    // In series: each all-pass rewrites a in place and the next one reads the result.
    for (std::size_t all_pass = 0; all_pass < all_passes.size(); ++all_pass)
        over_line(all_passes[all_pass], all_pass_positions[all_pass], count,
                  [&](float* line, int from, int run)
                  {
                      all_pass_steps<Lanes>(line, a + from, 0, run);
                  });
    mix_steps<Lanes>(a, x, controls, out, 0, count);
}

#if VELKORA_SIMD_HAS_AVX2
// process_span eight samples at a time where it can, then four, then one: the
// same operations per sample in the same order.
VELKORA_AVX2_TARGET void qf_Reverb::process_span_wide(const float* in, float* out, int count, const Controls& controls)
{
    using Narrow = simd::DefaultLanes;
    constexpr int wide = 2 * simd::WIDTH;
    float x[MAX_SPAN];
    float input[MAX_SPAN];
    float a[MAX_SPAN];
    prepare_span(in, x, input, a, count);
    const __m256 guard = _mm256_set1_ps(DENORMAL_GUARD);

    for (std::size_t comb = 0; comb < combs.size(); ++comb)
        over_line(combs[comb], comb_positions[comb], count,
                  [&](float* line, int from, int run) VELKORA_AVX2_TARGET
                  {
                      // The lambda is a function of its own, so it carries the AVX2 target itself.
                      // from counts from the start of the span, while line already points at the
                      // current entry.
                      const float* feedback = controls.feedback + from;
                      const float* fed = input + from;
                      float* sum = a + from;
                      int k = 0;
                      // A run of 23 takes two steps of eight here, then comb_steps does one of
                      // four and three single samples.
                      for (; k + wide <= run; k += wide)
                      {
                          const __m256 o = _mm256_loadu_ps(line + k);
                          // Multiply and add stay separate: a fused step would round once instead
                          // of twice and could differ from the narrow path.
                          const __m256 fed_back = _mm256_add_ps(_mm256_mul_ps(o, _mm256_loadu_ps(feedback + k)),
                                                                _mm256_loadu_ps(fed + k));
                          _mm256_storeu_ps(line + k, _mm256_sub_ps(_mm256_add_ps(fed_back, guard), guard));
                          _mm256_storeu_ps(sum + k, _mm256_add_ps(_mm256_loadu_ps(sum + k), o));
                      }
                      comb_steps<Narrow>(line, feedback, fed, sum, k, run);
                  });

    const __m256 all_pass_feedback = _mm256_set1_ps(ALL_PASS_FEEDBACK);
    for (std::size_t all_pass = 0; all_pass < all_passes.size(); ++all_pass)
        over_line(all_passes[all_pass], all_pass_positions[all_pass], count,
                  [&](float* line, int from, int run) VELKORA_AVX2_TARGET
                  {
                      float* signal = a + from;
                      int k = 0;
                      for (; k + wide <= run; k += wide)
                      {
                          const __m256 b = _mm256_loadu_ps(line + k);
                          const __m256 s = _mm256_loadu_ps(signal + k);
                          const __m256 fed_back = _mm256_add_ps(_mm256_mul_ps(b, all_pass_feedback), s);
                          _mm256_storeu_ps(line + k, _mm256_sub_ps(_mm256_add_ps(fed_back, guard), guard));
                          _mm256_storeu_ps(signal + k, _mm256_sub_ps(b, s));
                      }
                      all_pass_steps<Narrow>(line, signal, k, run);
                  });

    int k = 0;
    for (; k + wide <= count; k += wide)
    {
        const __m256 s = _mm256_loadu_ps(a + k);
        const __m256 wet = _mm256_add_ps(_mm256_mul_ps(s, _mm256_loadu_ps(controls.wet2 + k)),
                                         _mm256_mul_ps(s, _mm256_loadu_ps(controls.wet1 + k)));
        _mm256_storeu_ps(out + k,
                         _mm256_add_ps(wet, _mm256_mul_ps(_mm256_loadu_ps(x + k), _mm256_loadu_ps(controls.dry + k))));
    }
    mix_steps<Narrow>(a, x, controls, out, k, count);
}
#endif

// process is defined in this source file, so other files can link only to the lane types
// instantiated here; a new one needs its own line.
template void qf_Reverb::process<simd::ScalarLanes>(const float*, float*, int, const Controls&);
#if VELKORA_SIMD_HAS_SSE2
template void qf_Reverb::process<simd::Sse2Lanes>(const float*, float*, int, const Controls&);
#endif
}  // namespace velkora
