// The pattern as the voice plays it: which step a restart plays, and a
// pattern of silent steps.

#include "voice/VoiceFixture.h"

#include "oscillators/MasterOSC.h"

namespace velkora
{
namespace
{
constexpr int block = 512;

class ArpPattern : public test::VoiceTest
{
protected:
    ArpPattern()
    {
        prepare(44100.0, block);
        arp().is_on.set_value(1.0f);
    }

    void render_blocks(int blocks)
    {
        for (int b = 0; b < blocks; ++b)
            render(block);
    }
};

TEST_F(ArpPattern, StepOffsetFourMakesTheFirstStepAfterARestartPlayPatternStepFour)
{
    arp().step_offset.set_value(4.0f);
    arp().step[4].set_value(1.0f);
    arp().tune[4].set_value(7.0f);
    arp().tune[0].set_value(-5.0f);
    // With the clock still in its first grid step as well as after it.
    for (const int blocks_before : {0, 40})
    {
        SCOPED_TRACE(blocks_before);
        render_blocks(blocks_before);
        key_down(64);
        render(block);
        EXPECT_EQ(amp().get_stage(), ENV::ATTACK);
        EXPECT_FLOAT_EQ(voice->get_master_osc().get_target_note(), 71.0f);
        EXPECT_EQ(voice->get_arp_velocity_step(), 4);
        key_up(64);
    }
}

TEST_F(ArpPattern, AllStepsOffNeverStartANoteAndTheVoiceFallsSilent)
{
    key_down(64);
    // Well over a bar of sixteenths with the key held.
    for (int b = 0; b < 200; ++b)
    {
        render(block);
        ASSERT_EQ(amp().get_stage(), ENV::IDLE) << "block " << b;
        ASSERT_FLOAT_EQ(voice->get_master_osc().get_target_note(), 60.0f) << "block " << b;
    }
    key_up(64);
    EXPECT_EQ(voice->get_current_note(), -1);
    render_blocks(2000);
    EXPECT_FALSE(voice->isVoiceActive());
    EXPECT_FLOAT_EQ(output.getMagnitude(0, block), 0.0f);
}
}  // namespace
}  // namespace velkora
