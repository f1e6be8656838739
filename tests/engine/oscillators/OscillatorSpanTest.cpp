// The oscillators rendering in spans against a frozen copy of them rendering
// sample by sample: the same bits in every oscillator channel, the FM signal
// and the sync flags, for every scene, rate and block size, on the vector and
// the scalar quotients alike, one by one and side by side in the bank.

#include "OscillatorRig.h"
#include "ReferenceMasterOSC.h"
#include "ReferenceSecondOSC.h"

#include "oscillators/BlitSines.h"
#include "common/VectorSine.h"

#include "BitComparison.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace velkora::test
{
namespace
{
using ReferenceRig = BasicOscillatorRig<ReferenceMasterOSC, ReferenceSecondOSC>;

constexpr auto RATES = KERNEL_RATES;
// A block of 1 makes each sample its own stretch, 7 leaves a remainder in runs of 2, 4 or 8, and
// 512 gives long spans. The size also moves the place where a control step lands: after full
// blocks, position 3000 is sample 4 of a 7-sample stretch but sample 440 of a 512-sample one.
constexpr std::array<int, 3> BLOCKS{1, 7, 512};
constexpr juce::int64 SEED = 1234;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// Both rigs take every action, so that they see the same controls.
struct Pair
{
    // Seeding comes before anything is rendered, because noise can match bit for bit only if both
    // rigs draw the same random sequence from the start. The oscillators get different seeds
    // (1234, 1235 and 1236), but the same index has the same seed in both rigs.
    Pair(double rate, int block)
        : now(rate, block)
        , before(rate, block)
        , rate(rate)
    {
        now.master->seed_random(SEED);
        before.master->seed_random(SEED);
        for (int index = 1; index < OscillatorRig::OSCILLATORS; ++index)
        {
            now.second(index).seed_random(SEED + index);
            before.second(index).seed_random(SEED + index);
        }
    }

    // The rigs are two different types, so the action must be a generic lambda taking auto&. One
    // action object runs twice, first on the new rig and then on the frozen one, so state that it
    // changes in the first call would be seen by the second.
    template <typename Action>
    void both(Action action)
    {
        action(now);
        action(before);
    }

    // The fraction is cut off, so 17.3 ms at 48000 Hz is 830 samples, not 830.4. The lower bound
    // of 1 keeps a very short time from rendering nothing.
    int samples(double ms) const { return std::max(1, static_cast<int>(rate * ms / 1000.0)); }
    void render(double ms)
    {
        const int count = samples(ms);
        both([count](auto& rig) { rig.render(count); });
    }
    void play(float note, int sample = 0)
    {
        // The rig fills a whole block of smoothed buffers before it sets the note, and it does so
        // without calling the shape function. The note therefore sees the plain parameter values,
        // not the controls a scene writes sample by sample.
        both([=](auto& rig) { rig.play(note, sample); });
    }
    // A note in the middle of a stretch, as the voice splits the block at it.
    void play_after(double ms, float note)
    {
        // The render may end on a short stretch, which is what splits the block: 17.3 ms at 48000
        // Hz in blocks of 512 gives 512 and then 318 samples, and the note starts at sample 0 of
        // the stretch after that.
        render(ms);
        play(note, 0);
    }
    void reset_phase()
    {
        both([](auto& rig) { rig.reset_phase(); });
    }
    // Hides which rig is being driven, so that one plain std::function can write controls into
    // either type. It holds only references and is built anew for each sample; n is an index into
    // the current stretch, not a position in the recording.
    struct SynthDataView
    {
        VelkoraSynthData& data;
        EngineBuffers& buffers;
        float* value(SmoothedParameter& smoothed, int n) { return smoothed.get_values() + n; }
        float* lfo(int index, int n) { return buffers.write(EngineBuffers::LFO_OUTPUTS, index) + n; }
    };

    // Sample-by-sample controls for every stretch; position counts from the start.
    void shape(std::function<void(SynthDataView, long position, int n)> per_sample);

    OscillatorRig now;
    ReferenceRig before;
    double rate;
    // One counter per rig, because the rigs render the same samples one after the other. With a
    // shared counter the second rig would start its controls where the first one stopped.
    long now_position = 0;
    long before_position = 0;
};

void Pair::shape(std::function<void(SynthDataView, long, int)> per_sample)
{
    // The installed function keeps references to the rig and its counter, both members of this
    // Pair, so the Pair must stay where it is once a shape is set. The per-sample function itself
    // is copied into each rig.
    auto install = [per_sample](auto& rig, long& position)
    {
        rig.shape = [&rig, &position, per_sample](int count)
        {
            // Runs after the rig has filled its smoothed and LFO buffers and before the
            // oscillators read them, so these writes win. In blocks of 7, sample 2 of the third
            // stretch is called with position 16 and n 2, which keeps a scene's controls the same
            // for every block size.
            for (int n = 0; n < count; ++n)
                per_sample(SynthDataView{*rig.synth_data, rig.buffers}, position + n, n);
            position += count;
        };
    };
    install(now, now_position);
    install(before, before_position);
}

struct Scene
{
    std::string name;
    std::function<void(Pair&)> run;
};

// A slow triangle between 0 and 1 with the given period in samples.
float triangle(long position, long period)
{
    // Needs a position of 0 or more. With a period of 1000, position 250 gives 0.5, 500 gives 1
    // and 750 gives 0.5 again. An odd period such as 4001 peaks just below 1.
    const long p = position % period;
    return 2.0f * static_cast<float>(std::min(p, period - p)) / static_cast<float>(period);
}

// Changes parameters, not buffers, so the new values reach the oscillators with the next
// smoothing, in play or at the next rendered stretch.
void set_everywhere(Pair& pair, const std::function<void(VelkoraSynthData&)>& set)
{
    pair.both([&](auto& rig) { set(*rig.synth_data); });
}

std::vector<Scene> scenes()
{
    return {
        {"waves and blends without FM",
         [](Pair& pair)
         {
             set_everywhere(pair, [](VelkoraSynthData& data) {
                 data.get_osc(1).octave.set_value(7.0f);
                 data.get_osc(2).octave.set_value(-12.0f);
             });
             pair.shape([](Pair::SynthDataView view, long position, int n) {
                 // The blend runs from 0 to 3 and back, through sine, square, sawtooth and noise.
                 // The offset of 333 samples per oscillator keeps the three at different blends at
                 // the same moment.
                 for (int index = 0; index < 3; ++index)
                     *view.value(view.data.get_osc(index).wave_smoothed, n) =
                         3.0f * triangle(position + 333 * index, 4001);
             });
             pair.play(40.0f);
             pair.render(60.0);
             pair.play_after(17.3, 76.0f);
             pair.render(60.0);
             pair.play_after(9.1, 21.0f);
             pair.render(40.0);
         }},
        {"FM with sync, swing and a moving multiplier",
         [](Pair& pair)
         {
             set_everywhere(pair, [](VelkoraSynthData& data) {
                 data.get_fm().sync.set_value(1.0f);
                 data.get_osc(1).octave.set_value(5.0f);
                 data.get_osc(2).octave.set_value(12.0f);
             });
             pair.shape([](Pair::SynthDataView view, long position, int n) {
                 FMData& fm = view.data.get_fm();
                 *view.value(fm.fm_multi_smoothed, n) = triangle(position, 7000);
                 *view.value(fm.fm_swing_smoothed, n) = position < 3000 ? 0.5f : (position < 6000 ? 0.0f : 0.2f);
                 *view.value(fm.fm_phase_smoothed, n) = triangle(position, 2500);
                 // The third oscillator's FM power drops to 0 for the first 300 of every 900
                 // samples and is 0.7 otherwise, so spans must cope with FM switching off and on
                 // inside a stretch. The other two stay at 0.3 and 0.5.
                 for (int index = 0; index < 3; ++index)
                 {
                     *view.value(view.data.get_osc(index).fm_power_smoothed, n) =
                         index == 2 && position % 900 < 300 ? 0.0f : 0.3f + 0.2f * static_cast<float>(index);
                     *view.value(view.data.get_osc(index).wave_smoothed, n) = 0.5f * static_cast<float>(index + 1);
                 }
             });
             pair.play(57.0f);
             pair.render(120.0);
             pair.play_after(31.0, 45.0f);
             pair.render(60.0);
         }},
        {"FM without sync, hard-synced seconds",
         [](Pair& pair)
         {
             // No shape is installed here, so the buffers hold constant values throughout a
             // stretch, unlike in the scenes that move their controls.
             set_everywhere(pair, [](VelkoraSynthData& data) {
                 data.get_fm().sync.set_value(0.0f);
                 data.get_fm().fm_multi.set_value(0.8f);
                 data.get_fm().fm_phase.set_value(0.3f);
                 data.get_fm().fm_swing.set_value(0.1f);
                 for (int index = 0; index < 3; ++index)
                 {
                     data.get_osc(index).fm_power.set_value(0.6f);
                     data.get_osc(index).wave.set_value(1.7f);
                     data.get_osc(index).sync.set_value(1.0f);
                 }
                 data.get_osc(1).octave.set_value(7.0f);
                 data.get_osc(2).octave.set_value(-5.0f);
             });
             pair.play(50.0f);
             pair.render(150.0);
         }},
        {"glides with notes mid-block and unison alignment",
         [](Pair& pair)
         {
             set_everywhere(pair, [](VelkoraSynthData& data) {
                 // The rig's constructor sets the glide to 0, so a scene that glides has to turn
                 // it on itself.
                 data.glide.set_value(0.08f);
                 data.get_osc(1).sync.set_value(0.0f);
                 data.get_osc(2).sync.set_value(0.0f);
             });
             pair.shape([](Pair::SynthDataView view, long position, int n) {
                 *view.value(view.data.get_osc(1).octave_smoothed, n) = position < 9000 ? 24.0f : 0.0f;
                 *view.value(view.data.get_osc(2).octave_smoothed, n) = position < 4000 ? -3.0f : -24.0f;
                 for (int index = 0; index < 3; ++index)
                     *view.value(view.data.get_osc(index).wave_smoothed, n) = 1.0f + 0.4f * static_cast<float>(index);
             });
             pair.play(48.0f);
             pair.render(13.7);
             pair.play(72.0f, 3);
             pair.render(21.0);
             pair.play_after(5.5, 30.0f);
             pair.render(70.0);
             pair.play_after(2.0, 96.0f);
             pair.render(50.0);
         }},
        {"octave and shift moved by the LFO buffers",
         [](Pair& pair)
         {
             set_everywhere(pair, [](VelkoraSynthData& data) {
                 for (int index = 0; index < 3; ++index)
                     data.get_osc(index).is_lfo_mod.set_value(1.0f);
                 data.get_osc(1).sync.set_value(1.0f);
                 data.get_osc(2).sync.set_value(0.0f);
             });
             // Set before the first note, since play already copies the depths into the modulation
             // buffers. The first depth goes to the master's shift, the other two to the
             // transposes of oscillators 1 and 2.
             pair.both([](auto& rig) { rig.lfo_depths = {0.7f, 0.5f, -0.6f}; });
             pair.shape([](Pair::SynthDataView view, long position, int n) {
                 for (int index = 0; index < 3; ++index)
                 {
                     *view.lfo(index, n) = 2.0f * triangle(position + 1000 * index, 3100) - 1.0f;
                     *view.value(view.data.get_osc(index).wave_smoothed, n) = 0.9f + 0.5f * static_cast<float>(index);
                     *view.value(view.data.get_osc(index).fm_power_smoothed, n) = 0.4f;
                 }
             });
             pair.play(62.0f);
             pair.render(160.0);
         }},
        {"phase resets and their crossfades",
         [](Pair& pair)
         {
             set_everywhere(pair, [](VelkoraSynthData& data) {
                 data.get_fm().fm_multi.set_value(0.4f);
                 data.get_fm().fm_swing.set_value(0.5f);
                 data.get_fm().fm_phase.set_value(0.5f);
                 data.get_osc(1).octave.set_value(7.0f);
                 for (int index = 0; index < 3; ++index)
                 {
                     data.get_osc(index).fm_power.set_value(0.7f);
                     data.get_osc(index).wave.set_value(2.0f);
                 }
             });
             pair.play(57.0f);
             // The gaps before the resets grow from 7.3 to 22.8 ms, so the resets strike at varied
             // points of the waveform. The first replayed note repeats the old pitch, and the
             // later ones rise by a semitone each time.
             for (int reset = 0; reset < 6; ++reset)
             {
                 pair.render(7.3 + 3.1 * reset);
                 pair.reset_phase();
                 pair.play(57.0f + static_cast<float>(reset));
             }
             // Without this stretch nothing after the last reset would be recorded or compared.
             pair.render(20.0);
         }},
        {"noise, extreme pitches and the 5 Hz floor",
         [](Pair& pair)
         {
             set_everywhere(pair, [](VelkoraSynthData& data) {
                 data.octave_offset.set_value(2.0f);
                 data.get_osc(1).octave.set_value(36.0f);
                 data.get_osc(2).octave.set_value(-36.0f);
             });
             pair.shape([](Pair::SynthDataView view, long position, int n) {
                 // Half of every 2000 samples is pure noise at 3. Then the blend jumps to 2,
                 // climbs to 3 within 500 samples and falls back to 2, so noise is both switched
                 // and faded.
                 for (int index = 0; index < 3; ++index)
                     *view.value(view.data.get_osc(index).wave_smoothed, n) =
                         position % 2000 < 1000 ? 3.0f : 2.0f + triangle(position, 1000);
             });
             pair.play(120.0f);
             pair.render(40.0);
             set_everywhere(pair, [](VelkoraSynthData& data) { data.octave_offset.set_value(-2.0f); });
             pair.play(1.0f);
             pair.render(60.0);
         }},
        {"non-finite controls",
         [](Pair& pair)
         {
             pair.shape([](Pair::SynthDataView view, long position, int n) {
                 // The controls are broken for 40 samples and sound for the next 1460, so the
                 // comparison covers the recovery as well as the broken samples. The first broken
                 // run starts at position 0, with the first rendered sample.
                 const bool broken = position % 1500 < 40;
                 *view.value(view.data.get_fm().master_shift_smoothed, n) = broken ? NaN : 0.2f;
                 *view.value(view.data.get_osc(1).octave_smoothed, n) = broken ? INF : 7.0f;
                 *view.value(view.data.get_osc(2).wave_smoothed, n) = broken ? NaN : 1.5f;
                 *view.value(view.data.get_osc(0).fm_power_smoothed, n) = 0.5f;
             });
             pair.play(60.0f);
             pair.render(80.0);
         }},
    };
}

void expect_same_bits(const std::vector<float>& now, const std::vector<float>& before, const std::string& what)
{
    // ASSERT and FAIL leave only this helper, so the caller still compares the remaining channels
    // after one has failed.
    ASSERT_EQ(now.size(), before.size()) << what;
    const long at = first_difference(now, before);
    if (at < 0)
        return;
    const auto n = static_cast<std::size_t>(at);
    FAIL() << what << ": first difference at sample " << n << ": " << now[n] << " against " << before[n];
}

void run_everywhere(BlitWaveform::Path path, bool side_by_side = false)
{
    for (const Scene& scene : scenes())
        for (double rate : RATES)
            for (int block : BLOCKS)
            {
                Pair pair(rate, block);
                // Only the new rig gets the bank switch and the waveform path. The frozen rig runs
                // its oscillators one by one in every case and stays the fixed reference.
                pair.now.side_by_side = side_by_side;
                pair.now.master->set_waveform_path(path);
                for (int index = 1; index < OscillatorRig::OSCILLATORS; ++index)
                    pair.now.second(index).set_waveform_path(path);
                scene.run(pair);
                const std::string where =
                    scene.name + " at " + std::to_string(static_cast<int>(rate)) + " Hz, blocks of " + std::to_string(block);
                // Two empty recordings would compare as equal, so a scene that rendered nothing
                // must fail here.
                ASSERT_GT(pair.now.output(0).size(), 0u) << where;
                for (int index = 0; index < OscillatorRig::OSCILLATORS; ++index)
                    expect_same_bits(pair.now.output(index), pair.before.output(index),
                                     where + ", oscillator " + std::to_string(index));
                expect_same_bits(pair.now.fm_signal, pair.before.fm_signal, where + ", FM signal");
                expect_same_bits(pair.now.sync_flags, pair.before.sync_flags, where + ", sync flags");
            }
}

// Every lane's polynomial picked on its own gives vector_sine's bits: octant
// edges, signs, zeros, huge and non-finite angles, in runs of every length.
TEST(OscillatorSpans, SpanSinesGiveTheVectorSinesBits)
{
    std::vector<double> angles{0.0, -0.0, NaN, INF, -INF, 134217727.0, 134217728.0, -134217728.5, 1e300, 5e-324};
    constexpr double QUARTER_PI = 0.7853981633974483;
    for (int octant = -40; octant <= 40; ++octant)
        for (double nudge : {-1e-15, 0.0, 1e-15, 0.3})
            angles.push_back(octant * QUARTER_PI + nudge);
    // The impulse trains' divisors come near every multiple of pi, and their
    // numerators far out.
    constexpr double PI = 3.141592653589793;
    // The step of 7 is odd, so even and odd multiples of pi take turns and the sine is met both
    // rising and falling through zero.
    for (int multiple = -4000; multiple <= 4000; multiple += 7)
    {
        const double at = multiple * PI;
        for (const double offset : {0.0, 1e-12, -1e-8, 1e-5})
            angles.push_back(at + offset);
        angles.push_back(std::nextafter(at, 0.0));
        angles.push_back(std::nextafter(at, 1e300));
    }
    // The fixed seed gives the same angles in every run, so a failure can be repeated.
    juce::Random random(77);
    for (int n = 0; n < 20000; ++n)
    {
        // The exponent runs from -3 to 6, which spreads the angles over many orders of magnitude
        // up to a million. A plain uniform draw would leave hardly any small ones.
        const double magnitude = std::pow(10.0, random.nextDouble() * 9.0 - 3.0);
        angles.push_back((random.nextBool() ? -1.0 : 1.0) * magnitude * random.nextDouble());
    }
    // The 512-bit and the 256-bit lanes where the machine has them, then the 128-bit ones.
    enum class Widest
    {
        avx512,
        avx2,
        sse2
    };
    for (const Widest widest : {Widest::avx512, Widest::avx2, Widest::sse2})
    {
        SCOPED_TRACE(widest == Widest::avx512 ? "512-bit lanes"
                     : widest == Widest::avx2 ? "256-bit lanes"
                                              : "128-bit lanes");
        simd::allow_avx512_lanes(widest == Widest::avx512);
        simd::allow_avx2_lanes(widest != Widest::sse2);
        // Lengths 4, 8 and 16 fill lanes of four doubles exactly, while 1, 3, 7, 9, 17 and 257
        // leave a tail. Starts lie five lengths apart to keep the test short, and only runs that
        // fit wholly inside the list are taken.
        for (int length : {1, 3, 4, 7, 8, 9, 16, 17, 257})
            for (std::size_t start = 0; start + static_cast<std::size_t>(length) <= angles.size();
                 start += static_cast<std::size_t>(length) * 5)
            {
                std::vector<double> fast(static_cast<std::size_t>(length)), scalar(fast.size());
                blit_sines::sines(&angles[start], fast.data(), length);
                blit_sines::scalar_sines(&angles[start], scalar.data(), length);
                for (int n = 0; n < length; ++n)
                {
                    const double angle = angles[start + static_cast<std::size_t>(n)];
                    const double expected = vector_sine::sine(angle);
                    // The bytes are compared because == would call 0.0 and -0.0 equal and would
                    // reject a NaN even when its bits match.
                    ASSERT_EQ(std::memcmp(&fast[static_cast<std::size_t>(n)], &expected, sizeof(double)), 0)
                        << "angle " << angle;
                    ASSERT_EQ(std::memcmp(&scalar[static_cast<std::size_t>(n)], &expected, sizeof(double)), 0)
                        << "angle " << angle;
                }
            }
    }
    // The last pass leaves both wider lane sizes disallowed, so they are allowed again for
    // whatever runs next.
    simd::allow_avx512_lanes(true);
    simd::allow_avx2_lanes(true);
}

TEST(OscillatorSpans, VectorQuotientsGiveTheFrozenOscillatorsBits) { run_everywhere(BlitWaveform::Path::VECTOR); }

TEST(OscillatorSpans, ScalarQuotientsGiveTheFrozenOscillatorsBits) { run_everywhere(BlitWaveform::Path::SCALAR); }

TEST(OscillatorSpans, TheBankSideBySideGivesTheFrozenOscillatorsBits)
{
    run_everywhere(BlitWaveform::Path::VECTOR, true);
}
}  // namespace
}  // namespace velkora::test
