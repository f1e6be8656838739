#include "qf_Delay.h"

#include "filters/SoftShaping.h"
#include "voice/EngineBuffers.h"
#include "voice/OutputFade.h"
#include "voice/RuntimeInfo.h"

#include "data/CHRData.h"
#include "data/VERBData.h"
#include "data/VelkoraSynthData.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velkora
{
namespace
{
constexpr double QUARTERS_PER_BAR = 4.0;
constexpr double SECONDS_PER_MINUTE = 60.0;
constexpr float HALF_PI = 1.5707963f;
constexpr float MIN_PAN_GAIN = 1e-5f;
constexpr int VELOCITY_WINDOW_MS = 30;
// The echo delay glides towards a new time: faster when it grows (pitch
// drops) than when it shrinks.
constexpr int DELAY_GROWTH_PER_SAMPLE = 2;
constexpr int DELAY_SHRINK_PER_SAMPLE = 1;
constexpr int FIRST_LOOP_SIZE_INDEX = 17;
constexpr int LAST_LOOP_SIZE_INDEX = 19;
// Recording never fades in or out faster than this.
constexpr int MIN_RECORD_RAMP_MS = 200;
constexpr double SECONDS_PER_MILLISECOND = 0.001;
constexpr float OUTPUT_GAIN = 2.0f;

double bar_samples(double bpm, double rate) { return SECONDS_PER_MINUTE * QUARTERS_PER_BAR / bpm * rate; }

int move_towards(int current, int target)
{
    if (current < target)
        return std::min(target, current + DELAY_GROWTH_PER_SAMPLE);
    if (current > target)
        return std::max(target, current - DELAY_SHRINK_PER_SAMPLE);
    return current;
}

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
    , reverbs{std::make_unique<qf_Reverb>(runtime_notifyer, 0), std::make_unique<qf_Reverb>(runtime_notifyer, 1)}
    , chorus(std::make_unique<qf_Chorus>(runtime_notifyer, chorus_data_, sine))
    , amp_env(std::make_unique<ENV>(runtime_notifyer, synth.get_amp_env(), sine, cosine, exp))
    , velocity_smoother(runtime_notifyer, VELOCITY_WINDOW_MS)
{
    allocate_memories();
}

void qf_Delay::on_runtime_changed()
{
    if (sample_rate != allocated_rate)
        allocate_memories();
}

void qf_Delay::allocate_memories()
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

double qf_Delay::note_length(int index)
{
    return NOTE_LENGTH_BARS[static_cast<std::size_t>(std::clamp(index, 0, NOTE_LENGTH_COUNT - 1))];
}

void qf_Delay::compute_echo(double bar)
{
    reflexion_index = to_index(synth_data.delay_reflexion.get_value());
    const int capacity = static_cast<int>(echo_left.size());
    target_wrap_length = std::clamp(static_cast<int>(std::floor(bar)), 1, capacity);
    target_delay = static_cast<int>(bar * note_length(reflexion_index));
}

void qf_Delay::compute_loop(double bar)
{
    record_size_index = to_index(synth_data.record_size.get_value());
    loop_bars = static_cast<int>(note_length(std::clamp(record_size_index, FIRST_LOOP_SIZE_INDEX, LAST_LOOP_SIZE_INDEX)));
    const int capacity = static_cast<int>(loop_left.size());
    bar_length = std::clamp(static_cast<int>(bar), 1, capacity / LOOP_BARS);
    loop_length = std::clamp(static_cast<int>(LOOP_BARS * bar), LOOP_BARS, capacity);
}

void qf_Delay::set_up_timing(double bpm)
{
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
        if (to_index(synth_data.delay_reflexion.get_value()) != reflexion_index)
            compute_echo(bar);
        if (to_index(synth_data.record_size.get_value()) != record_size_index)
            compute_loop(bar);
    }
    const int ramp_ms = std::max(MIN_RECORD_RAMP_MS, to_index(synth_data.smooth_motor_time.get_value()));
    ramp_length = std::max(1, static_cast<int>(ramp_ms * SECONDS_PER_MILLISECOND * sample_rate));
    // The first timing is taken as it is; only later changes glide.
    if (!timing_settled)
    {
        current_delay = target_delay;
        current_wrap_length = target_wrap_length;
        timing_settled = true;
    }
}

float qf_Delay::advance_record_gain(bool recording)
{
    RecordRamp& ramp = record_ramp;
    const float target = recording ? 1.0f : 0.0f;
    if (target != ramp.target)
    {
        ramp.target = target;
        ramp.countdown = ramp_length;
        ramp.step = (target - ramp.current) / static_cast<float>(ramp_length);
    }
    if (ramp.countdown > 0)
        ramp.current = --ramp.countdown == 0 ? ramp.target : ramp.current + ramp.step;
    return std::clamp(ramp.current, 0.0f, 1.0f);
}

float qf_Delay::echo_and_loop(float in, float pan_gain, float feedback, float release, float record_gain,
                              std::vector<float>& echo, std::vector<float>& loop)
{
    int read = echo_write_index - current_delay;
    if (read < 0)
        read = (read % current_wrap_length + current_wrap_length) % current_wrap_length;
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

void qf_Delay::process_echo_and_loop(float* left, float* right, int count)
{
    const float* feedback = synth_data.delay_smoothed.get_values();
    const float* pan = synth_data.delay_pan_smoothed.get_values();
    const float* release = synth_data.record_release_smoothed.get_values();
    const bool record_switch = synth_data.record.get_value_as_bool();
    for (int i = 0; i < count; ++i)
    {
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
            const float phi = (pan[i] + 1.0f) * 0.5f * HALF_PI;
            left[i] = echo_and_loop(left[i], std::max(MIN_PAN_GAIN, std::cos(phi)), feedback[i], release[i], m,
                                    echo_left, loop_left);
            right[i] = echo_and_loop(right[i], std::max(MIN_PAN_GAIN, std::sin(phi)), feedback[i], release[i], m,
                                     echo_right, loop_right);
        }
        echo_write_index = (echo_write_index + 1) % current_wrap_length;
        loop_index = (loop_index + 1) % loop_length;
    }
}

void qf_Delay::process(juce::AudioBuffer<float>& output, const float* velocity, int start, int count)
{
    count = std::min({count, buffers.get_block_size(), output.getNumSamples() - start});
    if (count <= 0 || start < 0 || output.getNumChannels() < 1)
        return;
    const bool stereo = synth_data.stereo.get_value_as_bool();
    const bool two_outputs = output.getNumChannels() > 1;

    // Amp envelope and velocity: the gained EQ output is the dry signal.
    velocity_smoother.set_window_ms(to_index(synth_data.velocity_glide_time.get_value()), false);
    float* envelope = buffers.write(EngineBuffers::AMP_ENVELOPE, 0);
    amp_env->process(envelope, count);
    float* dry_left = buffers.write(EngineBuffers::FILTER_MIX, 0);
    float* dry_right = stereo ? buffers.write(EngineBuffers::FILTER_MIX, 1) : nullptr;
    const bool stopping_voice = stop.active && stop.scope == StopScope::voice;
    const bool stopping_output = stop.active && stop.scope == StopScope::whole_output;
    for (int i = 0; i < count; ++i)
    {
        float gain = velocity_smoother.add_and_get_mean(velocity[i]) * envelope[i];
        if (stopping_voice)
            gain *= advance_stop_gain();
        dry_left[i] *= gain;
        if (dry_right != nullptr)
            dry_right[i] *= gain;
    }

    float* left = output.getWritePointer(0, start);
    float* right = two_outputs ? output.getWritePointer(1, start) : buffers.write(EngineBuffers::RIGHT_SCRATCH, 0);
    float* wet_right = stereo ? right : nullptr;
    chorus->process(dry_left, dry_right, left, wet_right, count);

    if (const RuntimeInfo* info = synth_data.get_runtime_info())
        set_up_timing(info->bpm);
    process_echo_and_loop(left, wet_right, count);

    const float* room = reverb_data.room_smoothed.get_values();
    const float* dry_wet = reverb_data.dry_wet_smoothed.get_values();
    const float* width = reverb_data.width_smoothed.get_values();
    const float* reverb_pan = reverb_data.pan_smoothed.get_values();
    const float* effect_mix = synth_data.effect_bypass_smoothed.get_values();
    const float* volume = synth_data.volume_smoothed.get_values();
    for (int i = 0; i < count; ++i)
    {
        const float dry = 1.0f - dry_wet[i];
        if (room[i] != reverb_room || dry != reverb_dry || width[i] != reverb_width)
        {
            reverb_room = room[i];
            reverb_dry = dry;
            reverb_width = width[i];
            for (auto& reverb : reverbs)
                reverb->update(reverb_room, reverb_dry, reverb_width);
        }
        const float m = effect_mix[i];
        bool silent = false;
        if (stereo)
        {
            const float reverb_left = reverbs[0]->tick(left[i]);
            const float reverb_right = reverbs[1]->tick(right[i]);
            const float phi = (reverb_pan[i] + 1.0f) * 0.5f * HALF_PI;
            const float sl = std::max(MIN_PAN_GAIN, std::sin(phi));
            const float sr = std::max(MIN_PAN_GAIN, std::cos(phi));
            left[i] = soft::softsum(((1.0f - sl) * left[i] + sl * reverb_left) * m, (1.0f - m) * dry_left[i]);
            right[i] = soft::softsum(((1.0f - sr) * right[i] + sr * reverb_right) * m, (1.0f - m) * dry_right[i]);
            silent = gate_silence(left[i]) & gate_silence(right[i]);
        }
        else
        {
            // The effect mix scales the reverb too, so that a mix of 0 is the dry signal.
            const float reverb_left = reverbs[0]->tick(left[i]);
            left[i] = soft::softsum(m * (left[i] + reverb_left), (1.0f - m) * dry_left[i]);
            silent = gate_silence(left[i]);
        }
        if (!silent)
            silence_counter = 0;
        else if (silence_counter < std::numeric_limits<int>::max())
            ++silence_counter;

        float fade_gain = fade != nullptr ? fade->advance() : 1.0f;
        if (stopping_output)
            fade_gain *= advance_stop_gain();
        const float v = OUTPUT_GAIN * volume[i] * fade_gain;
        left[i] = limit(v * left[i]);
        if (stereo)
            right[i] = limit(v * right[i]);
    }
    // Seam: the output meter receives the left channel here, under the
    // processor's meter lock.

    if (!stereo)
        std::copy(left, left + count, right);
    else if (!two_outputs)
        for (int i = 0; i < count; ++i)
            left[i] = std::clamp(soft::softsum(left[i], right[i]), -1.0f, 1.0f);
    // Seam: with the oscilloscope open, it receives the final output and the
    // amp envelope here.
}

void qf_Delay::clear_record()
{
    clear_pending.store(true, std::memory_order_relaxed);
}

void qf_Delay::begin_stop(StopScope scope)
{
    // A reset while a choke fades takes over the fade from where it stands.
    if (stop.active && (stop.scope == StopScope::whole_output || scope == StopScope::voice))
        return;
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
        stop.gain = stop.countdown == 0 ? 0.0f : stop.gain - stop.step;
    }
    return stop.gain;
}

void qf_Delay::finish_stop()
{
    if (!stop.active)
        return;
    amp_env->reset_idle();
    if (stop.scope == StopScope::whole_output)
    {
        for (auto& reverb : reverbs)
            reverb->clear();
        chorus->clear();
        clear_echo();
        velocity_smoother.reset();
        silence_counter = 0;
    }
    stop = StopFade{};
}

void qf_Delay::clear_echo()
{
    std::fill(echo_left.begin(), echo_left.end(), 0.0f);
    std::fill(echo_right.begin(), echo_right.end(), 0.0f);
}

void qf_Delay::reinitialise()
{
    for (auto& reverb : reverbs)
        reverb->clear();
    chorus->clear();
    amp_env->reset_idle();
    velocity_smoother.reset();
    silence_counter = 0;
}
}  // namespace velkora
