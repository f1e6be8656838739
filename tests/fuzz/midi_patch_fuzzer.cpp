// Bytes as "patch.midi" in the data folder, read by the MIDI assignment loader
// into a master synth data. The router's list of assigned controls is stood in
// for by a plain list with the same contract.

#include "FuzzSupport.h"

#include "MidiPatchFile.h"
#include "parameters/MIDIControl.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace
{
using namespace velkora;

// Plays both roles the loader needs, the feedback sink and the list of assigned controls, so the
// target can compare the list with the state of the controls themselves.
class ListSink : public MidiFeedbackSink, public AssignedControlList
{
public:
    void send_feedback_message(const juce::MidiMessage& message) override
    {
        fuzz::check(message.isController() && message.getChannel() == 1, "feedback that is not a channel 1 controller");
        fuzz::check(message.getControllerValue() >= 0 && message.getControllerValue() <= MIDIControl::MAX_VALUE,
                    "feedback value out of range", juce::String(message.getControllerValue()));
    }

    AssignedControlList& get_assigned_controls() override { return *this; }

    // A control added twice is listed once. The final count comparison in the target relies on
    // this.
    void add_assigned(MIDIControl& control) override
    {
        if (std::find(assigned.begin(), assigned.end(), &control) == assigned.end())
            assigned.push_back(&control);
    }

    // Removing a control that is not listed changes nothing.
    void remove_assigned(MIDIControl& control) override
    {
        assigned.erase(std::remove(assigned.begin(), assigned.end(), &control), assigned.end());
    }

    // Searches in the order of assignment, so the earliest match wins; null means that no listed
    // control is linked to this parameter.
    MIDIControl* first_linked_to(const juce::String& linked_parameter) const override
    {
        for (MIDIControl* control : assigned)
            if (control->get_linked_parameter() == linked_parameter)
                return control;
        return nullptr;
    }

    // Borrowed pointers: the controls belong to the parameters of the master data.
    std::vector<MIDIControl*> assigned;
};

// The data and the sink stay together for the whole run, because controls assigned by one input
// are unassigned, and so leave the list, at the start of the next.
struct World
{
    fuzz::MasterData master;
    ListSink sink;
};

World& world()
{
    // Built on the first input, by which time LLVMFuzzerInitialize has already redirected the home
    // folder.
    static World instance;
    return instance;
}

bool is_stored_parameter_name(const VelkoraSynthData& data, const juce::String& name)
{
    const auto& stored = data.get_saveable_parameters();
    return std::any_of(stored.begin(), stored.end(),
                       [&name](const Parameter* parameter) { return parameter->get_info().name == name; });
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::use_temporary_home();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::string_view input = fuzz::as_text(bytes, size);
    World& state = world();
    const VelkoraSynthData& data = state.master.data;
    // Assignments outlive an input, so they are dropped before the file is loaded; otherwise the
    // checks below would count those of the previous one.
    for (Parameter* parameter : data.get_saveable_parameters())
        parameter->get_midi_control().unassign();
    fuzz::check(state.sink.assigned.empty(), "assignments left after unassigning all");

    const juce::File file = midi_patch_file();
    fuzz::write_input(file, input);
    load_midi_patch(file, data, state.sink);

    fuzz::check_file_holds(file, input);
    // Counted here for comparison with the list's length. The loop alone would miss a listed
    // control that belongs to no saveable parameter: with three assigned and four listed, only the
    // count tells.
    std::size_t assigned = 0;
    for (Parameter* parameter : data.get_saveable_parameters())
    {
        const MIDIControl& control = parameter->get_midi_control();
        const juce::String& name = parameter->get_info().name;
        const auto& listed = state.sink.assigned;
        const bool in_list = std::find(listed.begin(), listed.end(), &control) != listed.end();
        // Checked in both directions: an assigned control must be listed, and an unassigned one
        // must not be.
        fuzz::check(in_list == control.is_assigned(), "assignment and list disagree", name);
        if (!control.is_assigned())
            continue;
        ++assigned;
        fuzz::check(is_storable_controller_number(control.get_controller_number()), "controller number not storable",
                    name + " " + juce::String(control.get_controller_number()));
        // An assigned control need not be linked, but a link must name a parameter that is itself
        // saveable.
        fuzz::check(!control.is_linked() || is_stored_parameter_name(data, control.get_linked_parameter()),
                    "linked to an unknown parameter", name);
    }
    fuzz::check(assigned == state.sink.assigned.size(), "the list holds controls that are not assigned");
    // Works one way only: a file that mentions the root may still assign nothing, for instance
    // when the word stands outside a valid root element.
    if (!fuzz::file_text_mentions(input, "MIDI-PATCH-1.0"))
        fuzz::check(assigned == 0, "a file without the MIDI root assigned controls");
    return 0;
}
