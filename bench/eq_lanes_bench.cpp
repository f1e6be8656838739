// One EQ channel's seven bands, band after band as the engine ran them before
// (the test's reference copy) against the same bands as SIMD lanes, scalar and
// vector, on the same plucked tone at 48 kHz in blocks of 512 (case 0), with
// the default program's drive (1), and on silence with that drive (2).
// Reported as ns per sample of one channel; the bank runs two with stereo on.

#include "EngineBenchFixture.h"

#include "eq/EQChannelLanes.h"
#include "eq/EQProcessor.h"

#include "ReferenceEQChannel.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

namespace velkora
{
namespace
{
constexpr int BANDS = EQChannelControls::BAND_COUNT;
constexpr int BLOCKS = BENCH_SAMPLES_PER_SECOND / BENCH_BLOCK;
constexpr double TWO_PI = 6.283185307179586;
constexpr double NOTE_HZ = 110.0;
constexpr int PARTIALS = 5;
constexpr float BAND_LEVEL = 0.7f;
constexpr float SHAPE = 0.05f;  // the parameter's default
// The default program's drive.
constexpr float DEFAULT_DISTORTION = 0.6f;
// The benchmarks' argument: what the channel gets.
enum Case
{
    NOTE = 0,
    DRIVEN_NOTE = 1,
    DRIVEN_SILENCE = 2  // no note: the stopped ladders' rest
};

// A second of a held, plucked tone and the default controls.
struct Material
{
    Material()
    {
        for (int n = 0; n < BLOCKS * BENCH_BLOCK; ++n)
        {
            const double t = n / BENCH_RATE;
            double sum = 0.0;
            for (int partial = 1; partial <= PARTIALS; ++partial)
                sum += std::sin(TWO_PI * NOTE_HZ * partial * t) / partial;
            signal.push_back(static_cast<float>(0.5 * std::exp(-t) * sum));
        }
    }

    template <typename Controls> Controls controls(bool driven) const
    {
        Controls c;
        for (auto& level : c.levels)
            level = level_values.data();
        c.shape = shape.data();
        c.mix = mix.data();
        c.bypass = bypass.data();
        c.distortion = driven ? driven_distortion.data() : distortion.data();
        return c;
    }

    std::vector<float> signal;
    std::vector<float> level_values = std::vector<float>(BENCH_BLOCK, BAND_LEVEL);
    std::vector<float> shape = std::vector<float>(BENCH_BLOCK, SHAPE);
    std::vector<float> mix = std::vector<float>(BENCH_BLOCK, 1.0f);
    std::vector<float> bypass = std::vector<float>(BENCH_BLOCK, 1.0f);
    std::vector<float> distortion = std::vector<float>(BENCH_BLOCK, 0.0f);
    std::vector<float> driven_distortion = std::vector<float>(BENCH_BLOCK, DEFAULT_DISTORTION);
};

std::array<float, BANDS> upper_edges()
{
    std::array<float, BANDS> edges{};
    for (std::size_t b = 0; b < BANDS; ++b)
        edges[b] = b + 1 < BANDS ? EQProcessor::LOWER_EDGES_HZ[b + 1] : static_cast<float>(BENCH_RATE) * 0.5f;
    return edges;
}

template <typename Channel, typename Controls>
void run(benchmark::State& state, Channel& channel, const Controls& controls)
{
    static const Material material;
    const bool silent = state.range(0) == DRIVEN_SILENCE;
    std::vector<float> block(BENCH_BLOCK);
    for (auto _ : state)
        for (int b = 0; b < BLOCKS; ++b)
        {
            if (silent)
                std::fill(block.begin(), block.end(), 0.0f);
            else
                std::copy_n(material.signal.begin() + b * BENCH_BLOCK, BENCH_BLOCK, block.begin());
            channel.process(block.data(), BENCH_BLOCK, controls);
            benchmark::DoNotOptimize(block.data());
        }
    const auto samples = static_cast<double>(state.iterations()) * BLOCKS * BENCH_BLOCK;
    state.counters["ns/sample"] = benchmark::Counter(samples,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void band_after_band(benchmark::State& state)
{
    static const Material material;
    test::ReferenceEQChannel channel;
    channel.set_rate(BENCH_RATE);
    run(state, channel, material.controls<test::ReferenceEQChannel::Inputs>(state.range(0) != NOTE));
}

template <typename Lanes> void lanes(benchmark::State& state)
{
    static const Material material;
    auto channel = std::make_unique<EQChannelLanes<Lanes>>();
    channel->set_up(BENCH_RATE, upper_edges(), EQProcessor::LOWER_EDGES_HZ);
    run(state, *channel, material.controls<EQChannelControls>(state.range(0) != NOTE));
}

BENCHMARK(band_after_band)->ArgName("case")->DenseRange(NOTE, DRIVEN_SILENCE)->Unit(benchmark::kMillisecond);
BENCHMARK(lanes<simd::ScalarLanes>)->ArgName("case")->DenseRange(NOTE, DRIVEN_SILENCE)->Unit(benchmark::kMillisecond);
#if VELKORA_SIMD_HAS_SSE2
BENCHMARK(lanes<simd::Sse2Lanes>)->ArgName("case")->DenseRange(NOTE, DRIVEN_SILENCE)->Unit(benchmark::kMillisecond);
#endif
}  // namespace
}  // namespace velkora
