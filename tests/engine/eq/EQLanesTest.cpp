// The EQ's bands as SIMD lanes against the EQ as it ran band after band: the
// same bits for every scene, rate and block split, on the 256-bit, 128-bit and
// scalar lanes alike and switching between the first two at block edges, and
// through the whole bank with stereo on and off.

#include "common/CpuFeatures.h"
#include "common/EngineBuffers.h"
#include "common/RuntimeInfo.h"
#include "eq/EQBank.h"
#include "eq/EQChannelLanes.h"
#include "eq/EQChannelWideLanes.h"

#include "ReferenceEQChannel.h"
#include "StageRigSupport.h"

#include "data/EQData.h"
#include "data/VelkoraSynthData.h"
#include "parameters/RuntimeNotifyer.h"

#include "BitComparison.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace velkora::test
{
namespace
{
constexpr int BANDS = EQChannelControls::BAND_COUNT;
constexpr double TWO_PI = 6.283185307179586;
constexpr auto RATES = KERNEL_RATES;
// Uneven splits, so that state carries across block edges at every phase.
constexpr std::array<int, 7> BLOCK_PATTERN{1, 7, 64, 256, 511, 512, 3};
constexpr int SCENE_SAMPLES = 16384;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// Everything one channel reads, sample by sample.
struct Scene
{
    std::string name;
    std::vector<float> x;
    std::array<std::vector<float>, BANDS> levels;
    std::vector<float> shape, mix, bypass, distortion;
};

// A plucked tone with five partials, peaking above the clip so that the
// ladders' and the output's soft clips take their arctangent branches.
float note(double rate, long n, double hz, float peak)
{
    const double t = static_cast<double>(n) / rate;
    const double envelope = std::min(1.0, t / 0.004) * std::exp(-3.0 * t);
    double sum = 0.0;
    for (int partial = 1; partial <= 5; ++partial)
        sum += std::sin(TWO_PI * hz * partial * t) / partial;
    return static_cast<float>(peak * envelope * sum);
}

Scene blank_scene(std::string name, long samples = SCENE_SAMPLES)
{
    Scene scene;
    scene.name = std::move(name);
    const auto n = static_cast<std::size_t>(samples);
    scene.x.assign(n, 0.0f);
    for (auto& level : scene.levels)
        level.assign(n, 1.0f);
    scene.shape.assign(n, 0.5f);
    scene.mix.assign(n, 1.0f);
    scene.bypass.assign(n, 1.0f);
    scene.distortion.assign(n, 0.0f);
    return scene;
}

std::vector<Scene> scenes(double rate)
{
    std::vector<Scene> all;
    const auto at = [](long n)
    {
        return static_cast<std::size_t>(n);
    };

    // Moving band levels (one band shut for a while), shape ramped, stepped and
    // swept over its range, mix and drive changing on the way.
    Scene played = blank_scene("note");
    for (long n = 0; n < SCENE_SAMPLES; ++n)
    {
        const double t = static_cast<double>(n) / SCENE_SAMPLES;
        played.x[at(n)] = note(rate, n, 110.0, 1.6f);
        for (int b = 0; b < BANDS; ++b)
            played.levels[static_cast<std::size_t>(b)][at(n)] = static_cast<float>(
                0.2 + 0.8 * std::abs(std::sin(TWO_PI * (b + 1) * t)));
        if (t > 0.3 && t < 0.5)
            played.levels[3][at(n)] = 0.0f;
        played.shape[at(n)] = t < 1.0 / 3.0   ? static_cast<float>(3.0 * t)
                              : t < 2.0 / 3.0 ? 0.25f * static_cast<float>(static_cast<int>(12.0 * t) % 5)
                                              : static_cast<float>(0.5 + 0.5 * std::sin(TWO_PI * 7.0 * t));
        played.mix[at(n)] = t < 0.5 ? 1.0f : t < 0.7 ? 0.5f : t < 0.8 ? 0.0f : 0.8f;
        played.distortion[at(n)] = t < 0.6 ? 0.0f : 0.7f;
        played.bypass[at(n)] = t < 0.9 ? 1.0f : 0.0f;
    }
    all.push_back(played);

    // Sound, a gap long enough for the ladders' silence stop and for the
    // biquads' tails to die out (the lanes then rest), sound again; one band
    // silent throughout, another shut half-way, with the others running.
    constexpr long SOUNDING = 3000;
    constexpr double GAP_SECONDS = 0.5;
    const long gap_end = SOUNDING + static_cast<long>(GAP_SECONDS * rate);
    const long gap_samples = gap_end + SOUNDING;
    Scene gap = blank_scene("silence then signal", gap_samples);
    for (long n = 0; n < gap_samples; ++n)
    {
        const bool sounding = n < SOUNDING || n >= gap_end;
        gap.x[at(n)] = sounding ? note(rate, n < SOUNDING ? n : n - gap_end, 330.0, 0.8f) : 0.0f;
        gap.levels[2][at(n)] = 0.0f;
        if (n > gap_samples / 2)
            gap.levels[5][at(n)] = 0.0f;
    }
    all.push_back(gap);

    // Non-finite and huge samples that blow the ladders up, and a stretch of
    // NaN resonance: every lane must recover as its band did.
    Scene poisoned = blank_scene("non-finite input");
    for (long n = 0; n < SCENE_SAMPLES; ++n)
        poisoned.x[at(n)] = note(rate, n, 220.0, 0.9f);
    poisoned.x[1000] = NaN;
    poisoned.x[1500] = INF;
    poisoned.x[1501] = -INF;
    poisoned.x[2500] = 1e30f;
    poisoned.x[3000] = -3e38f;
    for (long n = 4000; n < 4010; ++n)
        poisoned.shape[at(n)] = NaN;
    for (long n = 5000; n < SCENE_SAMPLES; ++n)
        poisoned.distortion[at(n)] = 1.0f;
    all.push_back(poisoned);

    // Full resonance on a loud square near the top of the range.
    Scene hot = blank_scene("full resonance, loud");
    for (long n = 0; n < SCENE_SAMPLES; ++n)
    {
        hot.x[at(n)] = std::sin(TWO_PI * rate / 2.3 * static_cast<double>(n) / rate) > 0.0 ? 3.0f : -3.0f;
        hot.shape[at(n)] = 1.0f;
    }
    all.push_back(hot);
    return all;
}

template <typename Controls> Controls controls_at(const Scene& scene, std::size_t from)
{
    Controls controls;
    for (std::size_t b = 0; b < BANDS; ++b)
        controls.levels[b] = scene.levels[b].data() + from;
    controls.shape = scene.shape.data() + from;
    controls.mix = scene.mix.data() + from;
    controls.bypass = scene.bypass.data() + from;
    controls.distortion = scene.distortion.data() + from;
    return controls;
}

std::array<float, BANDS> upper_edges(double rate)
{
    std::array<float, BANDS> edges{};
    for (std::size_t b = 0; b < BANDS; ++b)
        edges[b] = b + 1 < BANDS ? EQProcessor::LOWER_EDGES_HZ[b + 1] : static_cast<float>(rate) * 0.5f;
    return edges;
}

// How a test runs a channel block by block: a lane set's own process().
template <typename Lanes> struct NarrowPath
{
    using Channel = EQChannelLanes<Lanes>;

    static void process(Channel& channel, float* x, int count, const EQChannelControls& controls, std::size_t)
    {
        channel.process(x, count, controls);
    }
    static void process_pair(Channel& left, float* left_x, Channel& right, float* right_x, int count,
                             const EQChannelControls& controls, std::size_t)
    {
        Channel::process_pair(left, left_x, right, right_x, count, controls);
    }
};

#if VELKORA_SIMD_HAS_AVX2
// The 256-bit lanes on the engine's channel; with switching, they take every
// other block and the channel's own lanes the rest, so that each hands its
// state to the other at every block edge.
template <bool switching> struct WidePath
{
    using Channel = EQChannelWideLanes::Channel;

    static bool wide(std::size_t block) { return !switching || block % 2 == 0; }
    static void process(Channel& channel, float* x, int count, const EQChannelControls& controls, std::size_t block)
    {
        if (wide(block))
            EQChannelWideLanes::process(channel, x, count, controls);
        else
            channel.process(x, count, controls);
    }
    static void process_pair(Channel& left, float* left_x, Channel& right, float* right_x, int count,
                             const EQChannelControls& controls, std::size_t block)
    {
        // Where the processor has them, a pair's blocks also switch between
        // the 512-bit and the 256-bit lanes.
        if (switching)
            simd::allow_avx512_lanes(block % 3 == 0);
        if (wide(block))
            EQChannelWideLanes::process_pair(left, left_x, right, right_x, count, controls);
        else
            Channel::process_pair(left, left_x, right, right_x, count, controls);
    }
};
#endif

template <typename Path> void expect_lanes_match_reference(const char* lanes_name)
{
    for (double rate : RATES)
        for (const Scene& scene : scenes(rate))
        {
            SCOPED_TRACE(std::string(lanes_name) + ", " + scene.name + " at " + std::to_string(rate));
            ReferenceEQChannel reference;
            reference.set_rate(rate);
            auto lanes = std::make_unique<typename Path::Channel>();
            lanes->set_up(rate, upper_edges(rate), EQProcessor::LOWER_EDGES_HZ);

            std::vector<float> expected = scene.x;
            std::vector<float> actual = scene.x;
            std::size_t done = 0;
            for (std::size_t block = 0; done < expected.size(); ++block)
            {
                const int count = std::min(BLOCK_PATTERN[block % BLOCK_PATTERN.size()],
                                           static_cast<int>(expected.size() - done));
                reference.process(expected.data() + done, count, controls_at<ReferenceEQChannel::Inputs>(scene, done));
                Path::process(*lanes, actual.data() + done, count, controls_at<EQChannelControls>(scene, done), block);
                const long at = first_difference(expected.data() + done, actual.data() + done,
                                                 static_cast<std::size_t>(count));
                ASSERT_EQ(at, -1) << "sample " << done + static_cast<std::size_t>(at) << ": "
                                  << expected[done + static_cast<std::size_t>(at)] << " vs "
                                  << actual[done + static_cast<std::size_t>(at)];
                done += static_cast<std::size_t>(count);
            }
            EXPECT_EQ(lanes->get_recoveries(), reference.get_recoveries());
            if (scene.name == "non-finite input")
            {
                EXPECT_GT(reference.get_recoveries(), 0);
            }
        }
}

// How a pair's two channels share a scene's signal.
enum class PairArrangement
{
    // The right one on the left one's signal halved and inverted.
    together,
    // One channel silent for the first third and the other for the first two
    // thirds, so that each rests for a while as the other plays.
    left_first,
    right_first
};

std::array<std::vector<float>, 2> arranged(const std::vector<float>& x, PairArrangement arrangement)
{
    constexpr float RIGHT_GAIN = -0.5f;
    std::array<std::vector<float>, 2> channels{x, x};
    for (float& sample : channels[1])
        sample *= RIGHT_GAIN;
    if (arrangement != PairArrangement::together)
    {
        const std::size_t first = arrangement == PairArrangement::left_first ? 0 : 1;
        std::fill(channels[first].begin(), channels[first].begin() + static_cast<long>(x.size() / 3), 0.0f);
        std::fill(channels[1 - first].begin(), channels[1 - first].begin() + static_cast<long>(2 * x.size() / 3), 0.0f);
    }
    return channels;
}

// Both channels at once: each must give what its own reference gives.
template <typename Path> void expect_pair_matches_reference(const char* lanes_name)
{
    for (double rate : RATES)
        for (const Scene& scene : scenes(rate))
            for (PairArrangement arrangement :
                 {PairArrangement::together, PairArrangement::left_first, PairArrangement::right_first})
            {
                SCOPED_TRACE(std::string(lanes_name) + " pair, " + scene.name + " at " + std::to_string(rate)
                             + ", arrangement " + std::to_string(static_cast<int>(arrangement)));
                std::array<ReferenceEQChannel, 2> reference;
                std::array<std::unique_ptr<typename Path::Channel>, 2> lanes;
                std::array<std::vector<float>, 2> expected = arranged(scene.x, arrangement);
                std::array<std::vector<float>, 2> actual = expected;
                for (std::size_t channel = 0; channel < 2; ++channel)
                {
                    reference[channel].set_rate(rate);
                    lanes[channel] = std::make_unique<typename Path::Channel>();
                    lanes[channel]->set_up(rate, upper_edges(rate), EQProcessor::LOWER_EDGES_HZ);
                }
                std::size_t done = 0;
                for (std::size_t block = 0; done < scene.x.size(); ++block)
                {
                    const int count = std::min(BLOCK_PATTERN[block % BLOCK_PATTERN.size()],
                                               static_cast<int>(scene.x.size() - done));
                    for (std::size_t channel = 0; channel < 2; ++channel)
                        reference[channel].process(expected[channel].data() + done, count,
                                                   controls_at<ReferenceEQChannel::Inputs>(scene, done));
                    Path::process_pair(*lanes[0], actual[0].data() + done, *lanes[1], actual[1].data() + done, count,
                                       controls_at<EQChannelControls>(scene, done), block);
                    for (std::size_t channel = 0; channel < 2; ++channel)
                        ASSERT_EQ(first_difference(expected[channel].data() + done, actual[channel].data() + done,
                                                   static_cast<std::size_t>(count)),
                                  -1)
                            << "channel " << channel << ", block from " << done;
                    done += static_cast<std::size_t>(count);
                }
                for (std::size_t channel = 0; channel < 2; ++channel)
                    EXPECT_EQ(lanes[channel]->get_recoveries(), reference[channel].get_recoveries());
            }
}
}  // namespace

TEST(EQLanes, ScalarLanesGiveTheBandByBandBits)
{
    expect_lanes_match_reference<NarrowPath<simd::ScalarLanes>>("scalar lanes");
}

TEST(EQLanes, ScalarLanePairsGiveTheBandByBandBits)
{
    expect_pair_matches_reference<NarrowPath<simd::ScalarLanes>>("scalar lanes");
}

#if VELKORA_SIMD_HAS_SSE2
TEST(EQLanes, VectorLanesGiveTheBandByBandBits)
{
    expect_lanes_match_reference<NarrowPath<simd::Sse2Lanes>>("SSE2 lanes");
}

TEST(EQLanes, VectorLanePairsGiveTheBandByBandBits)
{
    expect_pair_matches_reference<NarrowPath<simd::Sse2Lanes>>("SSE2 lanes");
}
#endif

#if VELKORA_SIMD_HAS_AVX2
// Turns the 512-bit lanes back on however a test ends.
struct WiderLanesRestored
{
    ~WiderLanesRestored() { simd::allow_avx512_lanes(true); }
};

TEST(EQLanes, WideLanesGiveTheBandByBandBits)
{
    if (!simd::avx2_supported())
        GTEST_SKIP() << "no 256-bit lanes on this processor";
    const WiderLanesRestored restored;
    simd::allow_avx512_lanes(false);
    expect_lanes_match_reference<WidePath<false>>("AVX2 lanes");
    expect_pair_matches_reference<WidePath<false>>("AVX2 lanes");
}

TEST(EQLanes, SixteenLanePairsGiveTheBandByBandBits)
{
    if (!simd::avx512_supported())
        GTEST_SKIP() << "no 512-bit lanes on this processor";
    const WiderLanesRestored restored;
    simd::allow_avx512_lanes(true);
    expect_pair_matches_reference<WidePath<false>>("AVX-512 lanes");
}

TEST(EQLanes, SwitchingBetweenWideAndNarrowLanesAtBlockEdgesKeepsTheBits)
{
    if (!simd::avx2_supported())
        GTEST_SKIP() << "no 256-bit lanes on this processor";
    const WiderLanesRestored restored;
    expect_lanes_match_reference<WidePath<true>>("AVX2 and 128-bit lanes in turn");
    expect_pair_matches_reference<WidePath<true>>("AVX-512, AVX2 and 128-bit lanes in turn");
}
#endif

namespace
{
// Turns the 256-bit lanes back on however a test ends.
struct WideLanesRestored
{
    ~WideLanesRestored() { simd::allow_avx2_lanes(true); }
};

// The bank as the voice runs it: band levels from the envelopes, shape moving
// per block, stereo switched on and off and the rate changed under it; with
// switching, the engine's choice of lanes turned off and on between blocks.
void expect_bank_matches_reference(bool switching)
{
    const WideLanesRestored restored;
    constexpr int block = 128;
    constexpr int blocks = 96;
    RuntimeNotifyer notifyer;
    RuntimeInfo runtime_info;
    EngineBuffers buffers;
    auto synth_data = std::make_unique<VelkoraSynthData>(
        MASTER_DATA_ID,
        SynthDataServices{.runtime_notifyer = &notifyer, .runtime_info = &runtime_info, .engine_buffers = &buffers});
    auto bank = std::make_unique<EQBank>(&notifyer, *synth_data, synth_data->get_eq(), buffers,
                                         synth_data->get_sine_table().data(), synth_data->get_cosine_table().data(),
                                         synth_data->get_exp_table().data());
    notifyer.set_block_size(block);
    buffers.set_block_size(block);
    EQData& eq = synth_data->get_eq();
    for (int b = 0; b < BANDS; ++b)
        eq.velocity[b].set_value(0.3f + 0.1f * static_cast<float>(b));
    eq.hold[2].set_value(0.0f);
    eq.hold[5].set_value(0.0f);
    synth_data->distortion.set_value(0.4f);

    for (double rate : {44100.0, 8000.0, 192000.0})
    {
        SCOPED_TRACE(rate);
        notifyer.set_sample_rate(rate);
        std::array<ReferenceEQChannel, 2> reference;
        for (auto& channel : reference)
            channel.set_rate(rate);
        bank->trigger();
        long position = 0;
        for (int n = 0; n < blocks; ++n)
        {
            if (switching)
                simd::allow_avx2_lanes(n % 3 != 1);
            const bool stereo = n < 30 || n >= 60;
            synth_data->stereo.set_value(stereo ? 1.0f : 0.0f);
            synth_data->shape.set_value(static_cast<float>(n % 12) / 11.0f);
            if (n == 50)
                bank->release();
            fill_channels(buffers, EngineBuffers::FILTER_MIX, 2, position, block,
                          [rate](int channel, long i)
                          {
                              return note(rate, i, channel == 0 ? 110.0 : 165.0, 1.2f);
                          });
            smooth_to_plain_values(*synth_data, block);
            std::array<std::vector<float>, 2> expected;
            for (int channel = 0; channel < 2; ++channel)
            {
                const float* in = buffers.read(EngineBuffers::FILTER_MIX, channel);
                expected[static_cast<std::size_t>(channel)].assign(in, in + block);
            }
            bank->process(block);

            ReferenceEQChannel::Inputs inputs;
            for (int b = 0; b < BANDS; ++b)
                inputs.levels[static_cast<std::size_t>(b)] = buffers.read(EngineBuffers::EQ_BAND_LEVELS, b);
            inputs.shape = synth_data->shape_smoothed.get_values();
            inputs.mix = eq.mix_smoothed.get_values();
            inputs.bypass = synth_data->effect_bypass_smoothed.get_values();
            inputs.distortion = synth_data->distortion_smoothed.get_values();
            for (int channel = 0; channel < (stereo ? 2 : 1); ++channel)
                reference[static_cast<std::size_t>(channel)].process(expected[static_cast<std::size_t>(channel)].data(),
                                                                     block, inputs);
            for (int channel = 0; channel < 2; ++channel)
                ASSERT_EQ(first_difference(expected[static_cast<std::size_t>(channel)].data(),
                                           buffers.read(EngineBuffers::FILTER_MIX, channel),
                                           static_cast<std::size_t>(block)),
                          -1)
                    << "block " << n << ", channel " << channel;
            position += block;
        }
    }
}
}  // namespace

TEST(EQLanes, TheBankGivesTheBandByBandBits)
{
    expect_bank_matches_reference(false);
}

TEST(EQLanes, TheBankKeepsTheBitsWhenItsLanesChangeBetweenBlocks)
{
    if (!simd::avx2_supported())
        GTEST_SKIP() << "no 256-bit lanes on this processor";
    expect_bank_matches_reference(true);
}
}  // namespace velkora::test
