// The cost of a block that carries a MIDI program change: the one block in
// which the audio thread reads a program file, against an ordinary block.
// Runs with HOME in a temporary folder, where first use unpacks the factory banks.

#include "VelkoraAudioProcessor.h"
#include "data/VelkoraSynthData.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace velkora
{
namespace
{
constexpr double RATE = 48000.0;
constexpr int BLOCK = 512;
constexpr int FIRST_FACTORY_PROGRAMS = 8;

class StillPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return PositionInfo(); }
};

struct HeldNote
{
    HeldNote()
    {
        processor->setPlayHead(&play_head);
        processor->setRateAndBufferSizeDetails(RATE, BLOCK);
        processor->prepareToPlay(RATE, BLOCK);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, 57, static_cast<juce::uint8>(100)), 0);
        processor->processBlock(buffer, midi);
    }

    void render(juce::MidiBuffer& midi) { processor->processBlock(buffer, midi); }

    StillPlayHead play_head;
    std::unique_ptr<VelkoraAudioProcessor> processor = std::make_unique<VelkoraAudioProcessor>();
    juce::AudioBuffer<float> buffer{2, BLOCK};
};

void ordinary_block(benchmark::State& state)
{
    HeldNote note;
    juce::MidiBuffer midi;
    for (auto _ : state)
        note.render(midi);
}

void block_with_program_change(benchmark::State& state)
{
    HeldNote note;
    note.processor->get_synth_data()->select_bank(0);
    int program = 0;
    for (auto _ : state)
    {
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::programChange(1, program), 0);
        program = (program + 1) % FIRST_FACTORY_PROGRAMS;
        note.render(midi);
    }
}
}  // namespace
}  // namespace velkora

BENCHMARK(velkora::ordinary_block)->Unit(benchmark::kMicrosecond);
BENCHMARK(velkora::block_with_program_change)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    char home[] = "/tmp/velkora-bench-home-XXXXXX";
    if (::mkdtemp(home) == nullptr || ::setenv("HOME", home, 1) != 0)
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(home);
    return 0;
}
