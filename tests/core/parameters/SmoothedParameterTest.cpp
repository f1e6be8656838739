/*
 * Drives the smoothers that turn parameter values into one value per sample. smooth_value or
 * smooth_morph fills the value buffer; apply_modulation then changes that buffer in place, while
 * apply_gain writes the value times an envelope to a separate buffer. The last results are also
 * left in the parameter's runtime info. Glides and switch states carry over from one call to the
 * next, so the order and number of calls within a test are part of what it checks. The final test
 * runs the same morph through SmoothManager for a list of parameters.
 */
#include "parameters/GainEnvelope.h"
#include "parameters/Parameter.h"
#include "parameters/SmoothManager.h"
#include "parameters/SmoothedParameter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace velkora
{
namespace
{
// One sample per millisecond, so glide times read as sample counts.
constexpr double test_sample_rate = 1000.0;
// At one sample per millisecond a block lasts 8 ms, so a glide of glide_over_block_ms reaches its
// target on the last sample of the block.
constexpr int block_samples = 8;
constexpr float glide_over_block_ms = 8.0f;
constexpr float no_glide_ms = 0.0f;
constexpr float tolerance = 1e-5f;
// Lies outside the 0 to 1 range of the parameters, so finding it after a call means the buffer was
// not written.
constexpr float scribble = -7.0f;

// Returns a copy, so the samples stay valid when a later call rewrites or resizes the buffer.
// count must not exceed the buffer size.
std::vector<float> read(const float* samples, int count)
{
    return {samples, samples + count};
}

void expect_all(const std::vector<float>& samples, float expected)
{
    for (std::size_t i = 0; i < samples.size(); ++i)
        EXPECT_NEAR(samples[i], expected, tolerance) << "sample " << i;
}

// A straight line from 'from' (before the first sample) to 'to' at the last sample.
void expect_line(const std::vector<float>& samples, float from, float to)
{
    // The start value itself is not a sample: from 0.5 to 0.7 over four samples the line expects
    // 0.55, 0.6, 0.65 and 0.7.
    const auto count = static_cast<float>(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        EXPECT_NEAR(samples[i], from + (to - from) * static_cast<float>(i + 1) / count, tolerance) << "sample " << i;
}

// Puts out one constant level and counts its calls, so a test can tell whether a block rendered
// the envelope, held it, or did neither.
class FakeEnvelope : public GainEnvelope
{
public:
    void render_block(float* out, int num_samples) override
    {
        std::fill(out, out + num_samples, level);
        ++rendered_blocks;
    }
    void hold_at(float held_level) override
    {
        held = held_level;
        ++holds;
    }

    float level = 0.6f;
    int rendered_blocks = 0;
    int holds = 0;
    float held = 0.0f;
};

class SmoothedParameterTest : public testing::Test
{
protected:
    SmoothedParameterTest()
    {
        runtime.set_sample_rate(test_sample_rate);
        runtime.set_block_size(block_samples);
        // Made after the sample rate and block size are set. It is held by pointer so that a test
        // can destroy it while the manager and the parameter still exist.
        smoothed = std::make_unique<SmoothedParameter>(&manager, &level, &runtime);
    }

    std::vector<float> values(int count = block_samples) const { return read(smoothed->get_values(), count); }
    std::vector<float> modulation_values(int count = block_samples) const
    {
        return read(smoothed->get_modulation_values(), count);
    }
    // Stands in for the smoothing step by writing value and modulation depth straight into the
    // buffers. It must be repeated before each apply_modulation, which overwrites the values in
    // place.
    void fill_buffers(float value, float depth)
    {
        std::fill(smoothed->get_values(), smoothed->get_values() + block_samples, value);
        std::fill(smoothed->get_modulation_values(), smoothed->get_modulation_values() + block_samples, depth);
    }
    // The switch glides take their length from the morph smoothing.
    void set_switch_glide(float glide_ms)
    {
        // This is a full morph and writes the buffers as well, so call it before fill_buffers, not
        // after.
        smoothed->smooth_morph(false, false, glide_ms, nullptr, 0.0f, left, right, block_samples);
    }
    // Takes the position from the number; morph_by_buffer passes true for the second flag and
    // takes one position per sample instead, so its buffer must hold block_samples entries.
    void morph(float position, float glide_ms = no_glide_ms, int count = block_samples, bool stop_glide = false)
    {
        smoothed->smooth_morph(stop_glide, false, glide_ms, nullptr, position, left, right, count);
    }
    void morph_by_buffer(const std::vector<float>& buffer, float glide_ms)
    {
        smoothed->smooth_morph(false, true, glide_ms, buffer.data(), 0.0f, left, right, block_samples);
    }

    // The smoother's destructor clears its link in the parameter and its entry in the manager, so
    // runtime, manager and parameters are declared before it and destroyed after it.
    RuntimeNotifyer runtime;
    SmoothManager manager{&runtime};
    // The last argument is the modulation amount. Zero still counts as having one; a parameter
    // built without the argument reports NO_MODULATION.
    Parameter level{0.0f, 1.0f, 0.5f, 1000, "T_0_level", "T_level", 0.0f};
    Parameter left{0.0f, 1.0f, 0.5f, 1000, "T_0_level", "T_level", 0.0f};
    Parameter right{0.0f, 1.0f, 0.5f, 1000, "T_0_level", "T_level", 0.0f};
    std::unique_ptr<SmoothedParameter> smoothed;
};

TEST_F(SmoothedParameterTest, RegistersWithItsManagerOnlyWhenGivenOne)
{
    EXPECT_EQ(level.get_runtime_info().smoothed_parameter, smoothed.get());
    EXPECT_EQ(manager.get_smoothed_parameters(), std::vector<SmoothedParameter*>{smoothed.get()});

    // Without a manager the smoother still works on the parameter, but the parameter gets no link
    // to it and the manager's list stays at one entry.
    SmoothedParameter morph_copy(nullptr, &left, &runtime);
    EXPECT_EQ(left.get_runtime_info().smoothed_parameter, nullptr);
    EXPECT_EQ(manager.get_smoothed_parameters().size(), 1u);

    // Destroying the smoother must undo both links, or the parameter and the manager would keep a
    // dangling pointer.
    smoothed.reset();
    EXPECT_EQ(level.get_runtime_info().smoothed_parameter, nullptr);
    EXPECT_TRUE(manager.get_smoothed_parameters().empty());
}

TEST_F(SmoothedParameterTest, FirstGlideRisesFromTheRampStartToTheValue)
{
    // Four samples of glide in a block of eight: samples 0 to 3 rise to 0.5 and the rest stay
    // there.
    constexpr float glide_ms = 4.0f;
    smoothed->smooth_value(glide_ms, block_samples);

    const auto samples = values();
    expect_line({samples.begin(), samples.begin() + 4}, LinearRamp::INITIAL_LEVEL, 0.5f);
    // Starts at the glide's last sample and compares exactly: the ramp has to land on the target
    // itself, without a rounding remainder.
    for (std::size_t i = 3; i < samples.size(); ++i)
        EXPECT_EQ(samples[i], 0.5f);
    EXPECT_EQ(level.get_runtime_info().last_smoothed_value, 0.5f);
}

TEST_F(SmoothedParameterTest, GlideContinuesAcrossPartialBlocks)
{
    smoothed->smooth_value(no_glide_ms, block_samples);
    level.set_value(0.9f);

    // Half of an 8 ms glide from 0.5 to 0.9 gets to 0.7. The second call has the same target and
    // must carry on; a restart from 0.7 would only reach 0.8.
    smoothed->smooth_value(glide_over_block_ms, 4);
    expect_line(values(4), 0.5f, 0.7f);
    smoothed->smooth_value(glide_over_block_ms, 4);
    expect_line(values(4), 0.7f, 0.9f);
    EXPECT_EQ(values(4).back(), 0.9f);
}

TEST_F(SmoothedParameterTest, SettledValueWritesItsBufferOnceUntilTheNextChange)
{
    constexpr float glide_ms = 4.0f;
    smoothed->smooth_value(glide_ms, block_samples);
    // The first call ends its glide inside the block, so a second one is needed to fill the whole
    // buffer with the settled value.
    smoothed->smooth_value(glide_ms, block_samples);
    expect_all(values(), 0.5f);

    // Overwrites the settled buffer by hand. The next call must leave it alone, which shows that
    // an unchanged value costs no further write.
    std::fill(smoothed->get_values(), smoothed->get_values() + block_samples, scribble);
    smoothed->smooth_value(glide_ms, block_samples);
    expect_all(values(), scribble);

    // A change without glide time has no glide samples, yet must still be written.
    level.set_value(0.25f);
    smoothed->smooth_value(no_glide_ms, block_samples);
    expect_all(values(), 0.25f);
}

TEST_F(SmoothedParameterTest, BlockSizeChangeResizesAndRefillsBeforeTheNextBlock)
{
    constexpr int larger_block = 16;
    smoothed->smooth_value(no_glide_ms, block_samples);
    left.set_modulation_amount(0.5f);
    right.set_modulation_amount(0.5f);

    runtime.set_block_size(larger_block);
    // Checked before any smoothing call, so the resize has to come from the notification itself.
    // ASSERT stops the test here, as the reads below would otherwise run past a shorter buffer.
    ASSERT_EQ(smoothed->get_buffer_size(), larger_block);

    // The value has not changed since it settled, yet the new buffer must be filled; skipping the
    // write as for a settled value would leave it without the 0.5.
    smoothed->smooth_value(no_glide_ms, larger_block);
    expect_all(values(larger_block), 0.5f);
    morph(0.5f, no_glide_ms, larger_block);
    expect_all(modulation_values(larger_block), 0.5f);
}

// A positive depth covers that share of the way up to 1, a negative one that share of the way down
// to 0, both scaled by the modulator. So 0.2 with depth 0.5 gives 0.2 + 0.5 * 0.8 = 0.6, and with
// depth -0.5 and modulator 0.5 it gives 0.2 - 0.25 * 0.2 = 0.15.
struct ModulationCase
{
    float value;
    float depth;
    float modulator;
    float expected;
};

class ModulationDepth : public SmoothedParameterTest, public testing::WithParamInterface<ModulationCase>
{
};

TEST_P(ModulationDepth, PushesTowardTheBoundOfItsSign)
{
    const ModulationCase& c = GetParam();
    fill_buffers(c.value, c.depth);
    const std::vector<float> modulator(block_samples, c.modulator);

    // No switch glide has been set, so the modulation must act in full from the first sample.
    smoothed->apply_modulation(true, modulator.data(), block_samples);

    expect_all(values(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ModulationDepth,
                         testing::Values(ModulationCase{0.5f, 1.0f, 1.0f, 1.0f}, ModulationCase{0.5f, -1.0f, 1.0f, 0.0f},
                                         ModulationCase{0.2f, 0.5f, 1.0f, 0.6f},
                                         ModulationCase{0.2f, -0.5f, 0.5f, 0.15f},
                                         // The modulator is taken within [0, 1].
                                         ModulationCase{0.5f, 0.5f, 3.0f, 0.75f},
                                         ModulationCase{0.5f, 1.0f, -1.0f, 0.5f}));

TEST_F(SmoothedParameterTest, SwitchingModulationGlidesInAndOutOverTheMorphGlideTime)
{
    // Comes first because the morph call behind it writes the buffers too. The block with
    // modulation off that follows settles the switch at off, so that switching on has something to
    // glide from.
    set_switch_glide(glide_over_block_ms);
    const std::vector<float> full(block_samples, 1.0f);
    fill_buffers(0.5f, 1.0f);
    smoothed->apply_modulation(false, full.data(), block_samples);

    fill_buffers(0.5f, 1.0f);
    smoothed->apply_modulation(true, full.data(), block_samples);
    expect_line(values(), 0.5f, 1.0f);

    // Settled in: the modulator passes straight through.
    const std::vector<float> pattern = {0.0f, 0.5f, 1.0f, 0.25f, 0.75f, 0.0f, 0.5f, 1.0f};
    fill_buffers(0.5f, 1.0f);
    smoothed->apply_modulation(true, pattern.data(), block_samples);
    for (int i = 0; i < block_samples; ++i)
        EXPECT_NEAR(values()[static_cast<std::size_t>(i)], 0.5f + 0.5f * pattern[static_cast<std::size_t>(i)],
                    tolerance);
    EXPECT_EQ(level.get_runtime_info().last_modulation_output, 1.0f);

    fill_buffers(0.5f, 1.0f);
    smoothed->apply_modulation(false, full.data(), block_samples);
    expect_line(values(), 1.0f, 0.5f);
    // Zero although the value ends at 0.5: this field reports the switched modulator, not the
    // modulated value.
    EXPECT_EQ(level.get_runtime_info().last_modulation_output, 0.0f);

    // Once settled at off, apply_modulation must not touch the buffer at all, so the filler
    // survives.
    fill_buffers(scribble, 1.0f);
    smoothed->apply_modulation(false, full.data(), block_samples);
    expect_all(values(), scribble);
}

TEST_F(SmoothedParameterTest, ModulationOnASettledValueDoesNotPileUp)
{
    const std::vector<float> full(block_samples, 1.0f);
    smoothed->smooth_value(no_glide_ms, block_samples);
    std::fill(smoothed->get_modulation_values(), smoothed->get_modulation_values() + block_samples, 0.5f);

    // Each block must start from the plain 0.5 again and give 0.5 + 0.5 * 0.5 = 0.75. If smoothing
    // skipped its write because the value is settled, the second block would modulate 0.75 and
    // reach 0.875.
    for (int block = 0; block < 3; ++block)
    {
        smoothed->smooth_value(no_glide_ms, block_samples);
        smoothed->apply_modulation(true, full.data(), block_samples);
        expect_all(values(), 0.75f);
    }
}

TEST_F(SmoothedParameterTest, EnvelopedGainScalesTheValueAndSwitchesOffWithoutAGlideTime)
{
    FakeEnvelope envelope;
    std::vector<float> buffer(block_samples);
    smoothed->smooth_value(no_glide_ms, block_samples);

    smoothed->apply_gain(true, envelope, buffer.data(), block_samples);
    expect_all(buffer, 0.3f);
    EXPECT_NEAR(level.get_runtime_info().last_modulation_output, 0.3f, tolerance);

    // With no glide time the gain falls back to the plain value at once. The envelope is not
    // rendered for this block but held at 0.5.
    smoothed->apply_gain(false, envelope, buffer.data(), block_samples);
    expect_all(buffer, 0.5f);
    EXPECT_EQ(envelope.rendered_blocks, 1);
    EXPECT_EQ(envelope.holds, 1);
    EXPECT_EQ(envelope.held, 0.5f);
}

TEST_F(SmoothedParameterTest, GainSwitchGlidesBothWaysAndStopsTheEnvelopeOnceSettled)
{
    FakeEnvelope envelope;
    std::vector<float> buffer(block_samples);
    set_switch_glide(glide_over_block_ms);
    fill_buffers(0.5f, 0.0f);

    // The first block is enveloped from its first sample, 0.5 * 0.6 = 0.3, although a switch glide
    // is set: there is no earlier state to glide from.
    smoothed->apply_gain(true, envelope, buffer.data(), block_samples);
    expect_all(buffer, 0.3f);

    // While gliding out the envelope is still needed, so it is rendered a second time and not yet
    // held.
    smoothed->apply_gain(false, envelope, buffer.data(), block_samples);
    expect_line(buffer, 0.3f, 0.5f);
    EXPECT_EQ(envelope.rendered_blocks, 2);
    EXPECT_EQ(envelope.holds, 0);

    // Unlike apply_modulation, apply_gain must write its output even when settled at off, since
    // the result goes to a separate buffer.
    std::fill(buffer.begin(), buffer.end(), scribble);
    smoothed->apply_gain(false, envelope, buffer.data(), block_samples);
    expect_all(buffer, 0.5f);
    EXPECT_EQ(envelope.rendered_blocks, 2);
    EXPECT_EQ(envelope.held, 0.5f);

    // Gliding back in starts at the plain 0.5 and ends at 0.5 * 0.2 = 0.1; the block after it then
    // stays at 0.1.
    envelope.level = 0.2f;
    smoothed->apply_gain(true, envelope, buffer.data(), block_samples);
    expect_line(buffer, 0.5f, 0.1f);
    smoothed->apply_gain(true, envelope, buffer.data(), block_samples);
    expect_all(buffer, 0.1f);
}

// Blocks longer than the runs the switch ramps take side by side, with a
// switch glide that ends between two of them at an odd sample.
TEST(SmoothedParameterLongBlocks, SwitchGlideHandsOverToFollowingInsideTheBlock)
{
    constexpr int long_block = 301;
    constexpr int glide_samples = 131;
    RuntimeNotifyer runtime;
    runtime.set_sample_rate(test_sample_rate);
    runtime.set_block_size(long_block);
    SmoothManager manager{&runtime};
    Parameter level{0.0f, 1.0f, 0.5f, 1000, "T_0_level", "T_level", 0.0f};
    Parameter side{0.0f, 1.0f, 0.5f, 1000, "T_0_level", "T_level", 0.0f};
    SmoothedParameter smoothed(&manager, &level, &runtime);
    smoothed.smooth_morph(false, false, static_cast<float>(glide_samples), nullptr, 0.0f, side, side, long_block);
    // From below the switch range to above it, so that both clamps act.
    std::vector<float> modulator(long_block);
    // Runs from -0.5 at sample 0 to 1.5 at sample 300; switched() gives the same curve held within
    // 0 and 1, as the smoother is expected to use it.
    for (int i = 0; i < long_block; ++i)
        modulator[static_cast<std::size_t>(i)] = -0.5f + 2.0f * static_cast<float>(i) / (long_block - 1);
    const auto switched = [&](int i) { return std::clamp(modulator[static_cast<std::size_t>(i)], 0.0f, 1.0f); };
    const auto fill = [&](float* buffer, float value) { std::fill(buffer, buffer + long_block, value); };

    fill(smoothed.get_modulation_values(), 1.0f);
    fill(smoothed.get_values(), 0.5f);
    smoothed.apply_modulation(true, modulator.data(), long_block);
    const std::vector<float> modulated = read(smoothed.get_values(), long_block);
    // Sample 130 is the last of the glide and must already match the modulator exactly, as must
    // each one after the hand-over.
    for (int i = glide_samples - 1; i < long_block; ++i)
        EXPECT_NEAR(modulated[static_cast<std::size_t>(i)], 0.5f + 0.5f * switched(i), tolerance) << "sample " << i;
    EXPECT_EQ(level.get_runtime_info().last_modulation_output, 1.0f);
    // Switched off, it glides back from where following left it.
    fill(smoothed.get_values(), 0.5f);
    smoothed.apply_modulation(false, modulator.data(), long_block);
    // Following ended at a switch level of 1, so the first of 131 glide samples has come down by
    // 1/131.
    EXPECT_NEAR(smoothed.get_values()[0], 0.5f + 0.5f * (1.0f - 1.0f / glide_samples), tolerance);
    EXPECT_NEAR(smoothed.get_values()[glide_samples - 1], 0.5f, tolerance);

    // The enveloped gain follows its envelope through the same hand-over.
    class RisingEnvelope : public GainEnvelope
    {
    public:
        // Keeps only a reference, so the vector must outlive the envelope and hold at least as
        // many samples as a block asks for.
        explicit RisingEnvelope(const std::vector<float>& levels) : shape(levels) {}
        void render_block(float* out, int num_samples) override { std::copy_n(shape.begin(), num_samples, out); }
        void hold_at(float) override {}

    private:
        const std::vector<float>& shape;
    } envelope(modulator);
    fill(smoothed.get_values(), 0.5f);
    std::vector<float> gain(long_block);
    // Settles the gain at off first, so that the next call glides in from the plain value. The
    // value buffer needs no refill in between, as the output goes to gain.
    smoothed.apply_gain(false, envelope, gain.data(), long_block);
    smoothed.apply_gain(true, envelope, gain.data(), long_block);
    for (int i = glide_samples - 1; i < long_block; ++i)
        EXPECT_NEAR(gain[static_cast<std::size_t>(i)], 0.5f * switched(i), tolerance) << "sample " << i;
    // On the first glide sample the plain value still weighs 130/131 and the envelope 1/131.
    EXPECT_NEAR(gain[0], 0.5f * (1.0f - 1.0f / glide_samples) + 0.5f * switched(0) / glide_samples, tolerance);
}

struct BlendCase
{
    float position;
    float expected_value;
    float expected_modulation;
};

class MorphBlend : public SmoothedParameterTest, public testing::WithParamInterface<BlendCase>
{
};

TEST_P(MorphBlend, BlendsValueAndModulationAmountAtThePosition)
{
    const BlendCase& c = GetParam();
    left.set_value(0.2f);
    right.set_value(0.6f);
    left.set_modulation_amount(-0.5f);
    right.set_modulation_amount(0.5f);

    morph(c.position);

    expect_all(values(), c.expected_value);
    expect_all(modulation_values(), c.expected_modulation);
    EXPECT_NEAR(level.get_runtime_info().last_smoothed_value, c.expected_value, tolerance);
    EXPECT_NEAR(level.get_runtime_info().last_modulation_amount, c.expected_modulation, tolerance);
}

INSTANTIATE_TEST_SUITE_P(Positions, MorphBlend,
                         testing::Values(BlendCase{0.0f, 0.2f, -0.5f}, BlendCase{0.25f, 0.3f, -0.25f},
                                         BlendCase{1.0f, 0.6f, 0.5f},
                                         // Positions outside the range are held at its ends.
                                         BlendCase{1.5f, 0.6f, 0.5f}));

TEST_F(SmoothedParameterTest, MorphWithoutModulationAmountLeavesTheModulationBufferAlone)
{
    // Both sides do have a modulation amount; it is the smoothed parameter's own lack of one that
    // must keep the modulation buffer unwritten.
    Parameter plain(0.0f, 1.0f, 0.5f, 1000, "T_0_plain", "T_plain");
    SmoothedParameter smoothed_plain(nullptr, &plain, &runtime);
    std::fill(smoothed_plain.get_modulation_values(), smoothed_plain.get_modulation_values() + block_samples,
              scribble);

    smoothed_plain.smooth_morph(false, false, no_glide_ms, nullptr, 0.5f, left, right, block_samples);

    expect_all(read(smoothed_plain.get_modulation_values(), block_samples), scribble);
    EXPECT_EQ(plain.get_runtime_info().last_modulation_amount, NO_MODULATION);
    EXPECT_EQ(plain.get_runtime_info().last_smoothed_value, 0.5f);
}

TEST_F(SmoothedParameterTest, SideChangesGlideOverTheGlideTime)
{
    left.set_value(0.2f);
    right.set_value(0.6f);
    morph(0.5f);
    expect_all(values(), 0.4f);

    // The position stays at 0.5 and only a side moves, so the blend goes from 0.4 to 0.6 and has
    // to glide there instead of jumping.
    right.set_value(1.0f);
    morph(0.5f, glide_over_block_ms);
    expect_line(values(), 0.4f, 0.6f);
}

TEST_F(SmoothedParameterTest, PositionGlidesThenFollowsTheModulatorAfterASwitchGlide)
{
    // With sides 0 and 1 the value is the morph position itself.
    left.set_value(0.0f);
    right.set_value(1.0f);
    morph(0.0f, glide_over_block_ms);

    morph(1.0f, glide_over_block_ms);
    expect_line(values(), 0.0f, 1.0f);

    // Changing from a fixed position to a buffer glides from 1 to the buffer's 0.5 over one block.
    // Only then are the samples of the pattern followed directly, with 2 and -1 held at 1 and 0.
    morph_by_buffer(std::vector<float>(block_samples, 0.5f), glide_over_block_ms);
    expect_line(values(), 1.0f, 0.5f);

    const std::vector<float> pattern = {0.0f, 0.25f, 1.0f, 2.0f, -1.0f, 0.75f, 0.5f, 1.0f};
    morph_by_buffer(pattern, glide_over_block_ms);
    const std::vector<float> expected = {0.0f, 0.25f, 1.0f, 1.0f, 0.0f, 0.75f, 0.5f, 1.0f};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(values()[i], expected[i], tolerance) << "sample " << i;

    // Going back to a fixed position starts at the last position followed, the 1.0 that ends the
    // pattern.
    morph(0.0f, glide_over_block_ms);
    expect_line(values(), 1.0f, 0.0f);
}

TEST_F(SmoothedParameterTest, StopGlideRestartsThePositionGlideFromWhereItIs)
{
    constexpr int half_block = block_samples / 2;
    left.set_value(0.0f);
    right.set_value(1.0f);
    morph(0.0f, glide_over_block_ms);

    morph(1.0f, glide_over_block_ms, half_block);
    expect_line(values(half_block), 0.0f, 0.5f);

    // Stopping the glide starts a new one of full length from 0.5, so half a block gets to 0.75.
    // Without the flag the old glide would finish at 1.
    morph(1.0f, glide_over_block_ms, half_block, true);
    expect_line(values(half_block), 0.5f, 0.75f);
}

TEST(SmoothManager, MorphsEnabledRegisteredMembersFromTheirOwnEntryOfEachSide)
{
    RuntimeNotifyer runtime;
    runtime.set_block_size(block_samples);
    SmoothManager manager(&runtime);
    Parameter first(0.0f, 1.0f, 0.5f, 1000, "T_0_first", "T_first");
    Parameter disabled(0.0f, 1.0f, 0.5f, 1000, "T_0_disabled", "T_disabled");
    Parameter outsider(0.0f, 1.0f, 0.5f, 1000, "T_0_outsider", "T_outsider");
    Parameter second(0.0f, 1.0f, 0.5f, 1000, "T_0_second", "T_second");
    // Declared after the manager and the parameters, so the smoothers are destroyed while both
    // still exist.
    std::vector<std::unique_ptr<SmoothedParameter>> smoothed;
    for (Parameter* parameter : {&first, &disabled, &outsider, &second})
    {
        smoothed.push_back(std::make_unique<SmoothedParameter>(&manager, parameter, &runtime));
        std::fill(smoothed.back()->get_values(), smoothed.back()->get_values() + block_samples, scribble);
    }
    // Disabled after registering, so the manager still lists it and has to check the flag when
    // morphing.
    disabled.get_runtime_info().enabled = false;

    Parameter left_second(0.0f, 1.0f, 0.0f, 1000, "T_0_second", "T_second");
    Parameter left_disabled(0.0f, 1.0f, 0.0f, 1000, "T_0_disabled", "T_disabled");
    Parameter left_first(0.0f, 1.0f, 0.2f, 1000, "T_0_first", "T_first");
    Parameter right_second(0.0f, 1.0f, 1.0f, 1000, "T_0_second", "T_second");
    Parameter right_disabled(0.0f, 1.0f, 1.0f, 1000, "T_0_disabled", "T_disabled");
    Parameter right_first(0.0f, 1.0f, 0.6f, 1000, "T_0_first", "T_first");
    // Listed in another order than the smoothers were made.
    const std::vector<Parameter*> members = {&second, &disabled, &first};
    // Entry i of each side belongs to entry i of members, so the three lists must keep the same
    // order and length.
    const std::vector<Parameter*> left = {&left_second, &left_disabled, &left_first};
    const std::vector<Parameter*> right = {&right_second, &right_disabled, &right_first};

    manager.smooth_morph_members(false, false, nullptr, block_samples, no_glide_ms, 0.25f, members, left, right);

    // The first smoother takes 0.2 + 0.25 * 0.4 = 0.3. Pairing by the order of registration would
    // have given it the entries of "second" and thus 0.25.
    expect_all(read(smoothed[0]->get_values(), block_samples), 0.3f);
    expect_all(read(smoothed[1]->get_values(), block_samples), scribble);
    // Registered and enabled, but not among the members, so it is left alone like the disabled
    // one.
    expect_all(read(smoothed[2]->get_values(), block_samples), scribble);
    expect_all(read(smoothed[3]->get_values(), block_samples), 0.25f);
}
}  // namespace
}  // namespace velkora
