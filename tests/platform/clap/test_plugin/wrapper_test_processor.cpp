// A processor that makes the wrapper observable: it writes what it received
// (notes, parameter calls, the play head, lifecycle calls) into its output,
// echoes notes as MIDI output and reports parameter changes of its own.

#include "wrapper_test_telemetry.h"

#include <plugin_description.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cmath>

namespace wrapper_test
{
namespace
{
// Each block goes through processBlock, which walks the MIDI input once, draws the held velocity
// into channel 0, swaps the transposed notes into the MIDI buffer and then has write_telemetry
// copy the collected state into channel 1. What it reports there is gathered between blocks:
// setParameter logs its calls, while prepareToPlay, releaseResources and reset count theirs. The
// values array is shared by host calls, rendering, state loads and the timer, so its elements are
// atomic. Changes of the processor's own, from a controller, a state load or the timer, are stored
// first and then sent to the listeners, whereas setParameter stores without notifying. The two
// functions at the end hand the description and new processors to the wrapper.
constexpr int timer_interval_ms = 10;
constexpr float midi_value_max = 127.0f;
constexpr float state_byte_max = 255.0f;
constexpr int text_decimals = 1;
constexpr float percent = 100.0f;
constexpr std::array<char, 2> state_magic{'W', 'T'};
// Two marker bytes plus one byte for each of the five parameters make 7 bytes; setStateInformation
// refuses any other size.
constexpr int state_size = static_cast<int>(state_magic.size()) + parameter_count;
// These three are positions in definitions and must move with its rows.
constexpr int gain = 0;
constexpr int echo = 3;
constexpr int solo = 4;

struct ParameterDefinition
{
    const char* name;
    float default_value;
    bool automatable;
};

// The row number is the parameter index in values, the saved bytes and the telemetry slots, so
// reordering rows changes all three. The third row is the one that is not automatable, which lets
// tests tell the two cases apart.
constexpr std::array<ParameterDefinition, parameter_count> definitions{{
    {"Gain Level", 0.5f, true},
    {"Mix Amount", 0.25f, true},
    {"CFG Setting", 0.0f, false},
    {"Echo Cc", 0.0f, true},
    {"Solo", 1.0f, true},
}};

class WrapperTestProcessor final : public juce::AudioProcessor, private juce::Timer
{
public:
    WrapperTestProcessor()
        : AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
    {
        for (int index = 0; index < parameter_count; ++index)
            values[static_cast<std::size_t>(index)] = definitions[static_cast<std::size_t>(index)].default_value;
        // Started here and not in prepareToPlay, so the timer ticks whether or not the processor
        // is prepared.
        startTimer(timer_interval_ms);
    }

    // Stopping before the members are destroyed keeps timerCallback from touching values that are
    // gone; the Timer base is destroyed only after them.
    ~WrapperTestProcessor() override { stopTimer(); }

    const juce::String getName() const override { return "Wrapper Test"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return "Default"; }
    void changeProgramName(int, const juce::String&) override {}

    int getNumParameters() override { return parameter_count; }
    const juce::String getParameterName(int index) override { return definition(index).name; }
    float getParameter(int index) override { return value(index); }
    // Formats the current value as a percentage with one decimal, so 0.25 gives "25.0".
    const juce::String getParameterText(int index) override { return juce::String(value(index) * percent, text_decimals); }
    juce::String getParameterLabel(int index) const override { return index == gain ? "pct" : ""; }
    float getParameterDefaultValue(int index) override { return definition(index).default_value; }
    bool isParameterAutomatable(int index) const override { return definition(index).automatable; }

    void setParameter(int index, float new_value) override
    {
        values[static_cast<std::size_t>(index)] = new_value;
        // The first eight calls since the last block are kept and later ones are only counted: ten
        // calls give a count of 10 with eight logged pairs.
        if (set_call_total < logged_set_calls)
            set_call_log[static_cast<std::size_t>(set_call_total)] = {static_cast<float>(index), new_value};
        ++set_call_total;
    }

    void prepareToPlay(double rate, int block) override
    {
        prepared_rate = rate;
        prepared_block = block;
        ++prepare_total;
        // Reserving here lets processBlock add echoed notes without growing the buffer, up to this
        // size.
        echo_midi.ensureSize(echo_midi_reserve_bytes);
    }

    void releaseResources() override { ++release_total; }
    void reset() override { ++reset_total; }

    // Channel 0 is filled lazily: each event first writes the old velocity up to its own sample,
    // then changes it. With a note-on at 3 and its note-off at 40 in 64 frames, samples 0 to 2 get
    // 0, 3 to 39 the velocity and 40 to 63 get 0 again.
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        const int frames = buffer.getNumSamples();
        float* velocity_plane = buffer.getNumChannels() > 0 ? buffer.getWritePointer(0) : nullptr;
        int filled = 0;
        int midi_total = 0;
        // After the swap at the end of the previous block this buffer holds that block's input,
        // which must not come out as echo.
        echo_midi.clear();
        for (const auto metadata : midi)
        {
            const auto message = metadata.getMessage();
            const int at = metadata.samplePosition;
            ++midi_total;
            for (; velocity_plane != nullptr && filled < at && filled < frames; ++filled)
                velocity_plane[filled] = held_velocity;
            // JUCE does not count a note-on with velocity 0 as a note-on; it takes the note-off
            // branch below. All-notes-off silences the held velocity but adds nothing to the echo.
            if (message.isNoteOn())
            {
                // One note is held at a time: a new one replaces the last, and releasing it does
                // not bring the earlier one back.
                held_velocity = message.getFloatVelocity();
                held_key = message.getNoteNumber();
                last_note = held_key;
                echo_midi.addEvent(juce::MidiMessage::noteOn(message.getChannel(), held_key + echo_transpose,
                                                             message.getVelocity()), at);
            }
            else if (message.isAllNotesOff())
                held_velocity = 0.0f;
            else if (message.isNoteOff())
            {
                // A note-off for another key leaves the held velocity alone, yet it is echoed all
                // the same.
                if (message.getNoteNumber() == held_key)
                    held_velocity = 0.0f;
                echo_midi.addEvent(juce::MidiMessage::noteOff(message.getChannel(), message.getNoteNumber() + echo_transpose), at);
            }
            else if (message.isControllerOfType(reported_controller))
            {
                // Controller value 64 becomes 64 / 127, about 0.504.
                const float followed = static_cast<float>(message.getControllerValue()) / midi_value_max;
                values[echo] = followed;
                // Sent from inside processBlock and not through setParameter, so the change does
                // not show up in the set-call log.
                sendParamChangeMessageToListeners(echo, followed);
            }
            else if (message.isControllerOfType(timer_controller))
                timer_armed = true;
        }
        for (; velocity_plane != nullptr && filled < frames; ++filled)
            velocity_plane[filled] = held_velocity;
        // Swapped after the loop, because the loop still iterates over midi. The input is replaced
        // by the echo, not merged with it.
        midi.swapWith(echo_midi);

        if (buffer.getNumChannels() > 1)
            write_telemetry(buffer.getWritePointer(1), frames, midi_total);
        // Cleared after the telemetry is written, and for mono buffers too, so each block counts
        // just the calls made since the one before.
        set_call_total = 0;
    }

    void getStateInformation(juce::MemoryBlock& data) override
    {
        data.setSize(static_cast<std::size_t>(state_size));
        auto* bytes = static_cast<juce::uint8*>(data.getData());
        bytes[0] = static_cast<juce::uint8>(state_magic[0]);
        bytes[1] = static_cast<juce::uint8>(state_magic[1]);
        // One byte per value means rounding: 0.2 is stored as 51 and returns as 0.2, but 0.5 gives
        // 127.5, is stored as 128 and returns as about 0.502.
        for (int index = 0; index < parameter_count; ++index)
            bytes[state_magic.size() + static_cast<std::size_t>(index)]
                = static_cast<juce::uint8>(std::lround(value(index) * state_byte_max));
    }

    // Reports every loaded value, as a real program load does.
    void setStateInformation(const void* data, int size) override
    {
        const auto* bytes = static_cast<const juce::uint8*>(data);
        // The size is tested first, so an empty or short block is refused before its bytes are
        // read. A refused state changes no value and reports nothing.
        if (size != state_size || bytes[0] != state_magic[0] || bytes[1] != state_magic[1])
            return;
        for (int index = 0; index < parameter_count; ++index)
        {
            const float loaded = static_cast<float>(bytes[state_magic.size() + static_cast<std::size_t>(index)]) / state_byte_max;
            values[static_cast<std::size_t>(index)] = loaded;
            sendParamChangeMessageToListeners(index, loaded);
        }
        // The default flags do not include a change of non-parameter state, so it is added here.
        updateHostDisplay(ChangeDetails::getDefaultFlags().withNonParameterStateChanged(true));
    }

private:
    static constexpr std::size_t echo_midi_reserve_bytes = 4096;

    static const ParameterDefinition& definition(int index) { return definitions[static_cast<std::size_t>(index)]; }
    float value(int index) const { return values[static_cast<std::size_t>(index)]; }

    void timerCallback() override
    {
        // Reading and clearing in one step gives one report per arming; several controllers
        // arriving before the next tick share a single report.
        if (timer_armed.exchange(false))
        {
            values[solo] = 0.0f;
            sendParamChangeMessageToListeners(solo, 0.0f);
        }
    }

    void write_telemetry(float* plane, int frames, int midi_total)
    {
        // Zeroed first, so without a play head or position has_position and every transport slot
        // read 0. The -1 fallbacks for time apply just when there is a position that lacks a time.
        std::array<float, slot_count> slots{};
        for (int index = 0; index < parameter_count; ++index)
            slots[static_cast<std::size_t>(parameter_values + index)] = value(index);
        if (auto* head = getPlayHead())
        {
            if (const auto position = head->getPosition())
            {
                slots[has_position] = 1.0f;
                slots[bpm] = static_cast<float>(position->getBpm().orFallback(0.0));
                slots[ppq] = static_cast<float>(position->getPpqPosition().orFallback(0.0));
                slots[last_bar_ppq] = static_cast<float>(position->getPpqPositionOfLastBarStart().orFallback(0.0));
                slots[bar_count] = static_cast<float>(position->getBarCount().orFallback(0));
                slots[playing] = position->getIsPlaying() ? 1.0f : 0.0f;
                slots[recording] = position->getIsRecording() ? 1.0f : 0.0f;
                slots[looping] = position->getIsLooping() ? 1.0f : 0.0f;
                const auto loop = position->getLoopPoints().orFallback(juce::AudioPlayHead::LoopPoints{});
                slots[loop_start] = static_cast<float>(loop.ppqStart);
                slots[loop_end] = static_cast<float>(loop.ppqEnd);
                const auto signature = position->getTimeSignature().orFallback(juce::AudioPlayHead::TimeSignature{0, 0});
                slots[time_signature_numerator] = static_cast<float>(signature.numerator);
                slots[time_signature_denominator] = static_cast<float>(signature.denominator);
                // A float holds whole numbers exactly up to 16777216, so later sample positions
                // are rounded here.
                slots[time_in_samples] = static_cast<float>(position->getTimeInSamples().orFallback(-1));
                slots[time_in_seconds] = static_cast<float>(position->getTimeInSeconds().orFallback(-1.0));
            }
        }
        slots[last_key] = static_cast<float>(last_note);
        slots[midi_in_count] = static_cast<float>(midi_total);
        slots[sample_rate] = static_cast<float>(prepared_rate);
        slots[block_size] = static_cast<float>(prepared_block);
        slots[prepare_count] = static_cast<float>(prepare_total);
        slots[release_count] = static_cast<float>(release_total);
        slots[reset_count] = static_cast<float>(reset_total);
        slots[set_call_count] = static_cast<float>(set_call_total);
        // Call n takes two slots from set_calls + 2 * n, index first and value second; slots
        // without a call stay 0.
        for (int call = 0; call < logged_set_calls && call < set_call_total; ++call)
        {
            slots[static_cast<std::size_t>(set_calls + 2 * call)] = set_call_log[static_cast<std::size_t>(call)][0];
            slots[static_cast<std::size_t>(set_calls + 2 * call + 1)] = set_call_log[static_cast<std::size_t>(call)][1];
        }
        // The layout takes 43 slots. A shorter block gets the leading ones, and samples after the
        // last slot are left untouched.
        for (int slot = 0; slot < slot_count && slot < frames; ++slot)
            plane[slot] = slots[static_cast<std::size_t>(slot)];
    }

    std::array<std::atomic<float>, parameter_count> values{};
    std::array<std::array<float, 2>, logged_set_calls> set_call_log{};
    int set_call_total = 0;
    std::atomic<bool> timer_armed{false};
    float held_velocity = 0.0f;
    int held_key = -1;
    int last_note = -1;
    double prepared_rate = 0.0;
    int prepared_block = 0;
    int prepare_total = 0;
    int release_total = 0;
    int reset_total = 0;
    juce::MidiBuffer echo_midi;
};

// The null entry ends the list, since readers get a bare pointer without a count. The array has
// static storage because the description keeps that pointer.
constexpr std::array<const char*, 3> feature_list{"instrument", "synthesizer", nullptr};
}  // namespace
}  // namespace wrapper_test

const velkora::clap_wrapper::PluginDescription& velkora::clap_wrapper::plugin_description()
{
    static const PluginDescription description{
        "org.velkora.wrapper-test", "Wrapper Test", "Velkora Tests", "https://velkora.example/wrapper-test",
        nullptr, nullptr, "0.3", "Makes the CLAP wrapper observable", wrapper_test::feature_list.data()};
    return description;
}

juce::AudioProcessor* createPluginFilter()
{
    return new wrapper_test::WrapperTestProcessor();
}
