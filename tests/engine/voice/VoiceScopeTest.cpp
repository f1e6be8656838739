// The voice's oscilloscope taps: every signal reaches its track, the reference
// track marks oscillator 1's cycles, and the sound is the same with or without
// a scope listening.

#include "VoiceFixture.h"

#include "common/ScopeBuffers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace velkora
{
namespace
{
using test::VoiceTest;

constexpr int a4 = 69;
constexpr double a4_hz = 440.0;

// Oldest to newest: the written history of a track.
std::vector<float> history(const EndlessBuffer& track)
{
    std::vector<float> values;
    const int length = track.get_length();
    const int filled = track.get_filled();
    for (int age = filled; age > 0; --age)
        values.push_back(track.read((track.get_write_position() - age + length) % length));
    return values;
}

float peak(const std::vector<float>& values)
{
    float largest = 0.0f;
    for (float value : values)
        largest = std::max(largest, std::abs(value));
    return largest;
}

class VoiceScopeTest : public VoiceTest
{
protected:
    void attach(ScopeBuffers& buffers)
    {
        buffers.reset(default_rate, default_block);
        host.scope = &buffers;
        host.oscilloscope_open = true;
    }

    ScopeBuffers scope;
};

TEST_F(VoiceScopeTest, EveryTapReceivesItsSignalAndTheReferenceTrackMarksOscillatorOnesCycles)
{
    attach(scope);
    // Stages 2 and 3 take the oscillators directly (a negative level), so
    // that each stage's output carries sound.
    for (int filter = 1; filter < VelkoraSynthesiserVoice::FILTER_COUNT; ++filter)
        for (int lane = 0; lane < FilterProcessor::LANE_COUNT; ++lane)
            synth_data->get_flt(filter).input_sustain[lane].set_value(-1.0f);
    key_down(a4);
    constexpr int blocks = 40;
    for (int block = 0; block < blocks; ++block)
        render(default_block);

    const int written = blocks * default_block;
    EXPECT_EQ(scope.master().get_filled(), written);
    for (int tap = 0; tap < ScopeBuffers::TAP_COUNT; ++tap)
    {
        const EndlessBuffer& track = scope.tap(static_cast<ScopeBuffers::Tap>(tap));
        EXPECT_EQ(track.get_write_position(), scope.master().get_write_position()) << "tap " << tap;
        EXPECT_EQ(track.get_filled(), written) << "tap " << tap;
    }
    EXPECT_GT(peak(history(scope.master())), 0.1f);
    for (int tap = 0; tap < ScopeBuffers::TAP_COUNT; ++tap)
        EXPECT_GT(peak(history(scope.tap(static_cast<ScopeBuffers::Tap>(tap)))), 0.01f) << "tap " << tap;
    // The main output is the host's left channel of the last block.
    const int position = scope.master().get_write_position();
    for (int i = 0; i < default_block; ++i)
        ASSERT_EQ(scope.tap(ScopeBuffers::MAIN_OUT).read(position - default_block + i), output.getSample(0, i));

    std::vector<int> marks;
    for (int index = 0; index < scope.master().get_length(); ++index)
        if (scope.master().read_mark(index) != 0.0f)
            marks.push_back(index);
    ASSERT_GT(marks.size(), 100u);
    // Skip the glide-free first cycles; the marks stand one period apart.
    const double period = static_cast<double>(marks.back() - marks[10]) / static_cast<double>(marks.size() - 11);
    EXPECT_NEAR(period, default_rate / a4_hz, default_rate / a4_hz * 0.005);
    // Oscillator 1's own track repeats with the marks' period.
    const std::vector<float> oscillator = history(scope.master());
    const auto lag = static_cast<std::size_t>(std::lround(period));
    double difference = 0.0;
    double energy = 0.0;
    for (std::size_t i = oscillator.size() / 2; i + lag < oscillator.size(); ++i)
    {
        difference += std::abs(oscillator[i + lag] - oscillator[i]);
        energy += std::abs(oscillator[i]);
    }
    EXPECT_LT(difference, 0.1 * energy);
}

// The voice's drift is random per voice, so two voices never match; a forked
// copy of one voice does. The child renders without the scope and sends its
// output back; the parent renders the same blocks with it.
TEST_F(VoiceScopeTest, TheSoundIsBitIdenticalWithAndWithoutAScope)
{
    constexpr int held_blocks = 30;
    constexpr int released_blocks = 5;
    constexpr int blocks = held_blocks + released_blocks;
    const auto play = [&](std::vector<float>& recorded)
    {
        for (int block = 0; block < blocks; ++block)
        {
            if (block == 0)
                key_down(57);
            if (block == held_blocks)
                key_up(57);
            render(default_block);
            for (int channel = 0; channel < 2; ++channel)
                recorded.insert(recorded.end(), output.getReadPointer(channel),
                                output.getReadPointer(channel) + default_block);
        }
    };
    render(default_block);

    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        std::vector<float> without;
        play(without);
        const auto bytes = static_cast<ssize_t>(without.size() * sizeof(float));
        const bool sent = write(pipe_ends[1], without.data(), static_cast<std::size_t>(bytes)) == bytes;
        _exit(sent ? 0 : 1);
    }
    close(pipe_ends[1]);
    attach(scope);
    std::vector<float> with;
    play(with);

    std::vector<float> without(with.size());
    std::size_t received = 0;
    const std::size_t wanted = without.size() * sizeof(float);
    while (received < wanted)
    {
        const ssize_t got = read(pipe_ends[0], reinterpret_cast<char*>(without.data()) + received, wanted - received);
        if (got <= 0)
            break;
        received += static_cast<std::size_t>(got);
    }
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(received, wanted);
    EXPECT_EQ(std::memcmp(with.data(), without.data(), wanted), 0);
    EXPECT_GT(peak(with), 0.01f);
    EXPECT_GT(peak(history(scope.tap(ScopeBuffers::MAIN_OUT))), 0.01f);
}

TEST_F(VoiceScopeTest, AScopeAttachedOrDetachedBetweenBlocksStartsInStepAndStopsCleanly)
{
    key_down(a4);
    for (int block = 0; block < 3; ++block)
        render(default_block);

    attach(scope);
    for (int block = 0; block < 4; ++block)
        render(default_block);
    host.scope = nullptr;
    const int stopped_at = scope.master().get_write_position();
    render(default_block);
    EXPECT_EQ(scope.master().get_write_position(), stopped_at) << "a detached scope is left alone";

    // A fresh scope mid-note: every track starts at 0 together.
    ScopeBuffers reopened;
    attach(reopened);
    render(default_block / 2);
    render(default_block);
    for (int tap = 0; tap < ScopeBuffers::TAP_COUNT; ++tap)
    {
        const EndlessBuffer& track = reopened.tap(static_cast<ScopeBuffers::Tap>(tap));
        EXPECT_EQ(track.get_write_position(), default_block * 3 / 2);
        EXPECT_EQ(track.get_filled(), default_block * 3 / 2);
    }
    EXPECT_EQ(reopened.master().get_write_position(), default_block * 3 / 2);
    EXPECT_EQ(stopped_at, 4 * default_block);
}
}  // namespace
}  // namespace velkora
