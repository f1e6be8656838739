// A stage's lanes with their ladders side by side against the lanes as they
// ran pair after pair: the same bits for every scene, type, rate and block
// split, on the vector lanes and on the scalar lanes alike, for the three
// lanes of the first stages and the one of the last.

#include "filters/LadderLanes.h"
#include "filters/FilterPair.h"

#include "ReferenceFilterPair.h"

#include "parameters/RuntimeNotifyer.h"

#include "BitComparison.h"

#include <gtest/gtest.h>

#include <algorithm>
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
constexpr int LANES = StageLaneSignals::MAX_LANES;
constexpr double TWO_PI = 6.283185307179586;
constexpr auto RATES = KERNEL_RATES;
// Uneven splits, so that state carries across block edges at every phase.
constexpr std::array<int, 7> BLOCK_PATTERN{1, 7, 64, 256, 511, 512, 3};
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// Everything the lanes of one stage read, sample by sample; the type is read
// at each block's first sample, as the stage does.
struct Scene
{
    std::string name;
    std::array<std::vector<float>, LANES> inputs;
    std::vector<float> cutoff, resonance, distortion;
    std::vector<int> type;
};

// A plucked tone with five partials; a peak above one drives the soft clips
// into their arctangent knees.
float note(double rate, long n, double hz, float peak)
{
    const double t = static_cast<double>(n) / rate;
    const double envelope = std::min(1.0, t / 0.004) * std::exp(-3.0 * t);
    double sum = 0.0;
    for (int partial = 1; partial <= 5; ++partial)
        sum += std::sin(TWO_PI * hz * partial * t) / partial;
    return static_cast<float>(peak * envelope * sum);
}

// A second of three notes on the three lanes at a fixed corner.
Scene note_scene(std::string name, double rate, int type)
{
    Scene scene;
    scene.name = std::move(name);
    const auto samples = static_cast<std::size_t>(rate);
    constexpr std::array<double, LANES> HZ{110.0, 330.0, 55.0};
    constexpr std::array<float, LANES> PEAK{0.8f, 0.6f, 2.5f};
    for (int lane = 0; lane < LANES; ++lane)
    {
        auto& in = scene.inputs[static_cast<std::size_t>(lane)];
        in.resize(samples);
        for (std::size_t n = 0; n < samples; ++n)
            in[n] = note(rate, static_cast<long>(n), HZ[static_cast<std::size_t>(lane)],
                         PEAK[static_cast<std::size_t>(lane)]);
    }
    scene.cutoff.assign(samples, 0.45f);
    scene.resonance.assign(samples, 0.6f);
    scene.distortion.assign(samples, 0.0f);
    scene.type.assign(samples, type);
    return scene;
}

std::vector<Scene> scenes(double rate, int type)
{
    std::vector<Scene> all;
    const auto at = [rate](double seconds)
    {
        return static_cast<std::size_t>(seconds * rate);
    };
    all.push_back(note_scene("note", rate, type));

    {
        // Lane 2 stays silent; the others start late and pause long enough to stop.
        Scene scene = note_scene("silence then note", rate, type);
        for (std::size_t n = 0; n < scene.cutoff.size(); ++n)
        {
            const bool quiet = n < at(0.1) || (n >= at(0.5) && n < at(0.6));
            if (quiet)
                scene.inputs[0][n] = scene.inputs[1][n] = 0.0f;
            scene.inputs[2][n] = 0.0f;
        }
        all.push_back(std::move(scene));
    }
    {
        // Bad samples and a huge one that overflows a ladder; the sound goes on after each.
        Scene scene = note_scene("non-finite", rate, type);
        scene.inputs[0][at(0.1)] = NaN;
        scene.inputs[1][at(0.15)] = INF;
        scene.inputs[2][at(0.2)] = -INF;
        scene.inputs[0][at(0.25)] = 1e30f;
        scene.inputs[1][at(0.3)] = std::numeric_limits<float>::max();
        scene.inputs[2][at(0.35)] = -1e25f;
        for (std::size_t n = at(0.4); n < at(0.4) + 5; ++n)
            scene.cutoff[n] = NaN;
        scene.resonance[at(0.45)] = NaN;
        scene.cutoff[at(0.5)] = INF;
        all.push_back(std::move(scene));
    }
    {
        // Corner and resonance moving every sample, to the top of both, and
        // distortion off, then modulated, then full.
        Scene scene = note_scene("swept", rate, type);
        for (std::size_t n = 0; n < scene.cutoff.size(); ++n)
        {
            const double t = static_cast<double>(n) / rate;
            scene.cutoff[n] = static_cast<float>(0.5 + 0.5 * std::sin(TWO_PI * 3.0 * t));
            scene.resonance[n] = static_cast<float>(0.5 + 0.5 * std::sin(TWO_PI * 1.7 * t));
            if (n >= at(0.4))
                scene.distortion[n] = n < at(0.7) ? static_cast<float>(0.5 + 0.5 * std::sin(TWO_PI * 5.0 * t)) : 1.0f;
        }
        all.push_back(std::move(scene));
    }
    {
        // Type changes, one within another's crossfade, through pass-through and back.
        Scene scene = note_scene("type changes", rate, type);
        struct Change
        {
            double seconds;
            int type;
        };
        constexpr std::array<Change, 6> CHANGES{Change{0.1, FilterPair::HIGH_PASS},  Change{0.2, FilterPair::BAND_PASS},
                                                Change{0.5, FilterPair::PASS},       Change{0.55, FilterPair::LOW_PASS},
                                                Change{0.85, FilterPair::HIGH_PASS}, Change{0.9, FilterPair::NONE}};
        for (const Change& change : CHANGES)
            std::fill(scene.type.begin() + static_cast<long>(at(change.seconds)), scene.type.end(), change.type);
        for (std::size_t n = 0; n < scene.cutoff.size(); ++n)
            scene.cutoff[n] = static_cast<float>(0.4 + 0.3 * std::sin(TWO_PI * 2.0 * static_cast<double>(n) / rate));
        all.push_back(std::move(scene));
    }
    return all;
}

struct Rendered
{
    std::array<std::vector<float>, LANES> lanes;
    int side_by_side_blocks = 0;
    int recoveries = 0;
};

// Calls run(type, offset, count) over the scene's blocks.
template <typename Run> void for_blocks(const Scene& scene, Run run)
{
    const auto samples = static_cast<int>(scene.cutoff.size());
    std::size_t next = 0;
    for (int done = 0; done < samples;)
    {
        const int count = std::min(BLOCK_PATTERN[next], samples - done);
        next = (next + 1) % BLOCK_PATTERN.size();
        run(scene.type[static_cast<std::size_t>(done)], done, count);
        done += count;
    }
}

Rendered render_reference(const Scene& scene, double rate, int lanes)
{
    RuntimeNotifyer notifyer;
    std::array<std::unique_ptr<ReferenceFilterPair>, LANES> pairs;
    for (auto& pair : pairs)
        pair = std::make_unique<ReferenceFilterPair>(&notifyer);
    notifyer.set_sample_rate(rate);
    Rendered out;
    for (auto& lane : out.lanes)
        lane.assign(scene.cutoff.size(), 0.0f);
    for_blocks(scene,
               [&](int type, int offset, int count)
               {
                   for (int lane = 0; lane < lanes; ++lane)
                   {
                       const auto l = static_cast<std::size_t>(lane);
                       pairs[l]->run_lane(type, scene.inputs[l].data() + offset, out.lanes[l].data() + offset,
                                          scene.cutoff.data() + offset, scene.resonance.data() + offset,
                                          scene.distortion.data() + offset, count);
                   }
               });
    for (int lane = 0; lane < lanes; ++lane)
        out.recoveries += pairs[static_cast<std::size_t>(lane)]->get_recoveries();
    return out;
}

template <typename Lanes> Rendered render_lanes(const Scene& scene, double rate, int lanes)
{
    RuntimeNotifyer notifyer;
    std::array<std::unique_ptr<FilterPair>, LANES> owned;
    std::array<FilterPair*, LANES> pairs{};
    for (std::size_t l = 0; l < owned.size(); ++l)
    {
        owned[l] = std::make_unique<FilterPair>(&notifyer);
        pairs[l] = owned[l].get();
    }
    notifyer.set_sample_rate(rate);
    Rendered out;
    for (auto& lane : out.lanes)
        lane.assign(scene.cutoff.size(), 0.0f);
    for_blocks(scene,
               [&](int type, int offset, int count)
               {
                   StageLaneSignals signals;
                   for (std::size_t l = 0; l < LANES; ++l)
                   {
                       signals.inputs[l] = scene.inputs[l].data() + offset;
                       signals.outputs[l] = out.lanes[l].data() + offset;
                   }
                   signals.cutoff = scene.cutoff.data() + offset;
                   signals.resonance = scene.resonance.data() + offset;
                   signals.distortion = scene.distortion.data() + offset;
                   for (int lane = 0; lane < lanes; ++lane)
                       pairs[static_cast<std::size_t>(lane)]->set_type(type);
                   if (LadderLanes<Lanes>::runs_side_by_side(pairs, lanes, type))
                       ++out.side_by_side_blocks;
                   LadderLanes<Lanes>::run(pairs, lanes, type, signals, count);
               });
    for (int lane = 0; lane < lanes; ++lane)
        out.recoveries += pairs[static_cast<std::size_t>(lane)]->get_recoveries();
    return out;
}

template <typename Lanes> void expect_same_bits(const char* path)
{
    for (const double rate : RATES)
        for (const int type : {FilterPair::LOW_PASS, FilterPair::BAND_PASS, FilterPair::HIGH_PASS})
            for (const Scene& scene : scenes(rate, type))
                for (const int lanes : {LANES, 1})
                {
                    const Rendered expected = render_reference(scene, rate, lanes);
                    const Rendered actual = render_lanes<Lanes>(scene, rate, lanes);
                    const std::string where = std::string(path) + ", " + scene.name + ", type " + std::to_string(type)
                                              + ", " + std::to_string(lanes) + " lanes at "
                                              + std::to_string(static_cast<int>(rate)) + " Hz";
                    // Otherwise the comparison would only replay the pairs against their old selves.
                    EXPECT_GT(actual.side_by_side_blocks, 0) << where;
                    EXPECT_EQ(actual.recoveries, expected.recoveries) << where;
                    for (int lane = 0; lane < lanes; ++lane)
                    {
                        const auto l = static_cast<std::size_t>(lane);
                        const long n = first_difference(expected.lanes[l], actual.lanes[l]);
                        EXPECT_EQ(n, -1) << where << ", lane " << lane << ": " << expected.lanes[l][std::max(0L, n)]
                                         << " vs " << actual.lanes[l][std::max(0L, n)];
                    }
                }
}
}  // namespace

TEST(LadderLanes, ScalarLanesGiveTheBitsOfThePairsRunOneAfterAnother)
{
    expect_same_bits<simd::ScalarLanes>("scalar lanes");
}

#if VELKORA_SIMD_HAS_SSE2
TEST(LadderLanes, VectorLanesGiveTheBitsOfThePairsRunOneAfterAnother)
{
    expect_same_bits<simd::Sse2Lanes>("SSE2 lanes");
}
#endif

// The scenes must reach what they claim to cover: overflowing ladders recover
// and sound on, and a silent lane stays silent.
TEST(LadderLanes, ScenesReachRecoveryAndSilenceStops)
{
    constexpr double RATE = 48000.0;
    const std::vector<Scene> all = scenes(RATE, FilterPair::LOW_PASS);
    const Rendered bad = render_lanes<simd::DefaultLanes>(all[2], RATE, LANES);
    EXPECT_GE(bad.recoveries, 2);
    const auto after = static_cast<std::size_t>(0.31 * RATE);
    float peak = 0.0f;
    for (std::size_t n = after; n < after + 4800; ++n)
    {
        ASSERT_TRUE(std::isfinite(bad.lanes[1][n])) << n;
        peak = std::max(peak, std::abs(bad.lanes[1][n]));
    }
    EXPECT_GT(peak, 0.01f);

    const Rendered quiet = render_lanes<simd::DefaultLanes>(all[1], RATE, LANES);
    EXPECT_TRUE(std::all_of(quiet.lanes[2].begin(), quiet.lanes[2].end(),
                            [](float x)
                            {
                                return x == 0.0f;
                            }));
}
}  // namespace velkora::test
