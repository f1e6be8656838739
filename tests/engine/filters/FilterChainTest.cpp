// The three stages in one chain against the same stages run one after another
// (FilterProcessor::process, itself proven against the frozen per-stage code):
// every buffer the stages write, bit for bit, block after block, so that a
// difference in the state after a block shows in the blocks that follow. Each
// scene runs at every rate on the scalar and the vector lanes, in uneven
// blocks down to a single sample, and on the 256-bit lanes where the machine
// has them, alone and switched on and off at block edges.

#include "filters/FilterChain.h"
#include "filters/FilterPair.h"
#include "filters/FilterProcessor.h"
#include "common/CpuFeatures.h"
#include "common/EngineBuffers.h"
#include "common/RuntimeInfo.h"
#include "common/SimdLanes.h"

#include "BitComparison.h"

#include "data/FLTData.h"
#include "data/VelkoraSynthData.h"
#include "parameters/RuntimeNotifyer.h"
#include "parameters/SmoothManager.h"
#include "parameters/SmoothedParameter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace velkora::test
{
namespace
{
constexpr int STAGES = FilterChain::STAGES;
constexpr int LANES = FilterProcessor::LANE_COUNT;
constexpr int MAX_BLOCK = 512;
constexpr double TWO_PI = 6.283185307179586;
// Uneven splits, several shorter than the chain's skews, so that every stage's
// state carries across block edges at every phase.
constexpr std::array<int, 11> BLOCK_PATTERN{1, 2, 3, 7, 64, 256, 511, 512, 5, 4, 129};
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// Every buffer channel the stages write, with how many channels to compare.
struct Written
{
    EngineBuffers::Buffer buffer;
    int channels;
};
constexpr std::array<Written, 6> WRITTEN{{{EngineBuffers::LANE_OUTPUTS, STAGES * LANES},
                                          {EngineBuffers::LANE_INPUTS, STAGES * LANES},
                                          {EngineBuffers::LANE_LEVELS, STAGES * LANES},
                                          {EngineBuffers::FILTER_STAGE_OUTPUTS, 2 * STAGES},
                                          {EngineBuffers::FILTER_MIX, 2},
                                          {EngineBuffers::LFO_OUTPUTS, STAGES}}};

// What feeds the stages, and how their settings move, over one render.
struct Scene
{
    std::string name;
    double seconds;
    std::function<void(VelkoraSynthData&)> setup;
    // Oscillator osc at sample n of a render at rate.
    std::function<float(int osc, long n, double rate)> oscillator;
    // Called before each block with the sample the block starts at.
    std::function<void(VelkoraSynthData&, long start, double rate)> before_block;
    std::array<bool, STAGES> lfo_samples{true, true, true};
    // Called once a block's parameters are smoothed, with its length.
    std::function<void(VelkoraSynthData&, int count)> after_smoothing{};
    // Whether cutoff, resonance and drive glide to new values every block.
    bool swept = true;
    // Whether the sweep moves the drives too; without, they keep the setup's.
    bool drive_swept = true;
    // Whether the input must break some ladder, which then starts afresh.
    bool breaks_ladders = false;
};

// The three stages on their own synth data and buffers.
struct Rig
{
    explicit Rig(double rate)
    {
        synth_data = std::make_unique<VelkoraSynthData>(
            MASTER_DATA_ID,
            SynthDataServices{.runtime_notifyer = &notifyer, .runtime_info = &runtime_info, .engine_buffers = &buffers});
        const float* sine = synth_data->get_sine_table().data();
        const float* cosine = synth_data->get_cosine_table().data();
        const float* exp = synth_data->get_exp_table().data();
        for (int stage = 0; stage < STAGES; ++stage)
            filters[static_cast<std::size_t>(stage)] = std::make_unique<FilterProcessor>(
                &notifyer, stage, *synth_data, synth_data->get_flt(stage), buffers, sine, cosine, exp);
        notifyer.set_block_size(MAX_BLOCK);
        buffers.set_block_size(MAX_BLOCK);
        notifyer.set_sample_rate(rate);
    }

    RuntimeNotifyer notifyer;
    RuntimeInfo runtime_info;
    EngineBuffers buffers;
    std::unique_ptr<VelkoraSynthData> synth_data;
    FilterChain::Stages filters;
};

// A plucked tone with five partials; a peak above one drives the soft clips
// into their arctangent knees.
float note(double rate, long n, double hz, float peak, double onset = 0.0)
{
    const double t = static_cast<double>(n) / rate - onset;
    if (t < 0.0)
        return 0.0f;
    const double envelope = std::min(1.0, t / 0.004) * std::exp(-2.0 * t);
    double sum = 0.0;
    for (int partial = 1; partial <= 5; ++partial)
        sum += std::sin(TWO_PI * hz * partial * t) / partial;
    return static_cast<float>(peak * envelope * sum);
}

float three_notes(int osc, long n, double rate)
{
    constexpr std::array<double, LANES> HZ{110.0, 330.0, 55.0};
    constexpr std::array<float, LANES> PEAK{0.8f, 0.6f, 2.5f};
    const auto o = static_cast<std::size_t>(osc);
    return note(rate, n, HZ[o], PEAK[o]);
}

// Drive on the first two stages but not the last, whose lane shares the
// first stage's vector in the chain.
constexpr std::array<float, STAGES> SOME_DRIVE{0.2f, 0.3f, 0.0f};

// Every stage at the type with its modulation switched on, its levels
// enveloped (the input envelopes are triggered).
void modulated_stages(VelkoraSynthData& data, float type, const std::array<float, STAGES>& distortion = SOME_DRIVE)
{
    constexpr std::array<float, STAGES> CUTOFF{0.5f, 0.35f, 0.6f};
    constexpr float RESONANCE = 0.7f;
    constexpr float CUTOFF_DEPTH = 0.6f;
    constexpr float RESONANCE_DEPTH = 0.4f;
    for (int stage = 0; stage < STAGES; ++stage)
    {
        FLTData& flt = data.get_flt(stage);
        flt.filter_type.set_value(type);
        flt.cutoff.set_value(CUTOFF[static_cast<std::size_t>(stage)]);
        flt.resonance.set_value(RESONANCE);
        flt.distortion.set_value(distortion[static_cast<std::size_t>(stage)]);
        flt.modulate_cutoff.set_value(1.0f);
        flt.cutoff.set_modulation_amount(CUTOFF_DEPTH);
        flt.modulate_resonance.set_value(1.0f);
        flt.resonance.set_modulation_amount(RESONANCE_DEPTH);
        flt.adsr_lfo_mix.set_value(0.5f);
        for (int lane = 0; lane < LANES; ++lane)
        {
            flt.input_sustain[lane].set_value(stage == 0 ? 0.9f : 1.0f);
            flt.input_hold[lane].set_value(0.0f);
        }
    }
    data.stereo.set_value(1.0f);
}

std::vector<Scene> scenes()
{
    std::vector<Scene> all;
    struct Kind
    {
        const char* name;
        int type;
    };
    for (const Kind kind : {Kind{"low pass", FilterPair::LOW_PASS}, Kind{"band pass", FilterPair::BAND_PASS},
                            Kind{"high pass", FilterPair::HIGH_PASS}})
        all.push_back({std::string("notes, ") + kind.name, 0.5,
                       [type = kind.type](VelkoraSynthData& data) { modulated_stages(data, static_cast<float>(type)); },
                       three_notes, nullptr});
    // Without any drive the chain takes its loops without the drives.
    constexpr std::array<float, STAGES> NO_DRIVE{0.0f, 0.0f, 0.0f};
    Scene undriven{"notes, low pass, no drive", 0.5,
                   [&NO_DRIVE](VelkoraSynthData& data) { modulated_stages(data, FilterPair::LOW_PASS, NO_DRIVE); },
                   three_notes, nullptr};
    undriven.drive_swept = false;
    all.push_back(undriven);

    // The middle lane never sounds, the last one starts late: its ladders stop
    // in silence and must start again exactly.
    all.push_back({"silent lanes, then a late note", 0.6,
                   [](VelkoraSynthData& data) { modulated_stages(data, FilterPair::LOW_PASS, {0.0f, 0.0f, 0.6f}); },
                   [](int osc, long n, double rate)
                   {
                       if (osc == 1)
                           return 0.0f;
                       return osc == 2 ? note(rate, n, 220.0, 1.5f, 0.3) : three_notes(osc, n, rate);
                   },
                   nullptr});

    // Negative levels tap the raw oscillators; the second stage hears no LFO
    // samples.
    Scene taps{"negative levels", 0.4,
               [](VelkoraSynthData& data)
               {
                   modulated_stages(data, FilterPair::LOW_PASS, {0.5f, 0.0f, 0.5f});
                   data.get_flt(1).input_sustain[0].set_value(-0.7f);
                   data.get_flt(1).input_sustain[2].set_value(-1.0f);
                   data.get_flt(2).input_sustain[1].set_value(-0.5f);
                   data.get_flt(2).input_hold[0].set_value(1.0f);
               },
               three_notes, nullptr};
    taps.lfo_samples = {true, false, true};
    // Settings that hold still: the coefficients are computed once.
    taps.swept = false;
    all.push_back(taps);

    // Non-finite and huge samples break the ladders, which start afresh; the
    // note plays on afterwards.
    for (const bool driven : {true, false})
    {
        Scene broken{driven ? "non-finite input" : "non-finite input, no drive", 0.5,
                     [driven, &NO_DRIVE](VelkoraSynthData& data)
                     {
                         modulated_stages(data, FilterPair::LOW_PASS, driven ? SOME_DRIVE : NO_DRIVE);
                         data.get_flt(2).input_sustain[2].set_value(-1.0f);
                     },
                     [](int osc, long n, double rate)
                     {
                         // Once while the stages still run one by one, once in the chain.
                         const long early = static_cast<long>(0.1 * rate);
                         const long late = static_cast<long>(0.3 * rate);
                         if (n == early + osc || n == late + osc)
                             return std::array<float, LANES>{NaN, INF, 3.0e38f}[static_cast<std::size_t>(osc)];
                         if (n == 2 * early)
                             return -INF;
                         return three_notes(osc, n, rate);
                     },
                     nullptr};
        broken.drive_swept = driven;
        broken.breaks_ladders = true;
        all.push_back(broken);
    }

    // Each stage drives only the two samples of a block that the wide loop's
    // second ladders take first, and none that its first ladders take.
    Scene edge_drive{"drive at the wide loop's first samples", 0.4,
                     [](VelkoraSynthData& data) { modulated_stages(data, FilterPair::LOW_PASS, {0.0f, 0.0f, 0.0f}); },
                     three_notes, nullptr};
    edge_drive.swept = false;
    edge_drive.after_smoothing = [](VelkoraSynthData& data, int count)
    {
        using namespace ladder_timing;
        constexpr int FIRST_PACKED_STEP = 2 * CHAIN_SKEW + SKEW;
        constexpr float DRIVE = 0.5f;
        for (int stage = 0; stage < STAGES; ++stage)
        {
            float* drive = data.get_flt(stage).distortion_smoothed.get_values();
            const int first_driven = FIRST_PACKED_STEP - SKEW - stage * CHAIN_SKEW;
            for (int i = 0; i < count; ++i)
                drive[i] = i >= first_driven && i < first_driven + SKEW ? DRIVE : 0.0f;
        }
    };
    all.push_back(edge_drive);

    // Type changes fade over stage by stage (the chain steps aside), a pass
    // stage and mixed types run stage after stage, and the chain takes over
    // again once all stages agree.
    all.push_back({"type changes", 1.4,
                   [](VelkoraSynthData& data) { modulated_stages(data, FilterPair::LOW_PASS); }, three_notes,
                   [](VelkoraSynthData& data, long start, double rate)
                   {
                       const double t = static_cast<double>(start) / rate;
                       const auto set = [&data](int stage, int type)
                       { data.get_flt(stage).filter_type.set_value(static_cast<float>(type)); };
                       if (t >= 0.1 && t < 0.45)
                           for (int stage = 0; stage < STAGES; ++stage)
                               set(stage, FilterPair::BAND_PASS);
                       if (t >= 0.45 && t < 0.8)
                           set(1, FilterPair::PASS);
                       if (t >= 0.8 && t < 1.1)
                           set(1, FilterPair::HIGH_PASS);
                       if (t >= 1.1)
                           for (int stage = 0; stage < STAGES; ++stage)
                               set(stage, FilterPair::HIGH_PASS);
                   }});
    return all;
}

// New corners and drives every block, which the smoothing glides to over a
// few milliseconds: the coefficients move every sample, and a drive that
// glides to zero reaches it exactly.
void sweep(VelkoraSynthData& data, long start, double rate, bool drive_swept)
{
    constexpr double SWEEP_HZ = 2.0;
    constexpr float CUTOFF_CENTRE = 0.45f;
    constexpr float CUTOFF_SWING = 0.3f;
    constexpr float RESONANCE_CENTRE = 0.5f;
    constexpr float RESONANCE_SWING = 0.45f;
    constexpr float DRIVE_SWING = 0.5f;
    const double t = static_cast<double>(start) / rate;
    for (int stage = 0; stage < STAGES; ++stage)
    {
        FLTData& flt = data.get_flt(stage);
        const auto phase = static_cast<float>(std::sin(TWO_PI * SWEEP_HZ * t + stage));
        flt.cutoff.set_value(CUTOFF_CENTRE + CUTOFF_SWING * phase);
        flt.resonance.set_value(RESONANCE_CENTRE + RESONANCE_SWING * phase);
        // The middle stage keeps its drive; the others' drives rest at zero half the time.
        if (stage != 1 && drive_swept)
            flt.distortion.set_value(std::max(0.0f, DRIVE_SWING * phase));
    }
}

// Feeds a rig one block, as the voice does before its stages.
void feed(Rig& rig, const Scene& scene, long start, int count, double rate)
{
    constexpr float GLIDE_MS = 4.0f;
    for (int osc = 0; osc < LANES; ++osc)
    {
        float* out = rig.buffers.write(EngineBuffers::OSCILLATOR_OUTPUTS, osc);
        float* lfo = rig.buffers.write(EngineBuffers::LFO_OUTPUTS, osc);
        float* envelope = rig.buffers.write(EngineBuffers::FILTER_ENVELOPE_OUTPUTS, osc);
        for (int i = 0; i < count; ++i)
        {
            const long n = start + i;
            const double t = static_cast<double>(n) / rate;
            out[i] = scene.oscillator(osc, n, rate);
            // Positive, so that the modulation moves every sample.
            lfo[i] = static_cast<float>(0.5 + 0.5 * std::sin(TWO_PI * (3.0 + osc) * t));
            envelope[i] = static_cast<float>(std::exp(-4.0 * t));
        }
    }
    if (scene.swept)
        sweep(*rig.synth_data, start, rate, scene.drive_swept);
    if (scene.before_block)
        scene.before_block(*rig.synth_data, start, rate);
    for (SmoothedParameter* smoothed : rig.synth_data->get_smooth_manager()->get_smoothed_parameters())
        smoothed->smooth_value(scene.swept ? GLIDE_MS : 0.0f, count);
    if (scene.after_smoothing)
        scene.after_smoothing(*rig.synth_data, count);
}

// Renders the scene through the stages one by one and through the chain on
// the lane set; answers a description of the first difference, or "".
// Chooses the chain's path before each block.
using PathChoice = std::function<void(std::size_t block)>;

// The widest lanes the engine may take, given back after the test whatever happens.
enum class Widest
{
    sse2,
    avx2,
    avx512
};

void allow_lanes(Widest widest)
{
    simd::allow_avx2_lanes(widest != Widest::sse2);
    simd::allow_avx512_lanes(widest == Widest::avx512);
}

class WidestLanes
{
public:
    explicit WidestLanes(Widest widest) { allow_lanes(widest); }
    ~WidestLanes() { allow_lanes(Widest::avx512); }
    WidestLanes(const WidestLanes&) = delete;
    WidestLanes& operator=(const WidestLanes&) = delete;
};

template <typename Lanes>
std::string first_chain_difference(const Scene& scene, double rate, float& late_peak, const PathChoice& choose)
{
    Rig one_by_one(rate);
    Rig chained(rate);
    for (Rig* rig : {&one_by_one, &chained})
    {
        scene.setup(*rig->synth_data);
        for (auto& filter : rig->filters)
            filter->trigger_envelopes();
    }
    const auto samples = static_cast<long>(scene.seconds * rate);
    late_peak = 0.0f;
    long start = 0;
    for (std::size_t block = 0; start < samples; ++block)
    {
        const int count =
            static_cast<int>(std::min<long>(BLOCK_PATTERN[block % BLOCK_PATTERN.size()], samples - start));
        feed(one_by_one, scene, start, count, rate);
        feed(chained, scene, start, count, rate);
        for (int stage = 0; stage < STAGES; ++stage)
            one_by_one.filters[static_cast<std::size_t>(stage)]->process(
                count, scene.lfo_samples[static_cast<std::size_t>(stage)]);
        if (choose)
            choose(block);
        FilterChain::process_on<Lanes>(chained.filters, scene.lfo_samples, count);

        for (const Written& written : WRITTEN)
            for (int channel = 0; channel < written.channels; ++channel)
            {
                const long at = first_difference(one_by_one.buffers.read(written.buffer, channel),
                                                 chained.buffers.read(written.buffer, channel),
                                                 static_cast<std::size_t>(count));
                if (at >= 0)
                    return "buffer " + std::to_string(written.buffer) + " channel " + std::to_string(channel)
                           + " at sample " + std::to_string(start + at);
            }
        if (start >= samples * 3 / 4)
        {
            const float* mix = chained.buffers.read(EngineBuffers::FILTER_MIX, 0);
            for (int i = 0; i < count; ++i)
                late_peak = std::max(late_peak, std::abs(mix[i]));
        }
        start += count;
    }
    int recoveries = 0;
    for (int stage = 0; stage < STAGES; ++stage)
    {
        const auto s = static_cast<std::size_t>(stage);
        const int expected = one_by_one.filters[s]->get_recoveries();
        recoveries += expected;
        const int actual = chained.filters[s]->get_recoveries();
        if (actual != expected)
            return "stage " + std::to_string(stage) + " recovered " + std::to_string(actual) + " times, not "
                   + std::to_string(expected);
    }
    if (scene.breaks_ladders && recoveries == 0)
        return "no ladder had to start afresh";
    return "";
}

template <typename Lanes> void expect_chain_matches_stages(const PathChoice& choose = nullptr)
{
    for (const Scene& scene : scenes())
        for (double rate : KERNEL_RATES)
        {
            float late_peak = 0.0f;
            EXPECT_EQ(first_chain_difference<Lanes>(scene, rate, late_peak, choose), "")
                << scene.name << " at " << rate;
            // The scene still sounds at its end: the chain was not merely silent alike.
            EXPECT_GT(late_peak, 1e-3f) << scene.name << " at " << rate;
        }
}
}  // namespace

TEST(FilterChain, ScalarLanesMatchStagesOneByOne)
{
    expect_chain_matches_stages<simd::ScalarLanes>();
}

#if VELKORA_SIMD_HAS_SSE2
TEST(FilterChain, VectorLanesMatchStagesOneByOne)
{
    const WidestLanes narrow(Widest::sse2);
    expect_chain_matches_stages<simd::Sse2Lanes>();
}

TEST(FilterChain, WideLanesMatchStagesOneByOne)
{
    if (!simd::avx2_supported())
        GTEST_SKIP() << "no 256-bit lanes on this machine";
    const WidestLanes wide(Widest::avx2);
    expect_chain_matches_stages<simd::Sse2Lanes>();
}

TEST(FilterChain, SixteenLanesMatchStagesOneByOne)
{
    if (!simd::avx512_supported())
        GTEST_SKIP() << "no 512-bit lanes on this machine";
    const WidestLanes widest(Widest::avx512);
    expect_chain_matches_stages<simd::Sse2Lanes>();
}

// The state each path hands back is the others' to run on: the paths take
// turns at block edges, against a pattern of block lengths it does not divide.
TEST(FilterChain, PathsSwitchExactlyAtBlockEdges)
{
    if (!simd::avx2_supported())
        GTEST_SKIP() << "no 256-bit lanes on this machine";
    constexpr std::array<Widest, 3> TURNS{Widest::avx512, Widest::sse2, Widest::avx2};
    const WidestLanes restored(Widest::avx512);
    expect_chain_matches_stages<simd::Sse2Lanes>([&TURNS](std::size_t block)
                                                 { allow_lanes(TURNS[block % TURNS.size()]); });
}
#endif
}  // namespace velkora::test
