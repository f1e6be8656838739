// The reverb in spans, the chorus with its taps planned ahead and the output
// stage around them give the bits of the one-sample-at-a-time code they
// replaced (the frozen copies beside this file), for signals with silence
// and non-finite samples, every control moving per sample, stereo and mono,
// at the rates from 8 to 192 kHz and in blocks from one sample to the largest.

#include "ReferenceChorus.h"
#include "ReferenceOutputStage.h"
#include "ReferenceReverb.h"

#include "effects/qf_Chorus.h"
#include "effects/qf_Delay.h"
#include "effects/qf_Reverb.h"

#include "StageRigSupport.h"

#include "common/CpuFeatures.h"
#include "common/EngineBuffers.h"
#include "common/OutputFade.h"
#include "common/RuntimeInfo.h"
#include "common/SimdLanes.h"
#include "modulators/ENV.h"

#include "data/CHRData.h"
#include "data/ENVData.h"
#include "data/VERBData.h"
#include "data/VelkoraSynthData.h"
#include "parameters/RuntimeNotifyer.h"

#include "BitComparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

namespace velkora::test
{
namespace
{
constexpr auto RATES = KERNEL_RATES;
// The largest block the engine's buffers take; the others cut spans at odd places.
constexpr int LARGEST_BLOCK = 8192;
constexpr std::array<int, 6> BLOCK_SIZES{1, 7, 480, LARGEST_BLOCK, 129, 64};
constexpr double TWO_PI = 6.283185307179586;

// Noise at a slowly changing level, with silent stretches and, now and then,
// a NaN, an infinity, a huge value or negative zeros; the sound goes on after each.
float signal(long n)
{
    constexpr long cycle = 20000;
    const long phase = n % cycle;
    if (phase >= 12000 && phase < 15000)
        return 0.0f;
    if (phase == 1234)
        return std::numeric_limits<float>::quiet_NaN();
    if (phase == 2345)
        return std::numeric_limits<float>::infinity();
    if (phase == 3456)
        return -std::numeric_limits<float>::infinity();
    // Neighbours so large that a tap between them overflows.
    if (phase == 2600)
        return 3e38f;
    if (phase == 2601)
        return -3e38f;
    if (phase >= 2700 && phase < 2710)
        return -0.0f;
    auto state = static_cast<std::uint32_t>(n) * 2654435761u + 12345u;
    state ^= state >> 13;
    state *= 0x5bd1e995u;
    state ^= state >> 15;
    const float noise = static_cast<float>(state & 0xffffu) / 32768.0f - 1.0f;
    return noise * static_cast<float>(0.6 + 0.4 * std::sin(TWO_PI * static_cast<double>(n) / 7000.0));
}

// A control sweeping between low and high per sample, held on alternate stretches.
float moving(long n, float low, float high, double period)
{
    constexpr long stretch = 3000;
    const long at = (n / stretch) % 2 == 0 ? n : (n / stretch) * stretch;
    const double s = 0.5 + 0.5 * std::sin(TWO_PI * static_cast<double>(at) / period);
    return low + (high - low) * static_cast<float>(s);
}

// Turns the 256-bit lanes back on however a test ends.
struct WideLanesRestored
{
    ~WideLanesRestored() { simd::allow_avx2_lanes(true); }
};

// The same for the 512-bit lanes.
struct WidestLanesRestored
{
    ~WidestLanesRestored() { simd::allow_avx512_lanes(true); }
};

bool same_bits(const std::vector<float>& a, const std::vector<float>& b)
{
    return first_difference(a, b) < 0;
}

template <typename Lanes> void expect_reverb_matches_reference(const char* lanes_name)
{
    for (double rate : RATES)
        for (int side : {0, 1})
        {
            RuntimeNotifyer notifyer;
            notifyer.set_sample_rate(rate);
            ReferenceReverb reference(&notifyer, side);
            qf_Reverb reverb(&notifyer, side);
            const long total = 60000;
            std::vector<float> expected;
            std::vector<float> actual;
            std::vector<float> in(LARGEST_BLOCK);
            std::vector<float> out(LARGEST_BLOCK);
            std::vector<float> feedback(LARGEST_BLOCK);
            std::vector<float> wet1(LARGEST_BLOCK);
            std::vector<float> wet2(LARGEST_BLOCK);
            std::vector<float> dry(LARGEST_BLOCK);
            long n = 0;
            for (std::size_t block = 0; n < total; ++block)
            {
                const int count = static_cast<int>(std::min<long>(BLOCK_SIZES[block % BLOCK_SIZES.size()], total - n));
                for (int i = 0; i < count; ++i)
                {
                    const long at = n + i;
                    // The last stretch rings out on silence.
                    in[static_cast<std::size_t>(i)] = at < total - 20000 ? signal(at) : 0.0f;
                    const float room = moving(at, 0.0f, 1.0f, 5000.0);
                    const float dry_share = moving(at, 0.0f, 1.0f, 3100.0);
                    const float width = moving(at, 0.0f, 1.0f, 4300.0);
                    reference.update(room, dry_share, width);
                    expected.push_back(reference.tick(in[static_cast<std::size_t>(i)]));
                    const qf_Reverb::Coefficients c = qf_Reverb::coefficients_for(room, dry_share, width);
                    feedback[static_cast<std::size_t>(i)] = c.feedback;
                    wet1[static_cast<std::size_t>(i)] = c.wet1;
                    wet2[static_cast<std::size_t>(i)] = c.wet2;
                    dry[static_cast<std::size_t>(i)] = c.dry;
                }
                reverb.process<Lanes>(in.data(), out.data(), count,
                                      {feedback.data(), wet1.data(), wet2.data(), dry.data()});
                actual.insert(actual.end(), out.begin(), out.begin() + count);
                n += count;
            }
            ASSERT_TRUE(same_bits(expected, actual))
                << lanes_name << " at " << rate << " Hz, side " << side << ": first difference at sample "
                << first_difference(expected, actual);
        }
}
}  // namespace

TEST(EffectSpans, ReverbSpansGiveTheBitsOfOneSampleAtATime)
{
    expect_reverb_matches_reference<simd::ScalarLanes>("scalar");
#if VELKORA_SIMD_HAS_SSE2
    const WideLanesRestored restored;
    simd::allow_avx2_lanes(false);
    expect_reverb_matches_reference<simd::Sse2Lanes>("SSE2");
    if (simd::avx2_supported())
    {
        simd::allow_avx2_lanes(true);
        expect_reverb_matches_reference<simd::Sse2Lanes>("AVX2");
    }
#endif
}

// The chorus on the master data's chorus settings, modulation and pan
// written per sample, the reference and the planned chorus side by side:
// on the given lanes alone, on the 256-bit lanes where the processor has them,
// and on both by turns, so that each path continues from the other's state.
namespace
{
enum class ChorusPaths
{
    given,
    wide,
    by_turns,
};

template <typename Lanes> void expect_chorus_matches_reference(const char* lanes_name, ChorusPaths paths)
{
    const char* paths_name = paths == ChorusPaths::given  ? ""
                             : paths == ChorusPaths::wide ? " (256-bit)"
                                                          : " and 256-bit";
    const WideLanesRestored restored;
    for (double rate : RATES)
        for (bool always_stereo : {true, false})
        {
            RuntimeNotifyer notifyer;
            RuntimeInfo runtime_info;
            EngineBuffers buffers;
            notifyer.set_block_size(LARGEST_BLOCK);
            buffers.set_block_size(LARGEST_BLOCK);
            notifyer.set_sample_rate(rate);
            VelkoraSynthData synth_data(MASTER_DATA_ID, SynthDataServices{.runtime_notifyer = &notifyer,
                                                                          .runtime_info = &runtime_info,
                                                                          .engine_buffers = &buffers});
            CHRData& chr = synth_data.get_chr();
            ASSERT_GE(chr.modulation_smoothed.get_buffer_size(), LARGEST_BLOCK);
            const float* sine = synth_data.get_sine_table().data();
            ReferenceChorus reference(&notifyer, chr, sine);
            qf_Chorus chorus(&notifyer, chr, sine);

            const long total = 50000;
            std::vector<float> expected_left;
            std::vector<float> expected_right;
            std::vector<float> actual_left;
            std::vector<float> actual_right;
            std::vector<float> in_left(LARGEST_BLOCK);
            std::vector<float> in_right(LARGEST_BLOCK);
            std::vector<float> out_left(LARGEST_BLOCK);
            std::vector<float> out_right(LARGEST_BLOCK);
            long n = 0;
            for (std::size_t block = 0; n < total; ++block)
            {
                const int count = static_cast<int>(std::min<long>(BLOCK_SIZES[block % BLOCK_SIZES.size()], total - n));
                // Every block size on each path.
                simd::allow_avx2_lanes(paths == ChorusPaths::wide || (paths == ChorusPaths::by_turns && block % 4 < 2));
                // Mono now and then: the right line then stands still.
                const bool stereo = always_stereo || (n / 9000) % 2 == 1;
                float* modulation = chr.modulation_smoothed.get_values();
                float* pan = chr.pan_smoothed.get_values();
                for (int i = 0; i < count; ++i)
                {
                    const long at = n + i;
                    const auto index = static_cast<std::size_t>(i);
                    in_left[index] = signal(at);
                    in_right[index] = signal(at + 777);
                    // Past the usual range too (taps beyond a turn, ahead of the write;
                    // panned hard to either side, so that one side's line takes no
                    // feedback and stays finite), switched off over the odd samples
                    // and the silence, then on and off by turns past many a wrap.
                    const long phase = at % 20000;
                    const bool off = (phase >= 2000 && phase < 4000) || (phase >= 11000 && phase < 16000)
                                     || (phase >= 16000 && phase % 300 < 150);
                    modulation[index] = phase < 2000 ? moving(at, -2.0f, 14.0f, 900.0)
                                        : off        ? 0.0f
                                                     : moving(at, 0.0f, 1.0f, 2900.0);
                    pan[index] = phase < 2000 ? ((at / 500) % 2 == 0 ? -1.0f : 1.0f) : moving(at, -1.0f, 1.0f, 3700.0);
                }
                float* right_out = stereo ? out_right.data() : nullptr;
                reference.process(in_left.data(), stereo ? in_right.data() : nullptr, out_left.data(), right_out,
                                  count);
                expected_left.insert(expected_left.end(), out_left.begin(), out_left.begin() + count);
                expected_right.insert(expected_right.end(), out_right.begin(), out_right.begin() + count);
                chorus.process<Lanes>(in_left.data(), stereo ? in_right.data() : nullptr, out_left.data(), right_out,
                                      count);
                actual_left.insert(actual_left.end(), out_left.begin(), out_left.begin() + count);
                actual_right.insert(actual_right.end(), out_right.begin(), out_right.begin() + count);
                n += count;
            }
            ASSERT_TRUE(same_bits(expected_left, actual_left))
                << lanes_name << paths_name << " at " << rate << " Hz, stereo " << always_stereo
                << ": left differs first at " << first_difference(expected_left, actual_left);
            ASSERT_TRUE(same_bits(expected_right, actual_right))
                << lanes_name << paths_name << " at " << rate << " Hz, stereo " << always_stereo
                << ": right differs first at " << first_difference(expected_right, actual_right);
        }
}
}  // namespace

TEST(EffectSpans, ChorusWithPlannedTapsGivesTheBitsOfTheSweptTaps)
{
    expect_chorus_matches_reference<simd::ScalarLanes>("scalar", ChorusPaths::given);
#if VELKORA_SIMD_HAS_SSE2
    expect_chorus_matches_reference<simd::Sse2Lanes>("SSE2", ChorusPaths::given);
#endif
    if (!simd::avx2_supported())
        GTEST_SKIP() << "no 256-bit lanes on this processor";
    expect_chorus_matches_reference<simd::DefaultLanes>("default", ChorusPaths::wide);
    expect_chorus_matches_reference<simd::ScalarLanes>("scalar", ChorusPaths::by_turns);
#if VELKORA_SIMD_HAS_SSE2
    expect_chorus_matches_reference<simd::Sse2Lanes>("SSE2", ChorusPaths::by_turns);
#endif
}

namespace
{
// One output stage on its own master data, buffers and fade, with a held amp
// envelope at full sustain, the echo and looper recording for a while; stop fades now and then.
template <typename Stage, typename Lanes = simd::DefaultLanes> struct StageUnderTest
{
    StageUnderTest(double rate, bool stereo)
    {
        synth_data = std::make_unique<VelkoraSynthData>(MASTER_DATA_ID, SynthDataServices{.runtime_notifyer = &notifyer,
                                                                                          .runtime_info = &runtime_info,
                                                                                          .engine_buffers = &buffers});
        stage = std::make_unique<Stage>(&notifyer, *synth_data, buffers, &fade, synth_data->get_verb(),
                                        synth_data->get_chr(), synth_data->get_sine_table().data(),
                                        synth_data->get_cosine_table().data(), synth_data->get_exp_table().data());
        notifyer.set_block_size(LARGEST_BLOCK);
        buffers.set_block_size(LARGEST_BLOCK);
        notifyer.set_sample_rate(rate);
        fade.prepare(rate);
        fade.value = fade.target = 1.0f;
        fade.countdown = 0;
        synth_data->stereo.set_value(stereo ? 1.0f : 0.0f);
        synth_data->delay.set_value(0.6f);
        synth_data->record.set_value(1.0f);
        ENVData& amp = synth_data->get_amp_env();
        amp.attack.set_value(0.0f);
        amp.sustain.set_value(1.0f);
        // As the voice starts a note.
        stage->reset_silence_counter();
        stage->get_amp_env().trigger();
    }

    // Processes count samples from position n, every moving control written per sample.
    void run(long n, int count)
    {
        // Tempo and note length change now and then, so that the echo glides.
        constexpr long tempo_stretch = 15000;
        constexpr std::array<double, 4> tempos{120.0, 93.0, 151.0, 120.0};
        // The shortest note length puts the echo less than a span behind its writes.
        constexpr std::array<float, 4> reflexions{11.0f, 0.0f, 3.0f, 14.0f};
        const auto stretch = static_cast<std::size_t>(n / tempo_stretch) % tempos.size();
        runtime_info.bpm = tempos[stretch];
        synth_data->delay_reflexion.set_value(reflexions[stretch]);
        // Recording fades out once, so that the echo also runs settled, unrecorded spans.
        constexpr long recording_ends = 15000;
        synth_data->record.set_value(n < recording_ends ? 1.0f : 0.0f);
        fill_channels(buffers, EngineBuffers::FILTER_MIX, 2, n, count,
                      [](int channel, long at)
                      {
                          return signal(at + channel * 777);
                      });
        smooth_to_plain_values(*synth_data, count);
        VERBData& verb = synth_data->get_verb();
        CHRData& chr = synth_data->get_chr();
        const std::array<std::pair<float*, std::array<float, 3>>, 10> controls{{
            {verb.room_smoothed.get_values(), {0.0f, 1.0f, 5000.0f}},
            {verb.dry_wet_smoothed.get_values(), {0.0f, 1.0f, 3100.0f}},
            {verb.width_smoothed.get_values(), {0.0f, 1.0f, 4300.0f}},
            {verb.pan_smoothed.get_values(), {-1.0f, 1.0f, 2300.0f}},
            {synth_data->effect_bypass_smoothed.get_values(), {0.0f, 1.0f, 6100.0f}},
            {synth_data->volume_smoothed.get_values(), {0.2f, 1.0f, 3900.0f}},
            {synth_data->delay_smoothed.get_values(), {0.0f, 0.9f, 5300.0f}},
            {synth_data->delay_pan_smoothed.get_values(), {-1.0f, 1.0f, 4700.0f}},
            {chr.modulation_smoothed.get_values(), {0.0f, 1.0f, 2900.0f}},
            {chr.pan_smoothed.get_values(), {-1.0f, 1.0f, 3700.0f}},
        }};
        for (const auto& [values, range] : controls)
            for (int i = 0; i < count; ++i)
                values[i] = moving(n + i, range[0], range[1], static_cast<double>(range[2]));
        output.clear();
        if constexpr (std::is_same_v<Stage, qf_Delay>)
            stage->template process<Lanes>(output, velocity.data(), 0, count);
        else
            stage->process(output, velocity.data(), 0, count);
        left.insert(left.end(), output.getReadPointer(0), output.getReadPointer(0) + count);
        right.insert(right.end(), output.getReadPointer(1), output.getReadPointer(1) + count);
        silence_counts.push_back(stage->get_silence_counter());
    }

    // A choke and a host's reset, each faded out over a short and a long block,
    // ended and followed by a new note; before the given blocks.
    void stop(std::size_t block)
    {
        using Scope = typename Stage::StopScope;
        constexpr std::array<std::pair<std::size_t, int>, 4> events{{{14, 0}, {16, 1}, {20, 2}, {22, 1}}};
        if (next_event < events.size() && block == events[next_event].first)
        {
            const int event = events[next_event++].second;
            if (event == 1)
            {
                stage->finish_stop();
                stage->get_amp_env().trigger();
            }
            else
                stage->begin_stop(event == 0 ? Scope::voice : Scope::whole_output);
        }
    }

    RuntimeNotifyer notifyer;
    RuntimeInfo runtime_info;
    EngineBuffers buffers;
    OutputFade fade;
    std::size_t next_event = 0;
    std::unique_ptr<VelkoraSynthData> synth_data;
    std::unique_ptr<Stage> stage;
    juce::AudioBuffer<float> output{2, LARGEST_BLOCK};
    std::vector<float> velocity = std::vector<float>(LARGEST_BLOCK, 1.0f);
    std::vector<float> left;
    std::vector<float> right;
    std::vector<int> silence_counts;
};
}  // namespace

namespace
{
template <typename Lanes> void expect_output_stage_matches_reference(const char* lanes_name)
{
    for (double rate : RATES)
        for (bool stereo : {true, false})
        {
            SCOPED_TRACE(lanes_name);
            StageUnderTest<ReferenceOutputStage> reference(rate, stereo);
            StageUnderTest<qf_Delay, Lanes> stage(rate, stereo);
            const long total = 60000;
            long n = 0;
            for (std::size_t block = 0; n < total; ++block)
            {
                const int count = static_cast<int>(std::min<long>(BLOCK_SIZES[block % BLOCK_SIZES.size()], total - n));
                reference.stop(block);
                stage.stop(block);
                reference.run(n, count);
                stage.run(n, count);
                n += count;
            }
            ASSERT_TRUE(same_bits(reference.left, stage.left))
                << rate << " Hz, stereo " << stereo << ": left differs first at "
                << first_difference(reference.left, stage.left);
            ASSERT_TRUE(same_bits(reference.right, stage.right))
                << rate << " Hz, stereo " << stereo << ": right differs first at "
                << first_difference(reference.right, stage.right);
            EXPECT_EQ(reference.silence_counts, stage.silence_counts) << rate << " Hz, stereo " << stereo;
        }
}
}  // namespace

TEST(EffectSpans, OutputStageGivesTheBitsOfTheSampleBySampleStage)
{
    expect_output_stage_matches_reference<simd::ScalarLanes>("scalar");
#if VELKORA_SIMD_HAS_SSE2
    // Where the processor has them, 512-bit lanes take the whole groups of sixteen.
    expect_output_stage_matches_reference<simd::Sse2Lanes>("vector lanes");
    const WidestLanesRestored restored;
    simd::allow_avx512_lanes(false);
    expect_output_stage_matches_reference<simd::Sse2Lanes>("SSE2 lanes alone");
#endif
}
}  // namespace velkora::test
