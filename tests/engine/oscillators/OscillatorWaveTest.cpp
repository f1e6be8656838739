// Waveforms: the spectra of the four waves and the morph between them, the
// aliasing of the band-limited square and sawtooth, and FM only where asked.

#include "OscillatorRig.h"
#include "SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace velkora
{
namespace
{
using test::amplitude_at;
using test::OscillatorRig;

constexpr double rate = 48000.0;
constexpr float note_220_hz = 57.0f;
constexpr double fundamental = 220.0;
constexpr std::size_t settle = 4800;
constexpr std::size_t window = 32768;

// Harmonic k of the master oscillator relative to its fundamental.
class MasterWave
{
public:
    explicit MasterWave(float wave)
    {
        rig.osc(0).wave.set_value(wave);
        rig.play(note_220_hz);
        rig.render(static_cast<int>(settle + window));
        fundamental_amplitude = harmonic(1);
    }

    double harmonic(int k) const { return amplitude_at(rig.output(0), rate, fundamental * k, settle, window); }
    double relative(int k) const { return harmonic(k) / fundamental_amplitude; }

    OscillatorRig rig{rate};
    double fundamental_amplitude = 0.0;
};

TEST(Waves, SineHasNoHarmonicsSquareOnlyOddOnesSawAllOfThem)
{
    const MasterWave sine(0.0f);
    EXPECT_NEAR(sine.fundamental_amplitude, 1.0, 0.01);
    for (int k = 2; k <= 10; ++k)
        EXPECT_LT(sine.relative(k), 0.003) << "sine harmonic " << k;

    const MasterWave square(1.0f);
    const MasterWave saw(2.0f);
    for (int k = 2; k <= 12; ++k)
    {
        const double ideal = 1.0 / k;
        if (k % 2 == 0)
            EXPECT_LT(square.relative(k), 0.01) << "square harmonic " << k;
        else
            EXPECT_NEAR(square.relative(k), ideal, ideal * 0.05) << "square harmonic " << k;
        EXPECT_NEAR(saw.relative(k), ideal, ideal * 0.05) << "saw harmonic " << k;
    }
}

TEST(Waves, HalfwayBetweenSquareAndSawIsAnEqualMix)
{
    const MasterWave saw(2.0f);
    const MasterWave mix(1.5f);
    // Only the sawtooth has even harmonics; the mix has half of them.
    for (int k : {2, 4, 6})
        EXPECT_NEAR(mix.harmonic(k) / saw.harmonic(k), 0.5, 0.02) << "harmonic " << k;
}

TEST(Waves, NoiseIsWhiteAndUniform)
{
    OscillatorRig rig(rate);
    rig.osc(0).wave.set_value(3.0f);
    rig.play(note_220_hz);
    rig.render(static_cast<int>(rate));
    const auto& out = rig.output(0);
    double sum = 0.0;
    double lag_product = 0.0;
    for (std::size_t n = 1; n < out.size(); ++n)
    {
        sum += out[n];
        lag_product += static_cast<double>(out[n]) * out[n - 1];
    }
    const double power = test::rms(out, 0, out.size()) * test::rms(out, 0, out.size());
    EXPECT_NEAR(sum / static_cast<double>(out.size()), 0.0, 0.01);
    EXPECT_NEAR(std::sqrt(power), 1.0 / std::sqrt(3.0), 0.01) << "uniform in [-1, 1]";
    EXPECT_NEAR(lag_product / static_cast<double>(out.size()) / power, 0.0, 0.03) << "no correlation between samples";
    // A second of noise reads about 0.005 at any one frequency; a pitched trace would read far more.
    EXPECT_LT(amplitude_at(out, rate, fundamental, 0, out.size()), 0.03) << "no trace of the pitch";
}

// The strongest spectral component away from the harmonics, relative to the
// fundamental. Near 1 kHz, but off a divisor of the rate so that aliases fall
// between the harmonics.
double strongest_alias_db(float wave)
{
    constexpr float note = 84.0f;
    const double hz = 440.0 * std::exp2((note - 69.0) / 12.0);
    constexpr std::size_t size = 65536;
    OscillatorRig rig(rate);
    rig.osc(0).wave.set_value(wave);
    rig.play(note);
    rig.render(static_cast<int>(settle + size));
    const std::vector<double> bins = test::spectrum(rig.output(0), settle, size);
    const double bin_hz = rate / static_cast<double>(size);
    // Blackman-Harris main lobe plus the integrators' low-frequency skirt.
    constexpr double guard_bins = 8.0;
    double strongest = 0.0;
    for (std::size_t b = static_cast<std::size_t>(guard_bins); b < bins.size(); ++b)
    {
        const double f = static_cast<double>(b) * bin_hz;
        const double nearest_harmonic = std::round(f / hz) * hz;
        if (std::abs(f - nearest_harmonic) > guard_bins * bin_hz)
            strongest = std::max(strongest, bins[b]);
    }
    const auto fundamental_bin = static_cast<std::size_t>(std::round(hz / bin_hz));
    const double fundamental_peak =
        *std::max_element(bins.begin() + static_cast<long>(fundamental_bin) - 2, bins.begin() + static_cast<long>(fundamental_bin) + 3);
    return test::decibels(strongest / fundamental_peak);
}

TEST(Waves, SquareAndSawAreBandLimited)
{
    const double square_db = strongest_alias_db(1.0f);
    const double saw_db = strongest_alias_db(2.0f);
    std::cout << "strongest alias at 1046.5 Hz, 48 kHz: square " << square_db << " dB, saw " << saw_db << " dB\n";
    RecordProperty("square_alias_db", std::to_string(square_db));
    RecordProperty("saw_alias_db", std::to_string(saw_db));
    EXPECT_LT(square_db, -60.0);
    EXPECT_LT(saw_db, -60.0);
}

// Energy outside the fundamental relative to it, in dB.
double distortion_db(const std::vector<float>& out, double hz)
{
    const double amplitude = amplitude_at(out, rate, hz, settle, window);
    const double total = test::rms(out, settle, window);
    const double rest = std::sqrt(std::max(0.0, total * total - amplitude * amplitude / 2.0));
    return test::decibels(rest / (amplitude / std::sqrt(2.0)));
}

class FMPower : public testing::TestWithParam<int>
{
};

TEST_P(FMPower, AnOscillatorWithoutFMPowerStaysPureWhileTheOthersAreModulated)
{
    const int quiet = GetParam();
    OscillatorRig rig(rate);
    rig.fm().fm_multi.set_value(0.7f);
    rig.fm().fm_swing.set_value(1.0f);
    rig.fm().fm_phase.set_value(0.5f);
    for (int index = 0; index < OscillatorRig::OSCILLATORS; ++index)
        rig.osc(index).fm_power.set_value(index == quiet ? 0.0f : 1.0f);
    rig.play(note_220_hz);
    rig.render(static_cast<int>(settle + window));
    for (int index = 0; index < OscillatorRig::OSCILLATORS; ++index)
    {
        const double db = distortion_db(rig.output(index), fundamental);
        if (index == quiet)
            EXPECT_LT(db, -50.0) << "oscillator " << index;
        else
            EXPECT_GT(db, -20.0) << "oscillator " << index;
    }
}

INSTANTIATE_TEST_SUITE_P(Oscillators, FMPower, testing::Values(0, 1, 2));

// Master cycles whose last two FM samples are 0: the modulator rested.
std::pair<int, int> resting_cycles(const OscillatorRig& rig)
{
    int master_cycles = 0;
    int resting = 0;
    for (std::size_t n = 2; n < rig.sync_flags.size(); ++n)
    {
        if (rig.sync_flags[n] == 0.0f)
            continue;
        ++master_cycles;
        resting += rig.fm_signal[n - 1] == 0.0f && rig.fm_signal[n - 2] == 0.0f ? 1 : 0;
    }
    return {master_cycles, resting};
}

TEST(FMSignal, FMSyncRestsTheModulatorAfterItsAllowedCyclesUntilTheNextMasterCycle)
{
    // About 2.6 FM cycles per master cycle, of which 2 run before the rest.
    OscillatorRig rig(rate);
    rig.fm().fm_multi.set_value(0.1f);
    rig.play(note_220_hz);
    rig.render(static_cast<int>(rate / 2));
    const auto [cycles, resting] = resting_cycles(rig);
    EXPECT_GT(cycles, 100);
    EXPECT_EQ(resting, cycles);

    rig.fm().sync.set_value(0.0f);
    rig.clear_recordings();
    rig.render(static_cast<int>(rate / 2));
    EXPECT_EQ(resting_cycles(rig).second, 0) << "without FM sync it never rests";
}
}  // namespace
}  // namespace velkora
