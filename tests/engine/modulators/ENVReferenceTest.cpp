// The envelope against its frozen form, bit for bit: every segment, looping
// sustains, retriggers and releases at any sample of a block, a sustain that
// moves per sample, every shape, rates across the range, blocks of 1, 7 and 512.

#include "ReferenceENV.h"
#include "modulators/ENV.h"
#include "common/CpuFeatures.h"

#include "data/ENVData.h"
#include "data/LookupTables.h"
#include "parameters/RuntimeNotifyer.h"
#include "parameters/SmoothManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <vector>

namespace velkora::test
{
namespace
{
constexpr int buffer_size = 512;

class ENVReference : public testing::Test
{
protected:
    void configure(double rate, std::mt19937& random)
    {
        notifyer.set_sample_rate(rate);
        notifyer.set_block_size(buffer_size);
        std::uniform_real_distribution<float> time(0.0f, 0.35f);
        std::uniform_real_distribution<float> shape(-1.0f, 1.0f);
        std::uniform_int_distribution<int> pick(0, 5);
        const float sustains[] = {0.0f, -0.0f, 1.0f, 0.6f, 0.25f, 0.9f};
        data.attack.set_value(pick(random) == 0 ? 0.0f : time(random));
        data.decay.set_value(pick(random) == 0 ? 0.0f : time(random));
        data.sustain.set_value(sustains[pick(random)]);
        // Looping sustains are where a flat curved segment runs.
        data.retrigger.set_value(pick(random) < 2 ? 1.0f : time(random) * 0.5f);
        data.release.set_value(time(random));
        data.shape.set_value(pick(random) == 0 ? static_cast<float>(pick(random) % 3 - 1) : shape(random));
    }

    // One block of count samples, the event (if any) at sample at; a moving
    // sustain is written into the smoothed buffer sample by sample.
    void block(int count, int at, int event, bool moving, std::mt19937& random)
    {
        data.sustain_smoothed.smooth_value(0.0f, buffer_size);
        data.shape_smoothed.smooth_value(0.0f, buffer_size);
        if (moving)
        {
            std::uniform_real_distribution<float> level(0.0f, 1.0f);
            float* values = data.sustain_smoothed.get_values();
            // Runs of a held value between the steps, as a stepped control gives.
            float value = level(random);
            for (int i = 0; i < buffer_size; ++i)
            {
                if (random() % 5 == 0)
                    value = level(random);
                values[i] = value;
            }
        }
        std::vector<float> got(static_cast<std::size_t>(count));
        std::vector<float> expected(static_cast<std::size_t>(count));
        envelope.process(got.data(), at);
        reference.process(expected.data(), at);
        if (event == 1)
        {
            envelope.trigger();
            reference.trigger();
        }
        else if (event == 2)
        {
            envelope.release();
            reference.release();
        }
        envelope.process(got.data() + at, count - at);
        reference.process(expected.data() + at, count - at);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(got[static_cast<std::size_t>(i)]),
                      std::bit_cast<std::uint32_t>(expected[static_cast<std::size_t>(i)]))
                << "sample " << i << " of " << count << ": " << got[static_cast<std::size_t>(i)] << " vs "
                << expected[static_cast<std::size_t>(i)];
        ASSERT_EQ(envelope.get_stage(), reference.get_stage());
        ASSERT_EQ(std::bit_cast<std::uint32_t>(envelope.get_current()),
                  std::bit_cast<std::uint32_t>(reference.get_current()));
        ASSERT_EQ(std::bit_cast<std::uint32_t>(envelope.get_display_level()),
                  std::bit_cast<std::uint32_t>(reference.get_display_level()));
    }

    RuntimeNotifyer notifyer;
    SmoothManager manager{&notifyer};
    ENVData data{0, &manager, &notifyer};
    std::vector<float> sine = make_sine_table();
    std::vector<float> cosine = make_cosine_table();
    std::vector<float> exp = make_exp_table();
    ENV envelope{&notifyer, data, sine.data(), cosine.data(), exp.data()};
    ReferenceENV reference{&notifyer, data, sine.data(), cosine.data(), exp.data()};
};

TEST_F(ENVReference, RandomSettingsEventsAndBlocksGiveTheReferenceBits)
{
    std::mt19937 random(16);
    std::uniform_real_distribution<double> rate(8000.0, 192000.0);
    std::uniform_int_distribution<int> pick(0, 99);
    constexpr int block_sizes[] = {1, 7, 512};
    // Odd trials run the 128-bit lanes on a machine that has 256-bit ones.
    struct WideLanesRestored
    {
        ~WideLanesRestored() { simd::allow_avx2_lanes(true); }
    } restored;
    for (int trial = 0; trial < 120; ++trial)
    {
        SCOPED_TRACE(trial);
        simd::allow_avx2_lanes(trial % 2 == 0);
        const double sample_rate = trial % 4 == 0 ? 8000.0 : trial % 4 == 1 ? 192000.0 : rate(random);
        configure(sample_rate, random);
        const int size = block_sizes[trial % 3];
        // Several seconds per trial at blocks of 512; fewer samples at the smaller sizes.
        const int blocks = size == 512 ? 600 : size == 7 ? 6000 : 12000;
        const bool moving = trial % 5 == 4;
        envelope.trigger();
        reference.trigger();
        for (int b = 0; b < blocks; ++b)
        {
            // Retriggers and releases now and then, at every offset in the block.
            const int roll = pick(random);
            const int event = roll < 2 ? 1 : roll < 3 ? 2 : 0;
            const int at = event == 0 ? 0 : static_cast<int>(random() % static_cast<unsigned>(size + 1));
            block(size, at, event, moving && pick(random) < 50, random);
            if (HasFatalFailure())
                return;
        }
        // Ends at idle or holding, each from its own state.
        envelope.release();
        reference.release();
        for (int b = 0; b < 200; ++b)
        {
            block(size, 0, 0, false, random);
            if (HasFatalFailure())
                return;
        }
    }
}

TEST_F(ENVReference, ArpeggiatedRetriggersAtEveryOffsetGiveTheReferenceBits)
{
    // A retrigger every 1/16 at 120 bpm against blocks of 512: the steps fall
    // at every sample offset of the block in turn.
    std::mt19937 random(7);
    for (const double sample_rate : {8000.0, 44100.0, 192000.0})
    {
        configure(sample_rate, random);
        data.retrigger.set_value(1.0f);
        const int step = static_cast<int>(sample_rate / 8.0) + 3;
        std::int64_t clock = 0;
        for (int b = 0; b < 2000; ++b)
        {
            const std::int64_t next_step = (clock / step + 1) * step;
            const int at = static_cast<int>(next_step - clock);
            block(buffer_size, at < buffer_size ? at : 0, at < buffer_size ? 1 : 0, false, random);
            if (HasFatalFailure())
                return;
            clock += buffer_size;
        }
    }
}
}  // namespace
}  // namespace velkora::test
