#include "effects/qf_Delay.h"

#include "common/EngineBuffers.h"
#include "common/EngineMath.h"
#include "common/OutputFade.h"
#include "common/RuntimeInfo.h"
#include "common/SixteenLanes.h"
#include "common/SoftShaping.h"

#include "modulators/ENV.h"

#include "data/CHRData.h"
#include "data/VERBData.h"
#include "data/VelkoraSynthData.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace velkora
{
namespace
{
constexpr int VELOCITY_WINDOW_MS = 30;
constexpr float OUTPUT_GAIN = 2.0f;

// Values up to the knee pass unchanged and only the excess is bent by an arctangent, so the curve
// has no jump at 0.9; the clamp is the hard bound. A NaN would fall through all of these
// comparisons, which is why mix_reverb zeroes non-finite samples first.
float limit(float x)
{
    constexpr float knee = qf_Delay::LIMITER_KNEE;
    if (x > knee)
        x = knee + std::atan(x - knee) * soft::INV_PI * soft::KNEE_GAIN;
    else if (x < -knee)
        x = -knee + std::atan(x + knee) * soft::INV_PI * soft::KNEE_GAIN;
    return std::clamp(x, -1.0f, 1.0f);
}

// Zeroes what counts as silence; answers whether it was silent.
bool gate_silence(float& x)
{
    if (std::abs(x) < qf_Delay::SILENCE_LEVEL || !std::isfinite(x))
    {
        x = 0.0f;
        return true;
    }
    return false;
}

int to_index(float value) { return static_cast<int>(std::lround(value)); }

// soft::softsum lane by lane.
template <typename Lanes>
VELKORA_LANES_INLINE typename Lanes::Floats softsum(typename Lanes::Floats a, typename Lanes::Floats b)
{
    const typename Lanes::Floats zero = Lanes::broadcast(0.0f);
    const typename Lanes::Floats sum = a + b;
    const typename Lanes::Floats product = a * b;
    return select((a > zero) & (b > zero), sum - product, select((a < zero) & (b < zero), sum + product, sum));
}

// gate_silence lane by lane: answers where it was silent.
template <typename Lanes> VELKORA_LANES_INLINE typename Lanes::Mask gate_silence(typename Lanes::Floats& x)
{
    const typename Lanes::Floats magnitude = abs(x);
    const typename Lanes::Mask silent = (magnitude < Lanes::broadcast(qf_Delay::SILENCE_LEVEL))
                                        | ~(magnitude <= Lanes::broadcast(std::numeric_limits<float>::max()));
    x = zero_where(silent, x);
    return silent;
}

// limit lane by lane. Within the knee (NaN included) it changes nothing, and
// beyond it, rare in practice, each lane takes the scalar limiter.
template <typename Lanes> VELKORA_LANES_INLINE typename Lanes::Floats limit(typename Lanes::Floats x)
{
    constexpr float knee = qf_Delay::LIMITER_KNEE;
    if (bits((x > Lanes::broadcast(knee)) | (x < Lanes::broadcast(-knee))) == 0)
        return x;
    alignas(16) std::array<float, simd::WIDTH> lanes{};
    Lanes::store(lanes.data(), x);
    for (float& lane : lanes)
        lane = limit(lane);
    return Lanes::load(lanes.data());
}

#if VELKORA_SIMD_HAS_AVX512
// What finish_span's lane loop reads and writes, from the span's first sample on.
struct MixSpan
{
    const float* effect_mix;
    const float* volume;
    const float* left_share;
    const float* right_share;
    const float* reverb_left;
    const float* reverb_right;
    const float* dry_left;
    const float* dry_right;
    float* left;
    float* right;
};

// gate_silence in sixteen lanes.
VELKORA_AVX512_INLINE sixteen::Mask gate_silence_sixteen(__m512& x)
{
    using namespace sixteen;
    const __m512 magnitude = abs(x);
    const Mask silent = static_cast<Mask>(less(magnitude, c(qf_Delay::SILENCE_LEVEL))
                                          | ~less_equal(magnitude, c(std::numeric_limits<float>::max())));
    x = zero_where(silent, x);
    return silent;
}

// limit in sixteen lanes, beyond the knee lane by lane.
VELKORA_AVX512_INLINE __m512 limit_sixteen(__m512 x)
{
    using namespace sixteen;
    constexpr float knee = qf_Delay::LIMITER_KNEE;
    if ((less(c(knee), x) | less(x, c(-knee))) == 0)
        return x;
    alignas(64) std::array<float, LANE_COUNT> lanes{};
    _mm512_store_ps(lanes.data(), x);
    for (float& lane : lanes)
        lane = limit(lane);
    return _mm512_load_ps(lanes.data());
}

// finish_span's lane loop sixteen samples at a time, each lane doing what a
// lane of the narrower loop does. Answers how many samples it took; silent[g]
// has a bit for each silent sample of group g.
VELKORA_AVX512_TARGET int mix_sixteen(const MixSpan& s, int span, bool stereo, sixteen::Mask* silent)
{
    using namespace sixteen;
    const __m512 one = c(1.0f);
    int k = 0;
    for (; k + LANE_COUNT <= span; k += LANE_COUNT)
    {
        const __m512 m = _mm512_loadu_ps(s.effect_mix + k);
        const __m512 dry_share = sub(one, m);
        const __m512 volume = _mm512_loadu_ps(s.volume + k);
        __m512 l = _mm512_loadu_ps(s.left + k);
        Mask quiet;
        if (stereo)
        {
            const __m512 sl = _mm512_loadu_ps(s.left_share + k);
            const __m512 sr = _mm512_loadu_ps(s.right_share + k);
            __m512 r = _mm512_loadu_ps(s.right + k);
            l = sixteen::softsum(mul(add(mul(sub(one, sl), l), mul(sl, _mm512_loadu_ps(s.reverb_left + k))), m),
                                 mul(dry_share, _mm512_loadu_ps(s.dry_left + k)));
            r = sixteen::softsum(mul(add(mul(sub(one, sr), r), mul(sr, _mm512_loadu_ps(s.reverb_right + k))), m),
                                 mul(dry_share, _mm512_loadu_ps(s.dry_right + k)));
            const Mask left_quiet = gate_silence_sixteen(l);
            quiet = static_cast<Mask>(left_quiet & gate_silence_sixteen(r));
            _mm512_storeu_ps(s.right + k, limit_sixteen(mul(volume, r)));
        }
        else
        {
            l = sixteen::softsum(mul(m, add(l, _mm512_loadu_ps(s.reverb_left + k))),
                                 mul(dry_share, _mm512_loadu_ps(s.dry_left + k)));
            quiet = gate_silence_sixteen(l);
        }
        _mm512_storeu_ps(s.left + k, limit_sixteen(mul(volume, l)));
        silent[k / LANE_COUNT] = quiet;
    }
    return k;
}
#endif
}  // namespace

qf_Delay::qf_Delay(RuntimeNotifyer* runtime_notifyer, VelkoraSynthData& synth, EngineBuffers& engine_buffers,
                   OutputFade* output_fade, VERBData& verb, CHRData& chorus_data_, const float* sine,
                   const float* cosine, const float* exp)
    : RuntimeListener(runtime_notifyer)
    , synth_data(synth)
    , buffers(engine_buffers)
    , fade(output_fade)
    , reverb_data(verb)
    , chorus_data(chorus_data_)
    , echo_looper(synth, sample_rate)
    , reverbs{std::make_unique<qf_Reverb>(runtime_notifyer, 0), std::make_unique<qf_Reverb>(runtime_notifyer, 1)}
    , chorus(std::make_unique<qf_Chorus>(runtime_notifyer, chorus_data_, sine))
    , amp_env(std::make_unique<ENV>(runtime_notifyer, synth.get_amp_env(), sine, cosine, exp))
    , velocity_smoother(runtime_notifyer, VELOCITY_WINDOW_MS)
{
}

// Defined here because the unique_ptr to ENV needs the complete type, which the header only
// declares.
qf_Delay::~qf_Delay() = default;

void qf_Delay::on_runtime_changed()
{
    // The looper is not a listener itself, unlike the chorus and the reverbs, so the change is
    // passed on here.
    echo_looper.prepare(sample_rate);
}

template <typename Lanes>
void qf_Delay::process(juce::AudioBuffer<float>& output, const float* velocity, int start, int count)
{
    count = std::min({count, buffers.get_block_size(), output.getNumSamples() - start});
    if (count <= 0 || start < 0 || output.getNumChannels() < 1)
        return;
    const bool stereo = synth_data.stereo.get_value_as_bool();
    const bool two_outputs = output.getNumChannels() > 1;

    float* dry_left = buffers.write(EngineBuffers::FILTER_MIX, 0);
    float* dry_right = stereo ? buffers.write(EngineBuffers::FILTER_MIX, 1) : nullptr;
    apply_amp_envelope_and_velocity(velocity, dry_left, dry_right, count);

    float* left = output.getWritePointer(0, start);
    float* right = two_outputs ? output.getWritePointer(1, start) : buffers.write(EngineBuffers::RIGHT_SCRATCH, 0);
    float* wet_right = stereo ? right : nullptr;
    chorus->process<Lanes>(dry_left, dry_right, left, wet_right, count);

    if (const RuntimeInfo* info = synth_data.get_runtime_info())
        echo_looper.set_up_timing(info->bpm);
    echo_looper.process(left, wet_right, count);

    const OutputControls controls{reverb_data.room_smoothed.get_values(),     reverb_data.dry_wet_smoothed.get_values(),
                                  reverb_data.width_smoothed.get_values(),    reverb_data.pan_smoothed.get_values(),
                                  synth_data.effect_bypass_smoothed.get_values(), synth_data.volume_smoothed.get_values()};
    const bool stopping_output = stop.active && stop.scope == StopScope::whole_output;
    // The reverbs run a span ahead of the mix: they read only the echo's output.
    for (int from = 0; from < count; from += REVERB_SPAN)
    {
        const int span = std::min(REVERB_SPAN, count - from);
        ReverbSpan reverb;
        run_reverbs<Lanes>(controls, from, span, stereo, left, right, reverb);
        finish_span<Lanes>(controls, from, span, stereo, stopping_output, left, right, dry_left, dry_right, reverb);
    }
    if (meter_feed != nullptr)
        meter_feed->feed_output_meter(left, count);

    fold_to_outputs(left, right, count, stereo, two_outputs);
    // The voice's oscilloscope taps read the output and the amp envelope from here.
}

// Whether any gained sample is not 0; four samples at a time, each the product
// the sample loop takes.
bool qf_Delay::apply_steady_gain(float mean, const float* envelope, float* dry, int from, int end)
{
    using Lanes = simd::DefaultLanes;
    const auto means = Lanes::broadcast(mean);
    const auto zero = Lanes::broadcast(0.0f);
    int passed = 0;
    int i = from;
    for (; i + simd::WIDTH <= end; i += simd::WIDTH)
    {
        const auto gained = Lanes::load(dry + i) * (means * Lanes::load(envelope + i));
        Lanes::store(dry + i, gained);
        passed |= bits(~(gained == zero));
    }
    for (; i < end; ++i)
    {
        dry[i] *= mean * envelope[i];
        passed |= dry[i] != 0.0f ? 1 : 0;
    }
    return passed != 0;
}

// The gained EQ output is the dry signal.
void qf_Delay::apply_amp_envelope_and_velocity(const float* velocity, float* dry_left, float* dry_right, int count)
{
    velocity_smoother.set_window_ms(to_index(synth_data.velocity_glide_time.get_value()), false);
    float* envelope = buffers.write(EngineBuffers::AMP_ENVELOPE, 0);
    amp_env->process(envelope, count);
    const bool stopping_voice = stop.active && stop.scope == StopScope::voice;
    bool passed = false;
    for (int i = 0; i < count; ++i)
    {
        // A held velocity leaves the mean where it is: those samples take it
        // as one, and the sample after them goes on below.
        float mean = 0.0f;
        const int steady = stopping_voice ? 0 : velocity_smoother.add_steady(velocity + i, count - i, mean);
        if (steady > 0)
        {
            passed |= apply_steady_gain(mean, envelope, dry_left, i, i + steady);
            if (dry_right != nullptr)
                passed |= apply_steady_gain(mean, envelope, dry_right, i, i + steady);
            i += steady;
            if (i >= count)
                break;
        }
        float gain = velocity_smoother.add_and_get_mean(velocity[i]) * envelope[i];
        if (stopping_voice)
            gain *= advance_stop_gain();
        dry_left[i] *= gain;
        passed |= dry_left[i] != 0.0f;
        if (dry_right != nullptr)
        {
            dry_right[i] *= gain;
            passed |= dry_right[i] != 0.0f;
        }
    }
    // What reaches the effects may ring on in the echo and loop.
    may_ring = may_ring || passed;
}

// The coefficients update would set before each sample, one set for both
// sides; the reverbs themselves take the last at the span's end.
template <typename Lanes>
void qf_Delay::run_reverbs(const OutputControls& controls, int from, int span, bool stereo, const float* left,
                           const float* right, ReverbSpan& out)
{
    qf_Reverb::Coefficients current = reverbs[0]->get_coefficients();
    bool changed = false;
    for (int k = 0; k < span; ++k)
    {
        const int i = from + k;
        const float dry = 1.0f - controls.dry_wet[i];
        if (controls.room[i] != reverb_room || dry != reverb_dry || controls.width[i] != reverb_width)
        {
            reverb_room = controls.room[i];
            reverb_dry = dry;
            reverb_width = controls.width[i];
            current = qf_Reverb::coefficients_for(reverb_room, reverb_dry, reverb_width);
            changed = true;
        }
        out.feedback[k] = current.feedback;
        out.wet1[k] = current.wet1;
        out.wet2[k] = current.wet2;
        out.dry[k] = current.dry;
    }
    const qf_Reverb::Controls reverb_controls{out.feedback.data(), out.wet1.data(), out.wet2.data(), out.dry.data()};
    reverbs[0]->process<Lanes>(left + from, out.left.data(), span, reverb_controls);
    if (stereo)
        reverbs[1]->process<Lanes>(right + from, out.right.data(), span, reverb_controls);
    if (changed)
        for (auto& reverb : reverbs)
            reverb->update(reverb_room, reverb_dry, reverb_width);
}

namespace
{
// The output gain of a volume under the fade's gain, for a sample or for lanes of them.
template <typename Value> Value scaled_volume(Value gain, Value volume, Value fade_gain)
{
    return gain * volume * fade_gain;
}
}  // namespace

// Both run once per sample: inline, ahead of their callers.
inline void qf_Delay::count_silence(bool silent)
{
    if (!silent)
        silence_counter = 0;
    else if (silence_counter < std::numeric_limits<int>::max())
        ++silence_counter;
}

inline float qf_Delay::output_gain(const OutputControls& controls, int i, float fade_gain)
{
    return scaled_volume(OUTPUT_GAIN, controls.volume[i], fade_gain);
}

// The gains and the silence count run sample by sample, the signal four
// samples at a time; a span's last few samples go one by one.
template <typename Lanes>
void qf_Delay::finish_span(const OutputControls& controls, int from, int span, bool stereo, bool stopping_output,
                           float* left, float* right, const float* dry_left, const float* dry_right,
                           const ReverbSpan& reverb)
{
    using Floats = typename Lanes::Floats;
    OutputGains gains;
    if (stereo)
        for (int k = 0; k < span; ++k)
        {
            const auto index = static_cast<std::size_t>(k);
            // Mirrored: the pan's right gain is the left side's reverb share.
            const engine_math::PanGains pan = reverb_pan_gains.at(controls.reverb_pan[from + k]);
            gains.left_share[index] = pan.right;
            gains.right_share[index] = pan.left;
        }
    if (!stopping_output && (fade == nullptr || fade->is_settled()))
    {
        // A settled fade gives every sample the same gain and stays where it is.
        const float fade_gain = fade != nullptr ? fade->advance() : 1.0f;
        int k = 0;
        for (; k + simd::WIDTH <= span; k += simd::WIDTH)
            Lanes::store(gains.volume.data() + k,
                         scaled_volume(Lanes::broadcast(OUTPUT_GAIN), Lanes::load(controls.volume + from + k),
                                       Lanes::broadcast(fade_gain)));
        for (; k < span; ++k)
            gains.volume[static_cast<std::size_t>(k)] = output_gain(controls, from + k, fade_gain);
    }
    else
        for (int k = 0; k < span; ++k)
            gains.volume[static_cast<std::size_t>(k)] = advance_output_gain(controls, from + k, stopping_output);
    const Floats one = Lanes::broadcast(1.0f);
    int k = 0;
#if VELKORA_SIMD_HAS_AVX512
    // Where the processor has them, 512-bit lanes take the vector path's whole groups.
    if constexpr (std::is_same_v<Lanes, simd::DefaultLanes>)
    {
        if (simd::avx512_lanes())
        {
            const MixSpan lanes{controls.effect_mix + from, gains.volume.data(),  gains.left_share.data(),
                                gains.right_share.data(),   reverb.left.data(),   reverb.right.data(),
                                dry_left + from,            stereo ? dry_right + from : nullptr,
                                left + from,                stereo ? right + from : nullptr};
            std::array<sixteen::Mask, REVERB_SPAN / sixteen::LANE_COUNT> silent;
            k = mix_sixteen(lanes, span, stereo, silent.data());
            for (int group = 0; group < k / sixteen::LANE_COUNT; ++group)
                for (int lane = 0; lane < sixteen::LANE_COUNT; ++lane)
                    count_silence(((silent[static_cast<std::size_t>(group)] >> lane) & 1) != 0);
        }
    }
#endif
    for (; k + simd::WIDTH <= span; k += simd::WIDTH)
    {
        const int i = from + k;
        const Floats m = Lanes::load(controls.effect_mix + i);
        const Floats dry_share = one - m;
        const Floats volume = Lanes::load(gains.volume.data() + k);
        Floats l = Lanes::load(left + i);
        typename Lanes::Mask silent;
        if (stereo)
        {
            const Floats sl = Lanes::load(gains.left_share.data() + k);
            const Floats sr = Lanes::load(gains.right_share.data() + k);
            Floats r = Lanes::load(right + i);
            l = softsum<Lanes>(((one - sl) * l + sl * Lanes::load(reverb.left.data() + k)) * m,
                               dry_share * Lanes::load(dry_left + i));
            r = softsum<Lanes>(((one - sr) * r + sr * Lanes::load(reverb.right.data() + k)) * m,
                               dry_share * Lanes::load(dry_right + i));
            silent = gate_silence<Lanes>(l) & gate_silence<Lanes>(r);
            Lanes::store(right + i, limit<Lanes>(volume * r));
        }
        else
        {
            // The effect mix scales the reverb too, so that a mix of 0 is the dry signal.
            l = softsum<Lanes>(m * (l + Lanes::load(reverb.left.data() + k)), dry_share * Lanes::load(dry_left + i));
            silent = gate_silence<Lanes>(l);
        }
        Lanes::store(left + i, limit<Lanes>(volume * l));
        const int silent_bits = bits(silent);
        for (int lane = 0; lane < simd::WIDTH; ++lane)
            count_silence(((silent_bits >> lane) & 1) != 0);
    }
    for (; k < span; ++k)
    {
        const auto index = static_cast<std::size_t>(k);
        const int i = from + k;
        count_silence(mix_reverb(controls, i, stereo, left, right, dry_left, dry_right, reverb.left[index],
                                 stereo ? reverb.right[index] : 0.0f, stereo ? gains.left_share[index] : 0.0f,
                                 stereo ? gains.right_share[index] : 0.0f));
        const float v = gains.volume[index];
        left[i] = limit(v * left[i]);
        if (stereo)
            right[i] = limit(v * right[i]);
    }
}

bool qf_Delay::mix_reverb(const OutputControls& controls, int i, bool stereo, float* left, float* right,
                          const float* dry_left, const float* dry_right, float reverb_left, float reverb_right,
                          float sl, float sr)
{
    const float m = controls.effect_mix[i];
    if (stereo)
    {
        left[i] = soft::softsum(((1.0f - sl) * left[i] + sl * reverb_left) * m, (1.0f - m) * dry_left[i]);
        right[i] = soft::softsum(((1.0f - sr) * right[i] + sr * reverb_right) * m, (1.0f - m) * dry_right[i]);
        // Both sides are gated, whatever the first one answers.
        const bool left_silent = gate_silence(left[i]);
        const bool right_silent = gate_silence(right[i]);
        return left_silent && right_silent;
    }
    // The effect mix scales the reverb too, so that a mix of 0 is the dry signal.
    left[i] = soft::softsum(m * (left[i] + reverb_left), (1.0f - m) * dry_left[i]);
    return gate_silence(left[i]);
}

// Volume with the voice's output fade and, for a reset, the stop fade.
float qf_Delay::advance_output_gain(const OutputControls& controls, int i, bool stopping_output)
{
    float fade_gain = fade != nullptr ? fade->advance() : 1.0f;
    if (stopping_output)
        fade_gain *= advance_stop_gain();
    return output_gain(controls, i, fade_gain);
}

void qf_Delay::fold_to_outputs(float* left, float* right, int count, bool stereo, bool two_outputs)
{
    if (!stereo)
        std::copy(left, left + count, right);
    else if (!two_outputs)
        for (int i = 0; i < count; ++i)
            left[i] = std::clamp(soft::softsum(left[i], right[i]), -1.0f, 1.0f);
}

void qf_Delay::begin_stop(StopScope scope)
{
    // A reset while a choke fades takes over the fade from where it stands.
    if (stop.active && (stop.scope == StopScope::whole_output || scope == StopScope::voice))
        return;
    // At 44100 Hz this is 220 samples, each lowering the gain by 1/220. The minimum of one sample
    // keeps the division below valid.
    const int length = std::max(1, static_cast<int>(STOP_FADE_SECONDS * static_cast<float>(sample_rate)));
    stop.active = true;
    stop.scope = scope;
    stop.gain = 1.0f;
    stop.countdown = length;
    stop.step = 1.0f / static_cast<float>(length);
}

float qf_Delay::advance_stop_gain()
{
    if (stop.countdown > 0)
    {
        --stop.countdown;
        // The last step sets exactly 0, because repeated subtraction may leave a rounding rest;
        // later calls keep returning 0.
        stop.gain = stop.countdown == 0 ? 0.0f : stop.gain - stop.step;
    }
    return stop.gain;
}

void qf_Delay::finish_stop()
{
    if (!stop.active)
        return;
    // Needed for both scopes: the stop gain returns to 1 below, and an envelope still running
    // would bring the faded sound back.
    amp_env->reset_idle();
    if (stop.scope == StopScope::whole_output)
    {
        for (auto& reverb : reverbs)
            reverb->clear();
        chorus->clear();
        echo_looper.clear_echo();
        velocity_smoother.reset();
        silence_counter = 0;
    }
    stop = StopFade{};
}

template void qf_Delay::process<simd::ScalarLanes>(juce::AudioBuffer<float>&, const float*, int, int);
#if VELKORA_SIMD_HAS_SSE2
template void qf_Delay::process<simd::Sse2Lanes>(juce::AudioBuffer<float>&, const float*, int, int);
#endif

void qf_Delay::reinitialise()
{
    for (auto& reverb : reverbs)
        reverb->clear();
    chorus->clear();
    amp_env->reset_idle();
    velocity_smoother.reset();
    silence_counter = may_ring ? 0 : std::numeric_limits<int>::max();
}
}  // namespace velkora
