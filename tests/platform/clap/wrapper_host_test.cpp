// The wrapper driven in-process, for what the render harness cannot see:
// output events, flush requests, callbacks, streams and unusual call orders.

#include "clap_test_host.h"
#include "wrapper_test_telemetry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace wrapper_test
{
namespace
{
// Using 48 kHz keeps the expected sample positions exact in a float: 3 s is 144000 samples, well
// inside the 24 bits a float holds exactly.
constexpr double rate = 48000.0;
constexpr std::uint32_t max_frames = 512;
// A block has to be at least slot_count samples long for channel 1 to carry every slot. With 5
// parameters and 8 logged calls that is 27 + 2 * 8 = 43, so 64 is enough; raising either constant
// can outgrow it.
constexpr std::uint32_t frames = 64;
constexpr float tolerance = 1.0e-6f;
constexpr std::uint8_t note_on_status = 0x90;
constexpr std::uint8_t note_off_status = 0x80;
constexpr std::uint8_t controller_status = 0xB0;

// Reads one telemetry value from the start of channel 1. The checked at() throws on a mono block,
// whose channel1 is empty, or on a block too short for the slot, so the test fails instead of
// comparing stray memory.
float slot(const RenderedBlock& block, int index)
{
    return block.channel1.at(static_cast<std::size_t>(index));
}

// The state as the test plug-in stores it: two tag bytes, then one byte per parameter, scaled so
// that 255 is 1.0. 51 gives 51 / 255 = 0.2 and 102 gives 0.4; the fixed tail puts parameters 2 and
// 3 at 0 and parameter 4 at 1.
std::vector<std::uint8_t> state_bytes(std::uint8_t first, std::uint8_t second)
{
    return {'W', 'T', first, second, 0, 0, 255};
}

// Each test gets its own library and host, so the host's counters start at zero. Instances are
// locals of the test bodies and so die before these members, which they depend on: an instance
// must not outlive the library holding its code.
class WrapperHost : public ::testing::Test
{
protected:
    ClapLibrary library{plugin_path()};
    TestHost host;

    // A fatal failure here makes GoogleTest skip the test body, so the tests can use the entry and
    // factory without checking for a loaded library again.
    void SetUp() override { ASSERT_TRUE(library.loaded()); }

    // Dereferences the extension without a null check, so call it only once ready() has been
    // asserted.
    static const clap_plugin_params_t& params(const PluginInstance& instance)
    {
        return *instance.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    }
    static const clap_plugin_state_t& state(const PluginInstance& instance)
    {
        return *instance.extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    }
};

TEST_F(WrapperHost, FactoryDescribesExactlyThePluginItWasGiven)
{
    EXPECT_EQ(library.clap_entry()->clap_version.major, 1u);
    EXPECT_EQ(library.clap_entry()->clap_version.minor, 2u);
    // An unknown factory id has to answer null, because a host probes for optional factories this
    // way.
    EXPECT_EQ(library.clap_entry()->get_factory("clap.something-else"), nullptr);

    const auto* factory = library.factory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->get_plugin_count(factory), 1u);
    // Index 1 is the first one past the single plug-in.
    EXPECT_EQ(factory->get_plugin_descriptor(factory, 1), nullptr);
    const auto* descriptor = factory->get_plugin_descriptor(factory, 0);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(descriptor->clap_version.major, 1u);
    EXPECT_EQ(descriptor->clap_version.minor, 2u);
    EXPECT_EQ(descriptor->clap_version.revision, 0u);
    EXPECT_STREQ(descriptor->id, "org.velkora.wrapper-test");
    EXPECT_STREQ(descriptor->name, "Wrapper Test");
    EXPECT_STREQ(descriptor->vendor, "Velkora Tests");
    EXPECT_STREQ(descriptor->url, "https://velkora.example/wrapper-test");
    EXPECT_STREQ(descriptor->manual_url, "");
    EXPECT_STREQ(descriptor->support_url, "");
    EXPECT_STREQ(descriptor->version, "0.3");
    EXPECT_STREQ(descriptor->description, "Makes the CLAP wrapper observable");
    std::vector<std::string> features;
    // The feature list has no count; a null pointer ends it.
    for (auto* feature = descriptor->features; *feature != nullptr; ++feature)
        features.emplace_back(*feature);
    EXPECT_EQ(features, (std::vector<std::string>{"instrument", "synthesizer"}));

    // The factory creates by exact id, so an id it does not list yields no plug-in, even with a
    // valid host.
    EXPECT_EQ(factory->create_plugin(factory, host.clap(), "org.velkora.other"), nullptr);
}

TEST_F(WrapperHost, PortsAreOneStereoOutputAndMidiPreferringNotePorts)
{
    PluginInstance instance(library, host);
    ASSERT_TRUE(instance.ready());
    const auto* audio = instance.extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE(audio, nullptr);
    // The boolean selects the direction: true asks for inputs, false for outputs. An instrument
    // without audio input has to report 0 here and also refuse input port 0 below.
    EXPECT_EQ(audio->count(instance.clap(), true), 0u);
    EXPECT_EQ(audio->count(instance.clap(), false), 1u);
    clap_audio_port_info_t output{};
    ASSERT_TRUE(audio->get(instance.clap(), 0, false, &output));
    EXPECT_STREQ(output.name, "Output");
    EXPECT_EQ(output.channel_count, 2u);
    EXPECT_STREQ(output.port_type, CLAP_PORT_STEREO);
    EXPECT_NE(output.flags & CLAP_AUDIO_PORT_IS_MAIN, 0u);
    EXPECT_FALSE(audio->get(instance.clap(), 0, true, &output));
    EXPECT_FALSE(audio->get(instance.clap(), 1, false, &output));

    const auto* notes = instance.extension<clap_plugin_note_ports_t>(CLAP_EXT_NOTE_PORTS);
    ASSERT_NE(notes, nullptr);
    clap_note_port_info_t input{};
    ASSERT_TRUE(notes->get(instance.clap(), 0, true, &input));
    // Equality, not a bit test, so an additional dialect would fail too. The input takes both
    // dialects but prefers MIDI, while the output offers MIDI alone.
    EXPECT_EQ(input.supported_dialects, static_cast<std::uint32_t>(CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI));
    EXPECT_EQ(input.preferred_dialect, static_cast<std::uint32_t>(CLAP_NOTE_DIALECT_MIDI));
    clap_note_port_info_t midi_output{};
    ASSERT_TRUE(notes->get(instance.clap(), 0, false, &midi_output));
    EXPECT_EQ(midi_output.supported_dialects, static_cast<std::uint32_t>(CLAP_NOTE_DIALECT_MIDI));
    EXPECT_FALSE(notes->get(instance.clap(), 1, true, &input));
    // Only compared with null, so no extension type is needed. This plug-in has to report that it
    // has no editor.
    EXPECT_EQ(instance.extension<void>("clap.gui"), nullptr);
}

TEST_F(WrapperHost, ParameterInfoUsesIndexAsIdAndNamePrefixAsModule)
{
    PluginInstance instance(library, host);
    ASSERT_TRUE(instance.ready());
    const auto& parameters = params(instance);
    ASSERT_EQ(parameters.count(instance.clap()), static_cast<std::uint32_t>(parameter_count));
    struct Case
    {
        std::uint32_t index;
        const char* module;
        std::uint32_t flags;
    };
    // One parameter of each kind: a module taken from the name and automatable, a module but not
    // automatable, and no module at all. Flags are compared whole, so parameter 2 must carry none.
    for (const Case& test : {Case{0, "Gain", CLAP_PARAM_IS_AUTOMATABLE}, Case{2, "CFG", 0},
                             Case{4, "", CLAP_PARAM_IS_AUTOMATABLE}})
    {
        clap_param_info_t info{};
        ASSERT_TRUE(parameters.get_info(instance.clap(), test.index, &info));
        EXPECT_EQ(info.id, test.index);
        EXPECT_STREQ(info.module, test.module);
        EXPECT_EQ(info.flags, test.flags);
    }
    clap_param_info_t beyond{};
    // Ids equal indices, so parameter_count is the first invalid value for both calls, and each
    // must refuse it instead of reading past the list.
    EXPECT_FALSE(parameters.get_info(instance.clap(), parameter_count, &beyond));
    double value = 0.0;
    EXPECT_FALSE(parameters.get_value(instance.clap(), parameter_count, &value));
}

TEST_F(WrapperHost, NotesOfBothDialectsReachTheProcessorAndItsMidiComesBack)
{
    PluginInstance instance(library, host);
    ASSERT_TRUE(instance.ready());
    ASSERT_TRUE(instance.activate(rate, max_frames));
    InputEvents in;
    // Velocities become 7-bit MIDI values: 0.5 * 127 = 63.5 rounds to 64. A CLAP note-on at
    // velocity 0 is raised to 1, since MIDI reads a note-on with velocity 0 as a note-off. Events
    // are added in time order, as CLAP requires of the list.
    in.add(note_event(CLAP_EVENT_NOTE_ON, 5, 64, 0.5))
        .add(note_event(CLAP_EVENT_NOTE_OFF, 20, 64, 0.0))
        .add(midi_event(30, note_on_status, 67, 127))
        .add(midi_event(40, note_off_status, 67, 0))
        .add(note_event(CLAP_EVENT_NOTE_ON, 50, 69, 0.0))   // still a note-on, at the lowest MIDI velocity
        .add(note_event(CLAP_EVENT_NOTE_OFF, 60, -1, 0.0, -1));  // every key of every channel
    OutputEvents out;
    const auto block = instance.render(frames, in, out);
    ASSERT_EQ(block.status, CLAP_PROCESS_CONTINUE);

    struct Stretch
    {
        std::size_t from, to;
        float velocity;
    };
    // Half-open stretches that together cover all 64 frames, so an event applied one sample early
    // or late fails. The last one shows that the wildcard note-off at 60 silences key 69.
    for (const Stretch& stretch : {Stretch{0, 5, 0.0f}, Stretch{5, 20, 64.0f / 127.0f}, Stretch{20, 30, 0.0f},
                                   Stretch{30, 40, 1.0f}, Stretch{40, 50, 0.0f}, Stretch{50, 60, 1.0f / 127.0f},
                                   Stretch{60, frames, 0.0f}})
        for (std::size_t frame = stretch.from; frame < stretch.to; ++frame)
            ASSERT_NEAR(block.channel0[frame], stretch.velocity, tolerance) << "frame " << frame;

    const auto echoed = out.of_type<clap_event_midi_t>(CLAP_EVENT_MIDI);
    // Six events go in but five echoes come back: the wildcard note-off at 60 ends the sound
    // without producing an echoed note.
    ASSERT_EQ(echoed.size(), 5u);
    const std::vector<std::uint32_t> times{5, 20, 30, 40, 50};
    // Each key returns echo_transpose = 12 higher: 64 becomes 76, 67 becomes 79 and 69 becomes 81.
    const std::vector<std::uint8_t> keys{76, 76, 79, 79, 81};
    for (std::size_t index = 0; index < echoed.size(); ++index)
    {
        EXPECT_EQ(echoed[index].header.time, times[index]);
        EXPECT_EQ(echoed[index].header.space_id, CLAP_CORE_EVENT_SPACE_ID);
        EXPECT_EQ(echoed[index].port_index, 0u);
        // The mask drops the channel from the status byte. Echoes alternate on, off, on, off, on,
        // so even indices are note-ons.
        EXPECT_EQ(echoed[index].data[0] & 0xF0, index % 2 == 0 ? note_on_status : note_off_status);
        EXPECT_EQ(echoed[index].data[1], keys[index]);
    }
}

TEST_F(WrapperHost, HostParameterChangesApplyInOrderAndAreNotReportedBack)
{
    PluginInstance instance(library, host);
    ASSERT_TRUE(instance.ready());
    ASSERT_TRUE(instance.activate(rate, max_frames));
    InputEvents in;
    // Parameter 1 is set twice on purpose: both values must reach the processor in order, not just
    // the last one.
    in.add(parameter_event(0, 1, 0.3))
        .add(parameter_event(10, 0, 1.5))       // clamped to the normalised range
        .add(parameter_event(20, parameter_count, 0.5))  // no such parameter
        .add(parameter_event(30, 1, 0.6));
    OutputEvents out;
    const auto block = instance.render(frames, in, out);
    // Three calls from four events, as the one for the unknown id is dropped. The pairs that
    // follow are index then value, oldest first: (1, 0.3), (0, 1.0), (1, 0.6).
    ASSERT_EQ(slot(block, set_call_count), 3.0f);
    EXPECT_EQ(slot(block, set_calls + 0), 1.0f);
    EXPECT_FLOAT_EQ(slot(block, set_calls + 1), 0.3f);
    EXPECT_EQ(slot(block, set_calls + 2), 0.0f);
    EXPECT_FLOAT_EQ(slot(block, set_calls + 3), 1.0f);
    EXPECT_EQ(slot(block, set_calls + 4), 1.0f);
    EXPECT_FLOAT_EQ(slot(block, set_calls + 5), 0.6f);
    EXPECT_NEAR(instance.parameter(1), 0.6, tolerance);
    // The host already knows the values it sent. Reporting them back could disturb its automation,
    // so neither an output event nor a flush request may result.
    EXPECT_TRUE(out.of_type<clap_event_param_value_t>(CLAP_EVENT_PARAM_VALUE).empty());
    EXPECT_EQ(host.flush_requests, 0);
}

TEST_F(WrapperHost, ChangesTheProcessorMakesWhileProcessingGoOutInTheSameBlock)
{
    PluginInstance instance(library, host);
    ASSERT_TRUE(instance.ready());
    ASSERT_TRUE(instance.activate(rate, max_frames));
    InputEvents in;
    // The controller makes the processor change parameter 3 itself, to 64 / 127, about 0.504. The
    // note adds an echoed MIDI event, so the output mixes two kinds of event and the order check
    // below has something to compare.
    in.add(midi_event(10, controller_status, reported_controller, 64))
        .add(note_event(CLAP_EVENT_NOTE_ON, 30, 60, 1.0));
    OutputEvents out;
    instance.render(frames, in, out);

    const auto reports = out.of_type<clap_event_param_value_t>(CLAP_EVENT_PARAM_VALUE);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].param_id, 3u);
    EXPECT_NEAR(reports[0].value, 64.0 / 127.0, tolerance);
    // In CLAP, -1 is the wildcard: the change belongs to the whole parameter, not to a single
    // note, port, channel or key.
    EXPECT_EQ(reports[0].note_id, -1);
    EXPECT_EQ(reports[0].port_index, -1);
    EXPECT_EQ(reports[0].channel, -1);
    EXPECT_EQ(reports[0].key, -1);
    const auto times = out.times();
    // CLAP wants output events in time order, so reports and MIDI have to be merged, not appended
    // one kind after the other.
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_NEAR(instance.parameter(3), 64.0 / 127.0, tolerance);
    // The running block already delivered the change, so there is nothing left for a flush to do.
    EXPECT_EQ(host.flush_requests, 0);

    // A second, quiet block shows that a delivered report is dropped from the pending ones and not
    // sent again.
    OutputEvents next;
    instance.render(frames, InputEvents{}, next);
    EXPECT_TRUE(next.of_type<clap_event_param_value_t>(CLAP_EVENT_PARAM_VALUE).empty());
}

TEST_F(WrapperHost, MainThreadChangesAskForOneFlushThatDeliversThem)
{
    PluginInstance instance(library, host);
    ASSERT_TRUE(instance.ready());
    // The instance is not active, so no process call can carry the changes out and the wrapper has
    // to ask the host for a flush.
    MemoryInputStream stream(state_bytes(51, 102));
    ASSERT_TRUE(state(instance).load(instance.clap(), &stream.stream));
    // The load changes several parameters, yet one request covers them all.
    EXPECT_EQ(host.flush_requests, 1);

    InputEvents in;
    // A host value arriving in the same flush as the pending reports. The report for parameter 2
    // still carries the loaded 0.0, while the parameter ends at 0.75: the host's change wins and
    // is not itself reported.
    in.add(parameter_event(0, 2, 0.75));
    OutputEvents out;
    params(instance).flush(instance.clap(), in.clap(), out.clap());
    const auto reports = out.of_type<clap_event_param_value_t>(CLAP_EVENT_PARAM_VALUE);
    ASSERT_EQ(reports.size(), static_cast<std::size_t>(parameter_count));
    // The loaded bytes divided by 255: 51, 102, 0, 0 and 255.
    const std::vector<double> loaded{0.2, 0.4, 0.0, 0.0, 1.0};
    for (std::size_t index = 0; index < reports.size(); ++index)
    {
        EXPECT_EQ(reports[index].param_id, index);
        EXPECT_NEAR(reports[index].value, loaded[index], tolerance);
    }
    EXPECT_NEAR(instance.parameter(2), 0.75, tolerance);

    // The load also told the processor's listeners that its info and state changed.
    EXPECT_GE(host.callback_requests, 1);
    // The listener notices are only announced by a callback request; the rescan and the dirty mark
    // are checked after this call, which the host makes on its main thread.
    instance.clap()->on_main_thread(instance.clap());
    EXPECT_EQ(host.rescan_flags, static_cast<std::uint32_t>(CLAP_PARAM_RESCAN_INFO | CLAP_PARAM_RESCAN_TEXT
                                                            | CLAP_PARAM_RESCAN_VALUES));
    EXPECT_EQ(host.dirty_marks, 1);

    // Delivered, so a second load asks again.
    MemoryInputStream again(state_bytes(0, 0));
    ASSERT_TRUE(state(instance).load(instance.clap(), &again.stream));
    // The counter is cumulative, so 2 means exactly one new request.
    EXPECT_EQ(host.flush_requests, 2);
}

TEST_F(WrapperHost, TimersRunOnTheMessageThreadAndTheirChangesReachTheHost)
{
    PluginInstance instance(library, host);
    ASSERT_TRUE(instance.ready());
    ASSERT_TRUE(instance.activate(rate, max_frames));
    InputEvents in;
    in.add(midi_event(0, controller_status, timer_controller, 127));
    OutputEvents ignored;
    instance.render(frames, in, ignored);

    // The timer fires on another thread at no fixed moment, so the test polls and gives up after
    // 10 s instead of hanging. An early change ends the wait within about 5 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (host.flush_requests == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(host.flush_requests, 1);

    OutputEvents out;
    // No flush is called although one was requested: an active plug-in may hand over its pending
    // changes in the next process call, and the value must arrive exactly once.
    instance.render(frames, InputEvents{}, out);
    const auto reports = out.of_type<clap_event_param_value_t>(CLAP_EVENT_PARAM_VALUE);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].param_id, 4u);
    EXPECT_EQ(reports[0].value, 0.0);
}

TEST_F(WrapperHost, ValuesAndTextsConvertBothWays)
{
    PluginInstance instance(library, host);
    ASSERT_TRUE(instance.ready());
    const auto& parameters = params(instance);

    struct ToText
    {
        clap_id id;
        double value;
        std::uint32_t size;
        std::optional<std::string> text;
    };
    // This processor has text for its current value only: every value, the
    // current one too, shows as the normalised number, so texts read back.
    for (const ToText& test : {ToText{0, 0.5, 64, "0.500"},
                               ToText{1, 0.25, 64, "0.250"},
                               ToText{0, 0.9997, 64, "1.000"},
                               ToText{0, 0.5, 4, "0.5"},  // cut to the host's buffer
                               ToText{parameter_count, 0.5, 64, std::nullopt}})
    {
        SCOPED_TRACE(test.value);
        char display[64] = {};
        const bool converted = parameters.value_to_text(instance.clap(), test.id, test.value, display, test.size);
        ASSERT_EQ(converted, test.text.has_value());
        if (converted)
        {
            EXPECT_EQ(std::string(display), *test.text);
        }
    }

    struct ToValue
    {
        clap_id id;
        const char* text;
        std::optional<double> value;
    };
    // Spaces around the number, a plus sign and an exponent are accepted. Numbers outside 0 to 1
    // are refused, not clamped as parameter events are, and so are exponents too large to
    // represent and an exponent without digits.
    for (const ToValue& test : {ToValue{0, "0.500", 0.5}, ToValue{0, " 0.5 ", 0.5}, ToValue{0, "0.75", 0.75},
                                ToValue{0, "1.000", 1.0}, ToValue{1, "1", 1.0}, ToValue{0, "loud", std::nullopt},
                                ToValue{0, "3", std::nullopt}, ToValue{0, "-0.5", std::nullopt},
                                ToValue{0, "+5e-1", 0.5}, ToValue{0, "1e99999999999", std::nullopt},
                                ToValue{0, "1e-99999999999", std::nullopt}, ToValue{0, "0.5e", std::nullopt},
                                ToValue{parameter_count, "0.5", std::nullopt}})
    {
        SCOPED_TRACE(test.text);
        // Starts outside the valid range, so a conversion that reports success without writing a
        // value fails the comparison.
        double value = -1.0;
        const bool converted = parameters.text_to_value(instance.clap(), test.id, test.text, &value);
        ASSERT_EQ(converted, test.value.has_value());
        if (converted)
        {
            EXPECT_NEAR(value, *test.value, tolerance);
        }
    }
}

TEST_F(WrapperHost, StateSavesWholeAndLoadsUntilTheStreamEnds)
{
    PluginInstance source(library, host);
    ASSERT_TRUE(source.ready());
    InputEvents in;
    // Sets the values through a flush on an inactive instance. The other parameters keep their
    // defaults, which match the fixed tail of state_bytes.
    in.add(parameter_event(0, 0, 0.2)).add(parameter_event(0, 1, 0.4));
    OutputEvents ignored;
    params(source).flush(source.clap(), in.clap(), ignored.clap());

    MemoryOutputStream whole;
    ASSERT_TRUE(state(source).save(source.clap(), &whole.stream));
    EXPECT_EQ(whole.bytes, state_bytes(51, 102));
    MemoryOutputStream trickle;
    // Accepts at most 2 bytes a call, so the 7-byte state needs at least four writes. A save that
    // ignores the returned count would lose bytes here.
    trickle.largest_write = 2;
    ASSERT_TRUE(state(source).save(source.clap(), &trickle.stream));
    EXPECT_EQ(trickle.bytes, whole.bytes);
    MemoryOutputStream broken;
    broken.failing = true;
    EXPECT_FALSE(state(source).save(source.clap(), &broken.stream));

    struct Case
    {
        const char* name;
        std::uint64_t largest_read;
        bool failing;
        bool endless;
        bool loads;
    };
    // A stream may return fewer bytes than asked, so the load must keep reading to the end. The
    // endless stream has no end to reach, so the load has to give up by itself or this test would
    // hang.
    for (const Case& test : {Case{"whole", UINT64_MAX, false, false, true}, Case{"byte by byte", 1, false, false, true},
                             Case{"failing", UINT64_MAX, true, false, false},
                             Case{"never ending", UINT64_MAX, false, true, false}})
    {
        SCOPED_TRACE(test.name);
        // A new target for each case, so the defaults 0.5 and 0.25 show that a refused load left
        // the values alone.
        PluginInstance target(library, host);
        ASSERT_TRUE(target.ready());
        MemoryInputStream stream(whole.bytes);
        stream.largest_read = test.largest_read;
        stream.failing = test.failing;
        stream.endless = test.endless;
        EXPECT_EQ(state(target).load(target.clap(), &stream.stream), test.loads);
        EXPECT_NEAR(target.parameter(0), test.loads ? 0.2 : 0.5, tolerance);
        EXPECT_NEAR(target.parameter(1), test.loads ? 0.4 : 0.25, tolerance);
    }
}

TEST_F(WrapperHost, TransportBecomesThePlayHeadPosition)
{
    PluginInstance instance(library, host);
    ASSERT_TRUE(instance.ready());
    ASSERT_TRUE(instance.activate(rate, max_frames));

    // 8 beats at 120 per minute last 4 s, while the seconds timeline says 3 s. The differing
    // values reveal which of the two was used.
    auto on_seconds = transport_at(120.0, 8.0);
    on_seconds.flags |= CLAP_TRANSPORT_HAS_SECONDS_TIMELINE;
    on_seconds.song_pos_seconds = 3 * CLAP_SECTIME_FACTOR;  // wins over the beats' 4 s
    // No seconds timeline here: the time has to come from the beats, 6 * 60 / 120 = 3 s, or 144000
    // samples at 48 kHz.
    auto looping_recording = transport_at(120.0, 6.0);
    looping_recording.flags |= CLAP_TRANSPORT_IS_LOOP_ACTIVE | CLAP_TRANSPORT_IS_RECORDING;
    // CLAP carries beats as fixed-point integers, hence the factor; the processor has to see plain
    // 4 and 12.
    looping_recording.loop_start_beats = 4 * CLAP_BEATTIME_FACTOR;
    looping_recording.loop_end_beats = 12 * CLAP_BEATTIME_FACTOR;
    auto without_tempo = transport_at(0.0, 2.0);
    // Clears both flags that transport_at sets, leaving a stopped transport that knows its beat
    // position but has no tempo.
    without_tempo.flags &= ~static_cast<std::uint32_t>(CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_IS_PLAYING);

    OutputEvents out;
    const auto none = instance.render(frames, InputEvents{}, out, nullptr);
    EXPECT_EQ(slot(none, has_position), 0.0f);

    const auto seconds = instance.render(frames, InputEvents{}, out, &on_seconds);
    EXPECT_EQ(slot(seconds, time_in_seconds), 3.0f);
    EXPECT_EQ(slot(seconds, time_in_samples), 3.0f * static_cast<float>(rate));
    EXPECT_EQ(slot(seconds, ppq), 8.0f);

    const auto in_loop = instance.render(frames, InputEvents{}, out, &looping_recording);
    EXPECT_EQ(slot(in_loop, looping), 1.0f);
    EXPECT_EQ(slot(in_loop, recording), 1.0f);
    EXPECT_EQ(slot(in_loop, loop_start), 4.0f);
    EXPECT_EQ(slot(in_loop, loop_end), 12.0f);
    EXPECT_EQ(slot(in_loop, time_in_samples), 3.0f * static_cast<float>(rate));

    const auto tempoless = instance.render(frames, InputEvents{}, out, &without_tempo);
    // A missing tempo does not discard the position: the beats still arrive, but beats cannot be
    // turned into time without a tempo.
    EXPECT_EQ(slot(tempoless, has_position), 1.0f);
    EXPECT_EQ(slot(tempoless, bpm), 0.0f);
    EXPECT_EQ(slot(tempoless, playing), 0.0f);
    EXPECT_EQ(slot(tempoless, ppq), 2.0f);
    EXPECT_EQ(slot(tempoless, time_in_samples), -1.0f);  // nothing to derive it from
}

TEST_F(WrapperHost, LifecycleCallsMapOntoTheProcessorInAnyHostOrder)
{
    PluginInstance instance(library, host);
    ASSERT_TRUE(instance.ready());
    const clap_plugin_t* plugin = instance.clap();
    OutputEvents out;
    EXPECT_EQ(instance.render(frames, InputEvents{}, out).status, CLAP_PROCESS_ERROR);  // not active yet

    ASSERT_TRUE(instance.activate(44100.0, max_frames));
    const auto first = instance.render(frames, InputEvents{}, out);
    EXPECT_EQ(slot(first, sample_rate), 44100.0f);
    EXPECT_EQ(slot(first, block_size), static_cast<float>(max_frames));
    EXPECT_EQ(slot(first, prepare_count), 1.0f);
    // A block of exactly the activated maximum is served, and one frame more is refused, since the
    // processor was prepared for max_frames only.
    EXPECT_EQ(instance.render(max_frames, InputEvents{}, out).status, CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(instance.render(max_frames + 1, InputEvents{}, out).status, CLAP_PROCESS_ERROR);

    plugin->reset(plugin);
    EXPECT_EQ(slot(instance.render(frames, InputEvents{}, out), reset_count), 1.0f);

    // Deactivated without stop_processing, then back at another rate and size.
    plugin->deactivate(plugin);
    ASSERT_TRUE(instance.activate(96000.0, 256));
    const auto again = instance.render(frames, InputEvents{}, out);
    EXPECT_EQ(again.status, CLAP_PROCESS_CONTINUE);
    // The counters belong to the instance and survive deactivation: one release from deactivate,
    // and a second prepare from the new activation with its new rate and size.
    EXPECT_EQ(slot(again, release_count), 1.0f);
    EXPECT_EQ(slot(again, prepare_count), 2.0f);
    EXPECT_EQ(slot(again, sample_rate), 96000.0f);
    EXPECT_EQ(slot(again, block_size), 256.0f);

    // A zero-frame call and a mono buffer are both served without touching more than given.
    EXPECT_EQ(instance.render(0, InputEvents{}, out).status, CLAP_PROCESS_CONTINUE);
    InputEvents note;
    note.add(note_event(CLAP_EVENT_NOTE_ON, 8, 60, 1.0));
    // A mono block has no telemetry channel, so the result is read from channel 0: silent at frame
    // 7, full velocity from the note-on at frame 8.
    const auto mono = instance.render(frames, note, out, nullptr, 1);
    EXPECT_EQ(mono.status, CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(mono.channel0[7], 0.0f);
    EXPECT_EQ(mono.channel0[8], 1.0f);
    // Destroyed while still active and processing.
}

TEST_F(WrapperHost, InstancesComeAndGoIndependently)
{
    {
        // Destroyed at the end of this scope, before the others exist, so its teardown must not
        // take down anything later instances in the same library need.
        PluginInstance throwaway(library, host);
        ASSERT_TRUE(throwaway.ready());
    }
    PluginInstance first(library, host);
    PluginInstance second(library, host);
    ASSERT_TRUE(first.ready());
    ASSERT_TRUE(second.ready());
    ASSERT_TRUE(first.activate(rate, max_frames));
    ASSERT_TRUE(second.activate(rate, max_frames));
    InputEvents in;
    in.add(parameter_event(0, 0, 0.9));
    OutputEvents out;
    // Only the first instance receives 0.9. The second still shows the default 0.5, so parameter
    // values are not shared.
    EXPECT_FLOAT_EQ(slot(first.render(frames, in, out), parameter_values), 0.9f);
    EXPECT_FLOAT_EQ(slot(second.render(frames, InputEvents{}, out), parameter_values), 0.5f);
}

// Hosts that scan load, use and unload the file more than once in one process.
TEST(WrapperLoading, LoadsUsesAndUnloadsRepeatedly)
{
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        SCOPED_TRACE(cycle);
        // Declared first so that it is destroyed last: the instance goes, then the host, and only
        // then is the file unloaded. Each cycle therefore starts from a fresh load.
        ClapLibrary library(plugin_path());
        ASSERT_TRUE(library.loaded());
        TestHost host;
        PluginInstance instance(library, host);
        ASSERT_TRUE(instance.ready());
        ASSERT_TRUE(instance.activate(rate, max_frames));
        InputEvents in;
        in.add(note_event(CLAP_EVENT_NOTE_ON, 0, 60, 1.0));
        OutputEvents out;
        EXPECT_EQ(instance.render(frames, in, out).channel0[0], 1.0f);
    }
}

// Kept reachable so the child's exit sees live objects, not leaks.
ClapLibrary* abandoned_library = nullptr;
TestHost* abandoned_host = nullptr;
PluginInstance* abandoned_instance = nullptr;

// A host may quit without destroying its plug-ins. The exit is tried in a forked child, so a hang
// or crash there becomes a failure here instead of taking the test program along.
TEST(WrapperLoading, HostExitingWithLiveInstancesEndsPromptly)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        abandoned_library = new ClapLibrary(plugin_path());
        abandoned_host = new TestHost;
        abandoned_instance = new PluginInstance(*abandoned_library, *abandoned_host);
        OutputEvents out;
        // The child reports through its exit code, because a GoogleTest failure recorded in the
        // child does not reach the parent. Rendering first makes sure the instance is active when
        // the process ends.
        const bool rendered = abandoned_instance->ready() && abandoned_instance->activate(rate, max_frames)
                              && abandoned_instance->render(frames, InputEvents{}, out).status == CLAP_PROCESS_CONTINUE;
        // std::exit runs exit handlers and static destructors, the stage at which a live instance
        // could block. The heap objects behind the raw pointers are not destroyed by it.
        std::exit(rendered ? 0 : 1);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // With WNOHANG, waitpid returns 0 while the child still runs, which lets the loop watch the
    // deadline; a blocking wait would hang along with the child.
    while (::waitpid(child, &status, WNOHANG) == 0)
    {
        // Past the deadline the child is killed and then waited for, so that no stuck or zombie
        // process remains after the failure.
        if (std::chrono::steady_clock::now() > deadline)
        {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            FAIL() << "the host did not end";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // False when a signal ended the child, such as a crash during exit. The exit code checked next
    // has a meaning only after a normal exit.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
}  // namespace
}  // namespace wrapper_test
