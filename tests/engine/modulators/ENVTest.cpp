/*
 * Checks the envelope's timing, curves, looping, release, sustain tracking and number range by
 * rendering it and searching the output for exact levels. The Envelope helper owns the parameter
 * data, the lookup tables and the envelope, and refreshes the smoothed sustain and shape before
 * each block. A test usually calls set, then trigger, then render, with release or a new sustain
 * in between. The envelope keeps its state between render calls, so consecutive calls form one
 * continuous signal, and positions found in it are turned into sample counts.
 */
#include "modulators/ENV.h"

#include "data/ENVData.h"
#include "data/LookupTables.h"
#include "parameters/RuntimeNotifyer.h"
#include "parameters/SmoothManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

namespace velkora::test
{
namespace
{
constexpr int block = 256;

// One envelope on its own data, fed the way the engine feeds it: the sustain
// and shape buffers are smoothed before every block.
class Envelope
{
public:
    explicit Envelope(double rate)
    {
        // The envelope already exists here, as members are built before the constructor body; rate
        // and block size reach it through the notifyer.
        notifyer.set_sample_rate(rate);
        notifyer.set_block_size(block);
        data.decay.set_value(0.0f);
        smooth();
    }

    // attack, decay, sustain, sustain time (1 holds), release, shape
    void set(float attack, float decay, float sustain, float sustain_time, float release, float shape = 0.0f)
    {
        // Changes parameters only. The envelope keeps its stage and level, and trigger is still
        // needed to start it.
        data.attack.set_value(attack);
        data.decay.set_value(decay);
        data.sustain.set_value(sustain);
        data.retrigger.set_value(sustain_time);
        data.release.set_value(release);
        data.shape.set_value(shape);
        smooth();
    }

    // Changes the sustain in the middle of a run and leaves the other parameters as they are.
    void set_sustain(float sustain)
    {
        data.sustain.set_value(sustain);
        smooth();
    }

    // Renders in steps of at most block samples: 600 samples become 256, 256 and 88. count must be
    // at least 1 where a caller reads back() or front().
    std::vector<float> render(int count)
    {
        std::vector<float> out(static_cast<std::size_t>(count));
        for (int done = 0; done < count; done += block)
        {
            const int n = std::min(block, count - done);
            // Must come before process, so that the block sees the parameter values set since the
            // last one.
            smooth();
            env.process(out.data() + done, n);
        }
        return out;
    }

    // The order of these members matters. The manager, the data and the envelope take the
    // notifyer's address, and the envelope also takes the data and pointers into the three tables,
    // so it has to come last. Copying an Envelope would leave those pointers aimed at the source
    // object.
    RuntimeNotifyer notifyer;
    SmoothManager manager{&notifyer};
    ENVData data{0, &manager, &notifyer};
    std::vector<float> sine = make_sine_table();
    std::vector<float> cosine = make_cosine_table();
    std::vector<float> exp = make_exp_table();
    ENV env{&notifyer, data, sine.data(), cosine.data(), exp.data()};

private:
    void smooth()
    {
        // Fills a whole block even when render asks for fewer samples.
        data.sustain_smoothed.smooth_value(0.0f, block);
        data.shape_smoothed.smooth_value(0.0f, block);
    }
};

// Index of the first sample at or after from that equals level, or -1.
int first_at(const std::vector<float>& out, float level, int from = 0)
{
    // The comparison is exact on purpose: a finished segment lands on its target value itself, not
    // near it. from must be 0 or greater.
    for (int i = from; i < static_cast<int>(out.size()); ++i)
        if (out[static_cast<std::size_t>(i)] == level)
            return i;
    return -1;
}

int samples_for_ms(double ms, double rate)
{
    // Rounds to the nearest sample: 46.8715 ms at 48000 Hz is 2249.83, which gives 2250, where a
    // plain cast would give 2249.
    return static_cast<int>(std::lround(ms * rate / 1000.0));
}
}  // namespace

TEST(ENVTest, AttackDecayAndReleaseLastTheirTimeOnTheExponentialScale)
{
    struct Case
    {
        float value;
        double ms;
    };
    // The knob's scale: 0 is 1 ms, 1 is 5 s.
    const Case cases[] = {{0.0f, 1.0}, {0.1f, 46.8715}, {0.25f, 161.2608}, {0.5f, 596.8949}, {1.0f, 5000.0}};
    constexpr float sustain = 0.25f;
    constexpr float short_time = 0.0f;
    for (const double rate : {44100.0, 48000.0})
    {
        for (const Case& c : cases)
        {
            // The shape may bend a segment but not change its length, so the three shapes share
            // one expected count.
            for (const float shape : {-1.0f, 0.0f, 1.0f})
            {
                SCOPED_TRACE(testing::Message() << "rate " << rate << ", value " << c.value << ", shape " << shape);
                const int expected = samples_for_ms(c.ms, rate);

                // Without a decay the attack rises straight to the sustain level.
                Envelope attack(rate);
                attack.set(c.value, 0.0f, 1.0f, 1.0f, short_time, shape);
                attack.env.trigger();
                // first_at returns an index, so 1 is added to get a number of samples: a segment
                // of 44 samples ends at index 43. The extra block leaves room for a late end to be
                // found and reported.
                EXPECT_NEAR(first_at(attack.render(expected + block), 1.0f) + 1, expected, 1);

                // A decay of 0 is no decay segment at all.
                if (c.value > 0.0f)
                {
                    Envelope decay(rate);
                    // The shortest attack comes first, and the two extra blocks make room for it.
                    decay.set(short_time, c.value, sustain, 1.0f, short_time, shape);
                    decay.env.trigger();
                    const auto out = decay.render(expected + 2 * block);
                    const int peak = first_at(out, 1.0f);
                    // The search starts at the peak because the attack may already pass the
                    // sustain level on its way up. The peak is the last attack sample, so the
                    // difference is the length of the decay alone.
                    EXPECT_NEAR(first_at(out, sustain, peak) - peak, expected, 1);
                    EXPECT_EQ(out.back(), sustain);
                }

                Envelope release(rate);
                release.set(short_time, 0.0f, sustain, 1.0f, c.value, shape);
                release.env.trigger();
                // One block of 256 samples is longer than the 1 ms attack, so the release starts
                // from a settled sustain. If that fails, timing the release would mean nothing,
                // hence the ASSERT.
                ASSERT_EQ(release.render(block).back(), sustain);
                release.env.release();
                EXPECT_NEAR(first_at(release.render(expected + block), 0.0f) + 1, expected, 1);
                EXPECT_EQ(release.env.get_stage(), ENV::IDLE);
            }
        }
    }
}

TEST(ENVTest, ZeroAttackAndDecayReachSustainAfterAtLeastTenSamplesAndHold)
{
    struct Case
    {
        double rate;
        int samples;
    };
    // 1 ms, but never shorter than 10 samples.
    for (const Case c : {Case{8000.0, 10}, Case{44100.0, 44}, Case{48000.0, 48}})
    {
        SCOPED_TRACE(c.rate);
        Envelope e(c.rate);
        e.set(0.0f, 0.0f, 0.5f, 1.0f, 0.5f);
        e.env.trigger();
        const auto out = e.render(static_cast<int>(c.rate));
        // Exact, without the tolerance of one sample used for the longer segments.
        EXPECT_EQ(first_at(out, 0.5f), c.samples - 1);
        // Along with the check after it this rules out an early arrival, an overshoot and a later
        // drift.
        for (std::size_t i = 0; i + 1 < static_cast<std::size_t>(c.samples); ++i)
            ASSERT_LT(out[i], 0.5f) << i;
        EXPECT_TRUE(std::all_of(out.begin() + c.samples, out.end(), [](float v) { return v == 0.5f; }));
        EXPECT_EQ(e.env.get_stage(), ENV::SUSTAIN);
    }
}

TEST(ENVTest, ShapeBendsTheSegmentBetweenSCurveAndLateSteepRise)
{
    constexpr double rate = 48000.0;
    const auto attack_of = [](float shape)
    {
        Envelope e(rate);
        e.set(0.5f, 0.5f, 0.0f, 1.0f, 0.5f, shape);
        e.env.trigger();
        // 600 ms are 28800 samples, while an attack of 0.5 takes 596.8949 ms or about 28651. The
        // render therefore reaches the peak and a little of the decay.
        return e.render(samples_for_ms(600.0, rate));
    };
    const auto increments = [](const std::vector<float>& out)
    {
        // Neighbouring differences, one fewer than there are samples, so out must not be empty.
        std::vector<float> steps(out.size() - 1);
        for (std::size_t i = 0; i + 1 < out.size(); ++i)
            steps[i] = out[i + 1] - out[i];
        return steps;
    };

    // The late rise ends exactly on the target, which marks the segment's end.
    auto late = attack_of(1.0f);
    const std::size_t length = static_cast<std::size_t>(first_at(late, 1.0f) + 1);
    // Cuts off the start of the decay, whose falling steps would break the check for a rising
    // curve.
    late.resize(length);
    auto s_curve = attack_of(-1.0f);
    s_curve.resize(length);
    // The S-curve is cut to the length measured on the late rise, so ending on 1 here shows that
    // both shapes take equally long.
    ASSERT_EQ(s_curve.back(), 1.0f);

    for (const auto* curve : {&s_curve, &late})
    {
        const auto steps = increments(*curve);
        EXPECT_TRUE(std::all_of(steps.begin(), steps.end(), [](float d) { return d >= 0.0f; }));
    }

    // S-curve: flat at both ends, most of the rise early on.
    const auto s_steps = increments(s_curve);
    const float s_max = *std::max_element(s_steps.begin(), s_steps.end());
    EXPECT_GT(s_curve[length / 2], 0.75f);
    // Flatness is judged against the curve's own steepest step, which keeps the limit independent
    // of the sample rate.
    EXPECT_LT(s_steps.front(), 0.05f * s_max);
    EXPECT_LT(s_steps[s_steps.size() - 10], 0.05f * s_max);

    // Late rise: still low at mid-segment, steepest in the last quarter.
    const auto late_steps = increments(late);
    // The position of the largest step, not its size.
    const auto steepest = std::max_element(late_steps.begin(), late_steps.end()) - late_steps.begin();
    EXPECT_LT(late[length / 2], 0.1f);
    EXPECT_LT(late[3 * length / 4], 0.4f);
    EXPECT_GT(steepest, static_cast<long>(3 * length / 4));
}

TEST(ENVTest, SustainTimeLoopsTheAttackFromTheSustainLevel)
{
    constexpr double rate = 48000.0;
    constexpr float sustain = 0.5f;
    Envelope e(rate);
    e.set(0.1f, 0.1f, sustain, 0.2f, 0.5f);
    e.env.trigger();
    const int segment = samples_for_ms(46.8715, rate);
    const int sustain_time = samples_for_ms(115.3038, rate);
    // Attack and decay take 2250 samples each and the sustain 5535, so this is room for three
    // rounds of 10035.
    const auto out = e.render(3 * (2 * segment + sustain_time));

    const int first_peak = first_at(out, 1.0f);
    const int held = first_at(out, sustain, first_peak);
    // Walks to the first sample that leaves the sustain level, which is where the attack starts
    // again.
    auto rising = held;
    while (out[static_cast<std::size_t>(rising)] == sustain)
        ++rising;
    // The sustain segment ends on the level and the attack restarts from it.
    EXPECT_NEAR(rising - held - 1, sustain_time, 1);
    EXPECT_GT(out[static_cast<std::size_t>(rising)], sustain);
    EXPECT_LT(out[static_cast<std::size_t>(rising)], sustain + 0.01f);
    const int second_peak = first_at(out, 1.0f, rising);
    // The restarted attack takes its full time although it starts from 0.5 instead of 0. The
    // sample at rising is its first, hence the 1 added.
    EXPECT_NEAR(second_peak - rising + 1, segment, 1);
    // And it keeps looping.
    EXPECT_NE(first_at(out, 1.0f, first_at(out, sustain, second_peak) + sustain_time + 2), -1);
}

TEST(ENVTest, ReleaseFallsFromAnyValueToZeroAndGoesIdle)
{
    constexpr double rate = 44100.0;
    // Stopped during the attack, the decay, the held sustain and a looping sustain.
    struct Case
    {
        int rendered;
        float sustain_time;
    };
    // Attack and decay of 0.1 last about 2067 samples each at 44100 Hz. So 500 falls in the
    // attack, 3000 in the decay and 20000 well beyond the first pass through both.
    for (const Case c : {Case{500, 1.0f}, Case{3000, 1.0f}, Case{20000, 1.0f}, Case{20000, 0.1f}})
    {
        SCOPED_TRACE(c.rendered);
        Envelope e(rate);
        e.set(0.1f, 0.1f, 0.3f, c.sustain_time, 0.25f, 0.5f);
        e.env.trigger();
        const float before = e.render(c.rendered).back();
        // From a level of 0 the falling checks below would pass without testing anything.
        ASSERT_GT(before, 0.0f);

        e.env.release();
        // A release of 0.25 takes 161.2608 ms, so 170 ms leave some samples after its end to show
        // that the output stays at zero.
        const auto tail = e.render(samples_for_ms(170.0, rate));
        // The release has to begin at the level last heard; a jump would be a click.
        EXPECT_NEAR(tail.front(), before, 0.01f);
        for (std::size_t i = 1; i < tail.size(); ++i)
            ASSERT_LE(tail[i], tail[i - 1]) << i;
        EXPECT_EQ(tail.back(), 0.0f);
        EXPECT_EQ(e.env.get_stage(), ENV::IDLE);
    }
}

TEST(ENVTest, SustainChangesAreFollowed)
{
    constexpr double rate = 48000.0;
    // Held, or inside a long looping sustain: the output moves at once.
    for (const float sustain_time : {1.0f, 0.9f})
    {
        SCOPED_TRACE(sustain_time);
        Envelope e(rate);
        e.set(0.0f, 0.0f, 0.5f, sustain_time, 0.5f);
        e.env.trigger();
        // The short attack is over within the block, so the change below meets a settled sustain.
        ASSERT_EQ(e.render(block).back(), 0.5f);
        e.set_sustain(0.8f);
        const auto out = e.render(block);
        // The very first sample after the change has the new level, with no glide towards it.
        EXPECT_EQ(out.front(), 0.8f);
        EXPECT_EQ(out.back(), 0.8f);
    }

    // During the decay, the decay ends on the new level at its usual time.
    Envelope e(rate);
    e.set(0.0f, 0.5f, 0.2f, 1.0f, 0.5f);
    e.env.trigger();
    const int decay = samples_for_ms(596.8949, rate);
    const int attack = samples_for_ms(1.0, rate);
    // Stops about halfway: the attack takes 48 samples and the decay 28651, and this renders
    // 14325.
    const auto first = e.render(decay / 2);
    e.set_sustain(0.6f);
    const auto rest = e.render(decay);
    // The index in rest is shifted by the samples already rendered to count from the trigger. The
    // expected place is 48 + 28651 - 1 = 28698, the same as without a change of sustain.
    EXPECT_NEAR(first_at(rest, 0.6f) + static_cast<int>(first.size()), attack + decay - 1, 1);
    EXPECT_EQ(rest.back(), 0.6f);
}

TEST(ENVTest, StaysFiniteAndFreeOfDenormalsAtExtremeSettings)
{
    struct Setting
    {
        float attack, decay, sustain, sustain_time, release, shape;
    };
    // Pairs the shortest and longest times with both ends of the shape, and adds a sustain close
    // to zero and very short sustain times that make the envelope loop.
    const Setting settings[] = {
        {0.0f, 0.0f, 0.0f, 0.004f, 0.0f, -1.0f},
        {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
        {0.0f, 1.0f, 0.00002f, 0.004f, 0.0f, 1.0f},
        {0.3f, 0.0f, 1.0f, 0.5f, 0.7f, -1.0f},
    };
    const auto clean = [](const std::vector<float>& out)
    {
        // FLT_MIN is the smallest normal float, so a value has to be exactly zero or at least that
        // large. NaN and infinity fail at isfinite.
        return std::all_of(out.begin(), out.end(), [](float v)
                           { return std::isfinite(v) && v >= 0.0f && v <= 1.0f && (v == 0.0f || v >= FLT_MIN); });
    };
    for (const double rate : {8000.0, 192000.0})
    {
        for (const Setting& s : settings)
        {
            SCOPED_TRACE(testing::Message() << "rate " << rate << ", attack " << s.attack << ", shape " << s.shape);
            Envelope e(rate);
            e.set(s.attack, s.decay, s.sustain, s.sustain_time, s.release, s.shape);
            // Rendered before any trigger, so the idle output is checked as well.
            EXPECT_TRUE(clean(e.render(block)));
            e.env.trigger();
            EXPECT_TRUE(clean(e.render(static_cast<int>(rate) / 2)));
            // Drops to idle in the middle of a run and triggers at once, which has to give clean
            // output without a release in between.
            e.env.reset_idle();
            e.env.trigger();
            EXPECT_TRUE(clean(e.render(block)));
            e.env.release();
            // Long enough for the slowest release, then a long silent run.
            const auto silence = e.render(static_cast<int>(rate) * 12);
            EXPECT_TRUE(clean(silence));
            EXPECT_EQ(silence.back(), 0.0f);
            EXPECT_TRUE(e.env.is_idle());
        }
    }
}

TEST(ENVTest, LevelHandedOverByTheGainIsWhereTheNextSegmentStarts)
{
    Envelope e(48000.0);
    e.set(0.2f, 0.2f, 0.5f, 1.0f, 0.2f);
    // Sets the level without rendering anything, and trigger then starts the attack from there
    // instead of from zero.
    e.env.hold_at(0.7f);
    EXPECT_EQ(e.env.get_current(), 0.7f);
    e.env.trigger();
    const auto out = e.render(block);
    EXPECT_GE(out.front(), 0.7f);
    // The attack of 0.2 runs over thousands of samples, so its first step has to stay small; a
    // larger one would mean that the level was not taken over.
    EXPECT_LT(out.front(), 0.71f);

    // Nothing broken is carried into the curve.
    e.env.hold_at(std::nanf(""));
    e.env.trigger();
    const auto after = e.render(block);
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](float v) { return std::isfinite(v); }));
}
}  // namespace velkora::test

namespace velkora::test
{
// Blocks run four samples of a curved segment side by side; one sample at a
// time never does. Both must give the same bits through every segment.
TEST(ENVTest, BlocksGiveTheBitsOfSampleBySampleProcessing)
{
    struct Setting
    {
        float attack, decay, sustain, sustain_time, release, shape;
    };
    // The settings mix held and looping sustains, a missing decay, the extremes of the shape and
    // the shortest release, so segments change at many places within a block.
    const Setting settings[] = {{0.3f, 0.4f, 0.5f, 1.0f, 0.3f, 0.0f},
                                {0.1f, 0.2f, 0.7f, 0.3f, 0.2f, -1.0f},
                                {0.5f, 0.0f, 0.2f, 1.0f, 0.6f, 1.0f},
                                {0.0f, 0.05f, 0.0f, 0.1f, 0.0f, 0.4f}};
    for (const double rate : {8000.0, 48000.0, 192000.0})
        for (const Setting& s : settings)
        {
            SCOPED_TRACE(testing::Message() << "rate " << rate << " attack " << s.attack << " shape " << s.shape);
            Envelope blocks(rate);
            Envelope samples(rate);
            for (Envelope* e : {&blocks, &samples})
            {
                e->set(s.attack, s.decay, s.sustain, s.sustain_time, s.release, s.shape);
                e->env.trigger();
            }
            // At 8000 Hz a third is 2666 samples: ten blocks of 256 and one of 106, which is not a
            // multiple of four.
            const int length = static_cast<int>(rate);
            std::vector<float> expected;
            std::vector<float> actual;
            const auto run = [&](int count)
            {
                const auto out = blocks.render(count);
                actual.insert(actual.end(), out.begin(), out.end());
                // Rendering one sample at a time gives process a count of 1, so four samples never
                // run side by side here.
                for (int i = 0; i < count; ++i)
                    expected.push_back(samples.render(1).front());
            };
            run(length / 3);
            // A moving sustain, then the release.
            blocks.set_sustain(s.sustain * 0.5f);
            // Both envelopes have to get the same change after the same number of samples, or
            // their outputs would differ for that reason alone.
            samples.set_sustain(s.sustain * 0.5f);
            run(length / 3);
            blocks.env.release();
            samples.env.release();
            run(length);
            // The loop below indexes both vectors by the size of expected, so the sizes must match
            // first.
            ASSERT_EQ(expected.size(), actual.size());
            // memcmp compares the bits: == would accept 0.0 for -0.0 and reject two identical
            // NaNs.
            for (std::size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(std::memcmp(&expected[i], &actual[i], sizeof(float)), 0)
                    << "sample " << i << ": " << expected[i] << " vs " << actual[i];
        }
}
}  // namespace velkora::test
