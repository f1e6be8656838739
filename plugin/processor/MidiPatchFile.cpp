/*
 * Stores the controller assignments of the program and global parameters as attributes of one XML
 * element and reads them back. A parameter with the id X uses X_MIDI_NR for its number and
 * X_MIDI_CTRL for its link. Loading goes by the parameters rather than by the attributes, so an
 * attribute for an unknown id is never looked at. An entry is checked in full before it reaches
 * the control, so a bad one leaves that parameter as it was.
 */
#include "MidiPatchFile.h"

#include "data/VelkoraSynthData.h"
#include "files/DataFolder.h"
#include "files/SafeFiles.h"
#include "parameters/MIDIControl.h"
#include "parameters/Parameter.h"

#include <optional>

namespace velkora
{
namespace
{
constexpr const char* FILE_NAME = "patch.midi";
constexpr const char* ROOT = "MIDI-PATCH-1.0";
constexpr const char* NUMBER_SUFFIX = "_MIDI_NR";
constexpr const char* LINK_SUFFIX = "_MIDI_CTRL";
constexpr const char* DIGITS = "0123456789";
// Limits the value to 999, so getIntValue cannot overflow.
constexpr int MAX_DIGITS = 3;

// The data is const, but its lists hold plain Parameter pointers, so a visitor may still change
// the parameters, as load_midi_patch does.
template <typename Visit>
void for_each_stored_parameter(const VelkoraSynthData& data, Visit&& visit)
{
    for (const auto* list : {&data.get_program_parameters(), &data.get_global_parameters()})
        for (Parameter* parameter : *list)
            visit(*parameter);
}

// Whole decimal numbers only: "12abc" or "1e3" must not pass as 12 or 1.
std::optional<int> parse_number(const juce::String& text)
{
    const juce::String trimmed = text.trim();
    // Compared as text before the digit test, so the marker is recognised whatever characters it
    // consists of.
    if (trimmed == juce::String(MIDIControl::UNASSIGNED))
        return MIDIControl::UNASSIGNED;
    // " 12 " gives 12 and "007" gives 7, but "0128" is refused for its four characters.
    if (trimmed.isEmpty() || trimmed.length() > MAX_DIGITS || !trimmed.containsOnly(DIGITS))
        return std::nullopt;
    return trimmed.getIntValue();
}

const Parameter* find_stored_parameter(const VelkoraSynthData& data, const juce::String& id)
{
    // The visitor cannot end the walk early, so the null test is what keeps the first match. The
    // result stays null when no id is equal.
    const Parameter* found = nullptr;
    for_each_stored_parameter(data,
                              [&](const Parameter& parameter)
                              {
                                  if (found == nullptr && parameter.get_info().name == id)
                                      found = &parameter;
                              });
    return found;
}
}  // namespace

juce::File midi_patch_file()
{
    return data_folder().getChildFile(FILE_NAME);
}

bool is_storable_controller_number(int number)
{
    constexpr int second_channel = MIDIControl::SECOND_CHANNEL_OFFSET;
    // Leaves out 0 and 128, which are controller 0 on either channel: 127 passes, 128 does not,
    // and 129 is controller 1 on channel 2.
    return (number >= 1 && number < second_channel)
           || (number > second_channel && number <= second_channel + MIDIControl::MAX_VALUE);
}

std::unique_ptr<juce::XmlElement> midi_patch_to_xml(const VelkoraSynthData& data)
{
    auto root = std::make_unique<juce::XmlElement>(ROOT);
    for_each_stored_parameter(data,
                              [&root](const Parameter& parameter)
                              {
                                  const MIDIControl& control = parameter.get_midi_control();
                                  const juce::String& id = parameter.get_info().name;
                                  // An unassigned control writes no number. Loading skips an entry
                                  // without a number, so a link on its own has no effect.
                                  if (control.is_assigned())
                                      root->setAttribute(id + NUMBER_SUFFIX, control.get_controller_number());
                                  if (control.is_linked())
                                      root->setAttribute(id + LINK_SUFFIX, control.get_linked_parameter());
                              });
    return root;
}

void load_midi_patch(const juce::File& file, const VelkoraSynthData& data, MidiFeedbackSink& processor)
{
    const auto root = read_xml(file);
    if (root == nullptr || !root->hasTagName(ROOT))
        return;

    for_each_stored_parameter(data,
                              [&](Parameter& parameter)
                              {
                                  const juce::String& id = parameter.get_info().name;
                                  const juce::String number_text = root->getStringAttribute(id + NUMBER_SUFFIX);
                                  // A missing attribute reads as empty text; the parameter then
                                  // keeps the assignment it already has.
                                  if (number_text.isEmpty())
                                      return;
                                  const std::optional<int> number = parse_number(number_text);
                                  if (!number || *number == MIDIControl::UNASSIGNED
                                      || !is_storable_controller_number(*number))
                                      return;

                                  juce::String linked;
                                  const juce::String linked_id = root->getStringAttribute(id + LINK_SUFFIX);
                                  if (linked_id.isNotEmpty())
                                  {
                                      const Parameter* first = find_stored_parameter(data, linked_id);
                                      // An unknown link drops the whole entry, number included,
                                      // rather than assigning the parameter without its partner.
                                      if (first == nullptr)
                                          return;
                                      // The parameter's own name: shares its buffer, see MIDIControl::assign.
                                      linked = first->get_info().name;
                                  }
                                  parameter.get_midi_control().assign_from_file(*number, linked, &processor);
                              });
}

bool save_midi_patch(const juce::File& file, const VelkoraSynthData& data)
{
    return write_xml_safely(*midi_patch_to_xml(data), file);
}
}  // namespace velkora
