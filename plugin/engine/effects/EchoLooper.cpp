#include "effects/EchoLooper.h"

#include "common/EngineMath.h"
#include "common/LaneShaping.h"
#include "common/SimdLanes.h"
#include "common/SoftShaping.h"

#include "data/VelkoraSynthData.h"

#include <cmath>

namespace velkora
{
namespace
{
constexpr double QUARTERS_PER_BAR = 4.0;
constexpr double SECONDS_PER_MINUTE = 60.0;
// The echo delay glides towards a new time: faster when it grows (pitch
// drops) than when it shrinks.
constexpr int DELAY_GROWTH_PER_SAMPLE = 2;
constexpr int DELAY_SHRINK_PER_SAMPLE = 1;
constexpr int FIRST_LOOP_SIZE_INDEX = 17;
constexpr int LAST_LOOP_SIZE_INDEX = 19;
// Recording never fades in or out faster than this.
constexpr int MIN_RECORD_RAMP_MS = 200;
constexpr double SECONDS_PER_MILLISECOND = 0.001;

double bar_samples(double bpm, double rate)
{
    return SECONDS_PER_MINUTE * QUARTERS_PER_BAR / bpm * rate;
}

// The min and max stop the glide on its target. Growing by 1000 samples takes 500 calls, shrinking
// by 1000 takes 1000.
int move_towards(int current, int target)
{
    if (current < target)
        return std::min(target, current + DELAY_GROWTH_PER_SAMPLE);
    if (current > target)
        return std::max(target, current - DELAY_SHRINK_PER_SAMPLE);
    return current;
}

int to_index(float value)
{
    return static_cast<int>(std::lround(value));
}

// (index + 1) % length for an index that is not negative, dividing only when
// a shrinking length left the index beyond it.
int next_index(int index, int length)
{
    const int next = index + 1;
    return next < length ? next : next % length;
}
}  // namespace

EchoLooper::EchoLooper(VelkoraSynthData& synth, double rate)
    : synth_data(synth)
    , sample_rate(rate)
{
    allocate_memories();
}

void EchoLooper::prepare(double rate)
{
    sample_rate = rate;
    // At an unchanged rate the echo and the recorded loop survive a prepare. A new rate replaces
    // and empties all four memories, so this must not run alongside process.
    if (sample_rate != allocated_rate)
        allocate_memories();
}

void EchoLooper::allocate_memories()
{
    allocated_rate = sample_rate;
    // Sized for the slowest tempo the timing follows, so that no tempo change
    // ever needs to grow them on the audio thread.
    const auto bar = static_cast<std::size_t>(std::ceil(bar_samples(MINIMUM_TEMPO, sample_rate))) + 1;
    echo_left.assign(bar, 0.0f);
    echo_right.assign(bar, 0.0f);
    loop_left.assign(LOOP_BARS * bar, 0.0f);
    loop_right.assign(LOOP_BARS * bar, 0.0f);
    echo_write_index = 0;
    loop_index = 0;
    recorded_extent = 0;
    timing_settled = false;
    set_up_timing(stored_tempo);
    // Sized and timed for the stored tempo, but the first tempo a block brings
    // is still taken as it is rather than glided to.
    timing_settled = false;
}

double EchoLooper::note_length(int index)
{
    return NOTE_LENGTH_BARS[static_cast<std::size_t>(std::clamp(index, 0, NOTE_LENGTH_COUNT - 1))];
}

void EchoLooper::compute_echo(double bar)
{
    reflexion_index = to_index(synth_data.delay_reflexion.get_value());
    const int capacity = static_cast<int>(echo_left.size());
    // At least 1 because the wrap length is a modulo divisor, at most the capacity because it
    // bounds the write index.
    target_wrap_length = std::clamp(static_cast<int>(std::floor(bar)), 1, capacity);
    target_delay = static_cast<int>(bar * note_length(reflexion_index));
}

void EchoLooper::compute_loop(double bar)
{
    record_size_index = to_index(synth_data.record_size.get_value());
    loop_bars = static_cast<int>(
        note_length(std::clamp(record_size_index, FIRST_LOOP_SIZE_INDEX, LAST_LOOP_SIZE_INDEX)));
    const int capacity = static_cast<int>(loop_left.size());
    bar_length = std::clamp(static_cast<int>(bar), 1, capacity / LOOP_BARS);
    loop_length = std::clamp(static_cast<int>(LOOP_BARS * bar), LOOP_BARS, capacity);
}

void EchoLooper::set_up_timing(double bpm)
{
    // Written as a negated comparison so that NaN is rejected too. A refused tempo leaves the
    // timing as it was; a slower one would need more memory than was reserved.
    if (!(bpm >= MINIMUM_TEMPO) || !std::isfinite(bpm))
        return;
    const double bar = bar_samples(bpm, sample_rate);
    if (bpm != stored_tempo || !timing_settled)
    {
        stored_tempo = bpm;
        compute_echo(bar);
        compute_loop(bar);
    }
    else
    {
        // At a steady tempo only the setting that moved is recomputed.
        if (to_index(synth_data.delay_reflexion.get_value()) != reflexion_index)
            compute_echo(bar);
        if (to_index(synth_data.record_size.get_value()) != record_size_index)
            compute_loop(bar);
    }
    const int ramp_ms = std::max(MIN_RECORD_RAMP_MS, to_index(synth_data.smooth_motor_time.get_value()));
    // The 200 ms minimum is 9600 samples at 48000 Hz. The floor of 1 protects the division in
    // advance_record_gain.
    ramp_length = std::max(1, static_cast<int>(ramp_ms * SECONDS_PER_MILLISECOND * sample_rate));
    // The first timing is taken as it is; only later changes glide.
    if (!timing_settled)
    {
        current_delay = target_delay;
        current_wrap_length = target_wrap_length;
        timing_settled = true;
    }
}

float EchoLooper::advance_record_gain(bool recording)
{
    RecordRamp& ramp = record_ramp;
    const float target = recording ? 1.0f : 0.0f;
    if (target != ramp.target)
    {
        ramp.target = target;
        ramp.countdown = ramp_length;
        // Starts from the gain reached so far, so flipping the switch mid-ramp turns round without
        // a click.
        ramp.step = (target - ramp.current) / static_cast<float>(ramp_length);
    }
    // The last step lands exactly on the target; process relies on this when it compares the gain
    // with zero before clearing.
    if (ramp.countdown > 0)
        ramp.current = --ramp.countdown == 0 ? ramp.target : ramp.current + ramp.step;
    return std::clamp(ramp.current, 0.0f, 1.0f);
}

float EchoLooper::echo_and_loop(float in, float pan_gain, float feedback, float release, float record_gain,
                                std::vector<float>& echo, std::vector<float>& loop)
{
    const int read = echo_read_index();
    const float f = soft::softsum(echo[static_cast<std::size_t>(read)], in);
    echo[static_cast<std::size_t>(echo_write_index)] = soft::clean(pan_gain * f * feedback);

    const float t = loop[static_cast<std::size_t>(loop_index)];
    if (record_gain > 0.0f)
    {
        const float d = f * record_gain;
        if (loop_bars >= LOOP_BARS)
        {
            loop[static_cast<std::size_t>(loop_index)] = soft::clean(soft::softsum(d, t) * release);
        }
        else
        {
            // Shorter loops are kept repeated to four bars, so every copy takes the overdub.
            const int copies = LOOP_BARS / std::max(1, loop_bars);
            const int spacing = bar_length * loop_bars;
            for (int copy = 0; copy < copies; ++copy)
            {
                float& slot = loop[static_cast<std::size_t>((loop_index + copy * spacing) % loop_length)];
                slot = soft::clean(soft::softsum(slot, d) * release);
            }
        }
    }
    return soft::softsum(f, t);
}

int EchoLooper::settled_span(int remaining, bool record_switch) const
{
    // The timing glides, recording moves or a clear waits: sample by sample.
    const RecordRamp& ramp = record_ramp;
    if (current_delay != target_delay || current_wrap_length != target_wrap_length
        || clear_pending.load(std::memory_order_relaxed) || ramp.countdown > 0
        || ramp.target != (record_switch ? 1.0f : 0.0f) || std::clamp(ramp.current, 0.0f, 1.0f) != 0.0f)
        return 0;
    const int wrap = current_wrap_length;
    int span = std::min({remaining, MAX_SPAN, wrap - echo_write_index, loop_length - loop_index});
    const int read = echo_read_index();
    span = std::min(span, wrap - read);
    // A read behind the writes must not reach what the span writes first.
    if (read < echo_write_index)
        span = std::min(span, echo_write_index - read);
    return span / simd::WIDTH * simd::WIDTH;
}

int EchoLooper::echo_read_index() const
{
    int read = echo_write_index - current_delay;
    // Less than a wrap behind, the wrapped remainder is one addition away.
    if (read < 0 && read >= -current_wrap_length)
        read += current_wrap_length;
    else if (read < 0)
        read = (read % current_wrap_length + current_wrap_length) % current_wrap_length;
    return read;
}

// echo_and_loop over a span that settled_span allowed, without recording:
// neither memory wraps within it and no read meets a write of the span.
template <typename Lanes>
void EchoLooper::echo_span(float* side, const float* pan_gain, const float* feedback, int count, float* echo,
                           const float* loop)
{
    using Shaping = LaneShaping<Lanes>;
    const float* heard = echo + echo_read_index();
    float* written = echo + echo_write_index;
    const float* looped = loop + loop_index;
    for (int k = 0; k < count; k += simd::WIDTH)
    {
        const auto f = Shaping::softsum(Lanes::load(heard + k), Lanes::load(side + k));
        Lanes::store(written + k, Shaping::clean(Lanes::load(pan_gain + k) * f * Lanes::load(feedback + k)));
        Lanes::store(side + k, Shaping::softsum(f, Lanes::load(looped + k)));
    }
}

void EchoLooper::process(float* left, float* right, int count)
{
    const float* feedback = synth_data.delay_smoothed.get_values();
    const float* pan = synth_data.delay_pan_smoothed.get_values();
    const float* release = synth_data.record_release_smoothed.get_values();
    const bool record_switch = synth_data.record.get_value_as_bool();
    engine_math::PanGainCache pan_gains;
    for (int i = 0; i < count;)
    {
        if (const int span = settled_span(count - i, record_switch); span > 0)
        {
            alignas(16) float left_gains[MAX_SPAN];
            alignas(16) float right_gains[MAX_SPAN];
            for (int k = 0; k < span; ++k)
            {
                const engine_math::PanGains gains = right == nullptr ? engine_math::PanGains{1.0f, 1.0f}
                                                                     : pan_gains.at(pan[i + k]);
                left_gains[k] = gains.left;
                right_gains[k] = gains.right;
            }
            echo_span<simd::DefaultLanes>(left + i, left_gains, feedback + i, span, echo_left.data(), loop_left.data());
            if (right != nullptr)
                echo_span<simd::DefaultLanes>(right + i, right_gains, feedback + i, span, echo_right.data(),
                                              loop_right.data());
            // Neither index reaches its length before the span's last sample.
            echo_write_index = next_index(echo_write_index + span - 1, current_wrap_length);
            loop_index = next_index(loop_index + span - 1, loop_length);
            i += span;
            continue;
        }
        current_delay = move_towards(current_delay, target_delay);
        current_wrap_length = move_towards(current_wrap_length, target_wrap_length);

        const bool clearing = clear_pending.load(std::memory_order_relaxed);
        const float m = advance_record_gain(record_switch && !clearing);
        if (m == 0.0f && clearing)
        {
            // Only what recording reached: the memories hold minutes at high rates.
            const auto used = static_cast<long>(recorded_extent);
            std::fill(loop_left.begin(), loop_left.begin() + used, 0.0f);
            std::fill(loop_right.begin(), loop_right.begin() + used, 0.0f);
            recorded_extent = 0;
            clear_pending.store(false, std::memory_order_relaxed);
        }
        // Every loop write lands below the loop length of its time.
        if (m > 0.0f)
            recorded_extent = std::max(recorded_extent, loop_length);

        if (right == nullptr)
        {
            left[i] = echo_and_loop(left[i], 1.0f, feedback[i], release[i], m, echo_left, loop_left);
        }
        else
        {
            const engine_math::PanGains gains = pan_gains.at(pan[i]);
            left[i] = echo_and_loop(left[i], gains.left, feedback[i], release[i], m, echo_left, loop_left);
            right[i] = echo_and_loop(right[i], gains.right, feedback[i], release[i], m, echo_right, loop_right);
        }
        echo_write_index = next_index(echo_write_index, current_wrap_length);
        loop_index = next_index(loop_index, loop_length);
        ++i;
    }
}

void EchoLooper::clear_echo()
{
    // Empties the whole capacity, beyond the current wrap length too, since a slower tempo would
    // bring old entries back into reach. The recorded loop and the timing stay.
    std::fill(echo_left.begin(), echo_left.end(), 0.0f);
    std::fill(echo_right.begin(), echo_right.end(), 0.0f);
}
}  // namespace velkora
