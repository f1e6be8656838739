// The per-block paths run on the audio thread and must never allocate.

#include "parameters/GainEnvelope.h"
#include "parameters/Parameter.h"
#include "parameters/SmoothManager.h"
#include "parameters/SmoothedParameter.h"
#include "parameters/Smoother.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace velkora
{
namespace
{
using test::count_allocations;

constexpr double test_sample_rate = 44100.0;
constexpr int block_samples = 64;
constexpr float glide_ms = 5.0f;
constexpr int blocks_per_run = 8;

// Counts callbacks in a plain int, so the listener adds no allocation of its own to the measured
// region. The total later proves that the setters really notified someone.
class CountingListener : public ParameterListener
{
public:
    void on_value_changed(Parameter*) override { ++heard; }
    void on_value_set_by_automation(Parameter*) override { ++heard; }
    void on_value_set_by_morph(Parameter*) override { ++heard; }
    void on_modulation_changed(Parameter*) override { ++heard; }

    int heard = 0;
};

// Fills the buffer without touching the heap. With 64 samples it writes 0, 1/64 and so on up to
// 63/64, never reaching 1.
class RampingEnvelope : public GainEnvelope
{
public:
    void render_block(float* out, int num_samples) override
    {
        for (int i = 0; i < num_samples; ++i)
            out[i] = static_cast<float>(i) / static_cast<float>(num_samples);
    }
    void hold_at(float) override {}
};

// Keeps the integer alive past the lambda. An allocation that never leaves the lambda may be
// optimised away, and the counter would then have nothing to see.
std::unique_ptr<int> escaped;

// Guards the zero checks below: a counter stuck at zero would let them pass whatever the code did.
TEST(Allocation, CounterSeesAnAllocation)
{
    const long allocations = count_allocations([] { escaped = std::make_unique<int>(7); });
    EXPECT_EQ(allocations, 1);
}

class PerBlockAllocation : public testing::Test
{
protected:
    PerBlockAllocation()
    {
        // Rate and block size are set before the smoothed parameters are built, and all of this
        // setup runs outside the counted lambdas.
        runtime.set_sample_rate(test_sample_rate);
        runtime.set_block_size(block_samples);
        for (std::size_t i = 0; i < masters.size(); ++i)
        {
            smoothed.push_back(std::make_unique<SmoothedParameter>(&manager, masters[i].get(), &runtime));
            members.push_back(masters[i].get());
            left_members.push_back(lefts[i].get());
            right_members.push_back(rights[i].get());
            masters[i]->add_host_listener(&listener);
        }
        // A sawtooth from 0 to 0.9375 that repeats every 16 samples, so four cycles fill the
        // block.
        for (int i = 0; i < block_samples; ++i)
            modulator[static_cast<std::size_t>(i)] = static_cast<float>(i % 16) / 16.0f;
    }

    // Static because the captureless lambdas that initialise the three parameter lists below call
    // it without an object.
    static std::unique_ptr<Parameter> make_parameter(float value)
    {
        return std::make_unique<Parameter>(0.0f, 1.0f, value, 1000, "T_0_level", "T_level", 0.25f);
    }

    // Every per-block path in both of its modes, with values changing between blocks.
    void run_blocks(int first_block, int num_samples)
    {
        // The block number drives every pattern below. A second run that starts at 8 therefore
        // continues the sequence instead of repeating the first.
        for (int block = first_block; block < first_block + blocks_per_run; ++block)
        {
            const bool odd = block % 2 != 0;
            const float fraction = static_cast<float>(block % 10) / 10.0f;
            masters[0]->set_value(fraction);
            masters[1]->set_value_by_automation(fraction);
            masters[2]->set_value_by_morph(fraction);
            masters[2]->set_modulation_amount(fraction - 0.5f);
            // Set after this block's set_value on the same parameter, so that setter meets the new
            // value one block later.
            masters[0]->ignore_listener = odd ? &listener : nullptr;
            lefts[1]->set_value_silently(fraction);

            smoothed[0]->smooth_value(glide_ms, num_samples);
            // Blocks 0, 1, 2 and 5 already cover all four combinations of the two flags.
            manager.smooth_morph_members(block % 5 == 0, odd, modulator.data(), num_samples, glide_ms, fraction,
                                         members, left_members, right_members);
            smoothed[1]->smooth_morph(false, !odd, glide_ms, modulator.data(), fraction, *lefts[1], *rights[1],
                                      num_samples);
            smoothed[1]->apply_modulation(odd, modulator.data(), num_samples);
            smoothed[2]->apply_gain(block % 3 == 0, envelope, gain.data(), num_samples);

            // The window goes 1, 101, 201 up to 601 and drops back to 1 at block 7, so it both
            // grows and shrinks while samples flow.
            smoother.set_window_ms(1 + block % 7 * 100, false);
            for (int i = 0; i < num_samples; ++i)
                smoother.add_and_get_mean(gain[static_cast<std::size_t>(i)]);
        }
    }

    // Declared before the manager and the smoother because their initialisers take its address; it
    // is also destroyed after them.
    RuntimeNotifyer runtime;
    SmoothManager manager{&runtime};
    Smoother smoother{&runtime, 30};
    std::vector<std::unique_ptr<Parameter>> masters = [] {
        std::vector<std::unique_ptr<Parameter>> list;
        for (float value : {0.1f, 0.5f, 0.9f})
            list.push_back(make_parameter(value));
        return list;
    }();
    std::vector<std::unique_ptr<Parameter>> lefts = [] {
        std::vector<std::unique_ptr<Parameter>> list;
        for (float value : {0.0f, 0.2f, 0.4f})
            list.push_back(make_parameter(value));
        return list;
    }();
    std::vector<std::unique_ptr<Parameter>> rights = [] {
        std::vector<std::unique_ptr<Parameter>> list;
        for (float value : {1.0f, 0.8f, 0.6f})
            list.push_back(make_parameter(value));
        return list;
    }();
    // Declared after the manager and the parameters it points to, so it is destroyed before them.
    std::vector<std::unique_ptr<SmoothedParameter>> smoothed;
    std::vector<Parameter*> members;
    std::vector<Parameter*> left_members;
    std::vector<Parameter*> right_members;
    CountingListener listener;
    RampingEnvelope envelope;
    // Parentheses make 64 zeros; braces would make a single element of value 64.
    std::vector<float> modulator = std::vector<float>(block_samples);
    std::vector<float> gain = std::vector<float>(block_samples);
};

// The very first blocks are counted, with no warm-up run to hide a lazy allocation.
TEST_F(PerBlockAllocation, SmoothingModulationGainMorphAndSettersAllocateNothing)
{
    const long allocations = count_allocations([this] { run_blocks(0, block_samples); });

    EXPECT_EQ(allocations, 0);
    EXPECT_GT(listener.heard, 0);
}

TEST_F(PerBlockAllocation, NothingAfterABlockSizeChangeEither)
{
    constexpr int smaller_block = block_samples / 2;
    run_blocks(0, block_samples);
    // Stays outside the counted lambda, so only the blocks of 32 samples that follow it are
    // measured.
    runtime.set_block_size(smaller_block);

    const long allocations = count_allocations([this] { run_blocks(blocks_per_run, smaller_block); });

    EXPECT_EQ(allocations, 0);
}
}  // namespace
}  // namespace velkora
