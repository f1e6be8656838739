#include "TuningClient.h"

#include <gtest/gtest.h>

namespace velkora
{
namespace
{
// Plays a master that retunes every note by a quarter tone per octave above 60.
class QuarterToneMaster : public TuningMaster
{
public:
    // The division is on integers, so the offset moves in whole octaves: 72 gives 0.5, 84 gives
    // 1.0, and 71 still gives 0.
    double retuning_in_semitones(int note, int) const override { return (note - 60) / 12 * 0.5; }
};

class TuningClientTest : public testing::Test
{
protected:
    // The masters are locals of the test bodies, so the static pointer must not carry over into
    // the next test.
    void TearDown() override { TuningClient::connect_master(nullptr); }
};

TEST_F(TuningClientTest, WithoutAMasterItSaysSoAndRetunesNothing)
{
    TuningClient client;
    client.register_client();
    EXPECT_FALSE(client.has_master());
    EXPECT_EQ(client.retuning_in_semitones(72, 0), 0.0);
}

TEST_F(TuningClientTest, AConnectedMasterRetunesRegisteredClientsWithNotesWrapped)
{
    const int before = TuningClient::registered_client_count();
    QuarterToneMaster master;
    TuningClient::connect_master(&master);
    {
        TuningClient client;
        EXPECT_FALSE(client.has_master()) << "an unregistered client asks nobody";
        client.register_client();
        client.register_client();
        EXPECT_EQ(TuningClient::registered_client_count(), before + 1);
        EXPECT_TRUE(client.has_master());
        EXPECT_EQ(client.retuning_in_semitones(84, 0), 1.0);
        // Without wrapping, 212 would give 6.0 and -44 would give -4.0 instead of the 1.0 of note
        // 84.
        EXPECT_EQ(client.retuning_in_semitones(84 + 128, 0), 1.0);
        EXPECT_EQ(client.retuning_in_semitones(84 - 128, 0), 1.0);
    }
    EXPECT_EQ(TuningClient::registered_client_count(), before);
}

TEST_F(TuningClientTest, StatePollsOnTheFirstBlockAndThenEveryHundred)
{
    TuningState state;
    QuarterToneMaster master;
    state.poll();
    EXPECT_EQ(state.mode.load(), TuningState::EQUAL_TEMPERAMENT);

    TuningClient::connect_master(&master);
    // Starting at 1 makes one call fewer than the interval, so the next poll() is the first due to
    // look again.
    for (int block = 1; block < TuningState::BLOCKS_BETWEEN_POLLS; ++block)
        state.poll();
    EXPECT_EQ(state.mode.load(), TuningState::EQUAL_TEMPERAMENT) << "polled too early";
    state.poll();
    EXPECT_EQ(state.mode.load(), TuningState::FROM_MASTER);

    TuningClient::connect_master(nullptr);
    for (int block = 0; block < TuningState::BLOCKS_BETWEEN_POLLS; ++block)
        state.poll();
    EXPECT_EQ(state.mode.load(), TuningState::EQUAL_TEMPERAMENT);
}
}  // namespace
}  // namespace velkora
