/*
 * Stores parameters as XML attributes and reads them back, lists the program files of the lettered
 * banks and moves a selection through that listing. Saving and loading pass through data.write_to
 * and data.read_from, which call back into the parameter methods here and, on the master, into
 * take_as_current_program. The index-based methods work on the listing from the last scan_banks,
 * so a scan has to come before a selection can succeed. The selection lives in current_bank,
 * current_program (-1 for none) and current_program_absolute, which is derived from the other two
 * and must follow them.
 */
#include "files/ProgramLibrary.h"

#include "data/VelkoraSynthData.h"
#include "files/DataFolder.h"
#include "files/SafeFiles.h"
#include "parameters/NumberText.h"
#include "parameters/Parameter.h"

#include "VelkoraResources.h"

#include <algorithm>
#include <cmath>

namespace velkora
{
namespace
{
// Root tag of each saved program. load_program refuses other roots except the older one below, so
// changing this text makes existing files unreadable unless is_program_root still accepts it.
constexpr const char* PROGRAM_ROOT = "PROJECT-1.0";
// Programs written by earlier versions carry this root.
constexpr const char* OLDER_PROGRAM_ROOT = "Sorvanta";
constexpr const char* PROGRAM_EXTENSION = ".svprog";
constexpr const char* PROGRAM_PATTERN = "*.svprog";
// Appended to a parameter's name for its modulation amount, so no parameter may be named like
// another one plus this suffix.
constexpr const char* MODULATION_SUFFIX = "_mod";
constexpr const char* FACTORY_SOURCE = "FACTORY DEFAULT";
constexpr const char* FACTORY_DISPLAY_NAME = "FACTORY DEFAULT (SCRATCH)";
constexpr const char* FIRST_USE_MARKER = "version.cfg";
constexpr const char* FIRST_USE_VERSION = "1.1";
constexpr float MODULATION_MIN = -1.0f;
constexpr float MODULATION_MAX = 1.0f;

// As XmlElement::getDoubleAttribute, but safe for any text a file holds.
double stored_number(const juce::XmlElement& element, const juce::String& name, double absent)
{
    return element.hasAttribute(name) ? number_from_text(element.getStringAttribute(name)) : absent;
}

// Bank 0 gives "A" and bank 25 gives "Z". There is no range check, so callers keep the index below
// BANK_COUNT.
juce::String bank_letter(int bank)
{
    return juce::String::charToString(static_cast<juce::juce_wchar>('A' + bank));
}

// Unpacks every entry, keeping existing files; stops at the first failing entry.
void unpack_archive(const char* data, int size, const juce::File& target)
{
    // The false makes the stream read the caller's memory in place, so the data has to outlive the
    // archive object.
    juce::MemoryInputStream stream(data, static_cast<std::size_t>(size), false);
    juce::ZipFile archive(stream);
    for (int entry = 0; entry < archive.getNumEntries(); ++entry)
        if (archive.uncompressEntry(entry, target, false).failed())
            return;
}
}  // namespace

// The letters are set before a scan has run, so current_bank_name answers "A" from the start.
ProgramLibrary::ProgramLibrary(VelkoraSynthData& owner)
    : data(owner)
{
    for (int bank = 0; bank < BANK_COUNT; ++bank)
        bank_names[static_cast<std::size_t>(bank)] = bank_letter(bank);
}

// The finite test has to come before the clamp, because comparisons with NaN are false and
// std::clamp would pass it through. With a range of 0 to 1, a stored 1.7 reads as 1, while an
// infinite value reads as the default and not as the maximum.
float ProgramLibrary::stored_value(const juce::XmlElement& element, const ParameterInfo& info)
{
    const auto value = static_cast<float>(stored_number(element, info.name, info.init_value));
    return std::clamp(std::isfinite(value) ? value : info.init_value, info.min_value, info.max_value);
}

float ProgramLibrary::stored_modulation(const juce::XmlElement& element, const ParameterInfo& info)
{
    auto amount = static_cast<float>(
        stored_number(element, info.name + MODULATION_SUFFIX, info.init_modulation_amount));
    if (!std::isfinite(amount))
        amount = info.init_modulation_amount;
    // Amounts closer to zero than the snap distance become exactly zero, so a rounding remainder
    // does not count as modulation.
    if (std::abs(amount) < PARAMETER_SNAP_DISTANCE)
        amount = 0.0f;
    return std::clamp(amount, MODULATION_MIN, MODULATION_MAX);
}

// Part of the file format: right side, group 2 gives "RightMorphData_2". Writing and reading both
// take the name from here, so they cannot drift apart.
juce::String ProgramLibrary::morph_child_name(bool right, int group)
{
    return juce::String(right ? "RightMorphData_" : "LeftMorphData_") + juce::String(group);
}

juce::String ProgramLibrary::morph_source_attribute(bool right, int group)
{
    return juce::String(right ? "right_morph_source_" : "left_morph_source_") + juce::String(group);
}

const char* ProgramLibrary::factory_source_name()
{
    return FACTORY_SOURCE;
}

// The comparison with the default is exact. Since a default is left out of the file, changing
// init_value later also changes the sound of saved programs that relied on it.
void ProgramLibrary::write_parameter(juce::XmlElement& element, const Parameter& parameter)
{
    const ParameterInfo& info = parameter.get_info();
    if (parameter.get_value() != info.init_value)
        element.setAttribute(info.name, static_cast<double>(parameter.get_value()));
    if (parameter.has_modulation() && parameter.get_modulation_amount() != info.init_modulation_amount)
        element.setAttribute(info.name + MODULATION_SUFFIX, static_cast<double>(parameter.get_modulation_amount()));
}

// Value and modulation amount are set silently first and the notification follows once, so
// whatever reacts to it finds both already in place.
void ProgramLibrary::read_parameter(const juce::XmlElement& element, Parameter& parameter)
{
    const ParameterInfo& info = parameter.get_info();
    parameter.set_value_silently(stored_value(element, info));
    if (parameter.has_modulation())
    {
        const float amount = stored_modulation(element, info);
        if (amount != parameter.get_modulation_amount())
            parameter.set_modulation_amount_silently(amount);
    }
    parameter.notify_value_loaded();
}

// Copies the present values into each ParameterInfo as the program's reference values, without
// changing the parameters themselves.
void ProgramLibrary::record_program_values()
{
    for (Parameter* parameter : data.get_program_parameters())
    {
        ParameterInfo& info = parameter->get_info();
        info.program_value = parameter->get_value();
        info.program_modulation_amount = parameter->get_modulation_amount();
    }
}

// Takes the name from the selection, so the selection must already point at the program being read
// or written. With nothing selected the name is empty and the display name stays as it was.
void ProgramLibrary::take_as_current_program()
{
    record_program_values();
    set_current_program_info(selected_program_name(), current_bank_name());
}

// Empty when nothing is selected or the index lies beyond the listing, as can happen after files
// have disappeared. save_program and load_program refuse an empty name, so the result can be
// passed on unchecked.
juce::String ProgramLibrary::selected_program_name() const
{
    if (current_program < 0 || current_bank < 0 || current_bank >= BANK_COUNT)
        return {};
    const juce::StringArray& names = program_names[static_cast<std::size_t>(current_bank)];
    return current_program < names.size() ? names[current_program] : juce::String();
}

// Indexes without a check: the methods that assign current_bank keep it within 0 to BANK_COUNT -
// 1, and new ones must do the same.
const juce::String& ProgramLibrary::current_bank_name() const
{
    return bank_names[static_cast<std::size_t>(current_bank)];
}

// Creates the folder on the way, so merely scanning or building a program path leaves the bank's
// folder on disk.
juce::File ProgramLibrary::bank_folder(const juce::String& bank)
{
    const juce::File folder = data_folder().getChildFile(bank);
    folder.createDirectory();
    return folder;
}

// Does not check the name; save_program, create_program and the others that take one from outside
// do so before coming here.
juce::File ProgramLibrary::program_file(const juce::String& bank, const juce::String& name)
{
    return bank_folder(bank).getChildFile(name + PROGRAM_EXTENSION);
}

bool ProgramLibrary::is_program_root(const juce::XmlElement& element)
{
    // Exactly these tags: the framework's own test ignores case.
    return element.getTagName() == PROGRAM_ROOT || element.getTagName() == OLDER_PROGRAM_ROOT;
}

bool ProgramLibrary::save_program(const juce::String& bank, const juce::String& name)
{
    if (!is_safe_file_name(name))
        return false;
    juce::XmlElement document(PROGRAM_ROOT);
    data.write_to(document);
    return write_xml_safely(document, program_file(bank, name));
}

// The sound is touched only after the file has parsed and its root is accepted, so a false answer
// leaves the present program playing.
bool ProgramLibrary::load_program(const juce::String& bank, const juce::String& name)
{
    if (!is_safe_file_name(name))
        return false;
    const auto document = read_xml(program_file(bank, name));
    if (document == nullptr || !is_program_root(*document))
        return false;
    data.read_from(document.get());
    return true;
}

// Replaces the listing but keeps current_program as a plain index. Methods that add, rename or
// remove files therefore choose the selection anew instead of relying on the old index.
void ProgramLibrary::scan_banks()
{
    for (int bank = 0; bank < BANK_COUNT; ++bank)
    {
        const auto index = static_cast<std::size_t>(bank);
        bank_names[index] = bank_letter(bank);
        program_names[index] = file_names_in(bank_folder(bank_names[index]), PROGRAM_PATTERN);
    }
    // Needs the new listing: one more file in an earlier bank moves the absolute position up by
    // one.
    recompute_program_absolute();
    for (int group = 0; group < MORPH_GROUP_COUNT && data.is_master(); ++group)
    {
        for (VelkoraSynthData* copy : {&data.get_left_morph_data(group), &data.get_right_morph_data(group)})
        {
            // The copies receive the master's listing by assignment, which spares them a disk scan
            // of their own.
            copy->get_program_library().bank_names = bank_names;
            copy->get_program_library().program_names = program_names;
        }
    }
}

int ProgramLibrary::get_program_count(int bank) const
{
    if (bank < 0 || bank >= BANK_COUNT)
        return 0;
    return program_names[static_cast<std::size_t>(bank)].size();
}

// Adds the sizes of the banks before the current one. With 10 programs in A and 5 in B, program 2
// of bank B has the absolute position 2 + 10 = 12.
void ProgramLibrary::recompute_program_absolute()
{
    if (current_program < 0)
    {
        current_program_absolute = -1;
        return;
    }
    int absolute = current_program;
    for (int bank = 0; bank < current_bank; ++bank)
        absolute += get_program_count(bank);
    current_program_absolute = absolute;
}

// Changing bank drops the program selection, since an index has no meaning in another bank.
// Choosing the current bank again returns early and keeps it.
void ProgramLibrary::select_bank(int bank)
{
    if (bank == current_bank || bank < 0 || bank >= BANK_COUNT)
        return;
    current_bank = bank;
    current_program = -1;
    current_program_absolute = -1;
}

// Accepts -1 to clear the selection. Nothing is loaded until load_selected_program is called.
void ProgramLibrary::select_program(int program)
{
    if (program == current_program || program >= get_program_count(current_bank) || program < -1)
        return;
    current_program = program;
    recompute_program_absolute();
}

// Walks the banks with a running total. With 10 programs in A and 5 in B, 12 is not below 10 but
// is below 15, which gives bank 1, program 12 - 10 = 2. Empty banks are passed over, and a
// position beyond the last program leaves the selection as it was.
void ProgramLibrary::select_program_absolute(int absolute)
{
    if (absolute < 0)
        return;
    int before = 0;
    for (int bank = 0; bank < BANK_COUNT; ++bank)
    {
        const int count = get_program_count(bank);
        if (absolute < before + count)
        {
            current_bank = bank;
            current_program = absolute - before;
            current_program_absolute = absolute;
            return;
        }
        before += count;
    }
}

// The same walk, but subtracting each bank's count from the position, so 12 becomes 2 after a
// first bank of 10. Positions outside the listing answer the error name.
juce::String ProgramLibrary::program_name_at(int absolute) const
{
    if (absolute < 0)
        return error_name;
    for (int bank = 0; bank < BANK_COUNT; ++bank)
    {
        const int count = get_program_count(bank);
        if (absolute < count)
            return program_names[static_cast<std::size_t>(bank)][absolute];
        absolute -= count;
    }
    return error_name;
}

bool ProgramLibrary::load_selected_program()
{
    const ARPData& arp = data.get_arp();
    // Taken before the load, which may replace the arp's values, so the flag describes the state
    // the player was hearing.
    arp_was_running.store(arp.is_on.get_value_as_bool() || data.arp_on_always.get_value_as_bool(),
                          std::memory_order_relaxed);
    // Counted before the outcome is known: it also rises when nothing is selected or the file
    // cannot be read, so it signals an attempt and not a success.
    program_change_counter.fetch_add(1, std::memory_order_release);
    if (current_program == -1)
        return false;
    return load_program(current_bank_name(), selected_program_name());
}

// Stays within the bank and wraps: with three programs, 2 is followed by 0. Having no selection
// (-1) leads to 0 as well.
bool ProgramLibrary::next_program()
{
    const int count = get_program_count(current_bank);
    if (count == 0)
        return false;
    current_program = current_program + 1 < count ? current_program + 1 : 0;
    recompute_program_absolute();
    return load_selected_program();
}

// Wraps from the first program, or from no selection, to the last one, provided the bank holds at
// least two.
bool ProgramLibrary::previous_program()
{
    const int count = get_program_count(current_bank);
    if (current_program - 1 >= 0)
        current_program = current_program - 1;
    else if (count >= 2)
        current_program = count - 1;
    else
        return false;
    recompute_program_absolute();
    return load_selected_program();
}

// No rescan is needed here, because overwriting a file under its own name leaves the listing
// valid.
bool ProgramLibrary::replace_selected_program()
{
    if (current_program == -1)
        return false;
    const juce::String name = selected_program_name();
    const juce::String bank = current_bank_name();
    if (!save_program(bank, name))
        return false;
    set_current_program_info(name, bank);
    return true;
}

// Finds the program by name because a new file can shift the sorted positions of the others.
// indexOf answers -1 for a name that is not listed, which is also the value for no selection.
void ProgramLibrary::select_after_rescan(const juce::String& name)
{
    scan_banks();
    current_program = program_names[static_cast<std::size_t>(current_bank)].indexOf(name);
    recompute_program_absolute();
    set_current_program_info(name, current_bank_name());
}

// Never overwrites: if "Pad" exists, the file becomes "Pad - 1". The save still runs under the old
// selection, so select_after_rescan has to announce the new name afterwards.
bool ProgramLibrary::create_program(const juce::String& name)
{
    if (!is_safe_file_name(name))
        return false;
    const juce::String bank = current_bank_name();
    const juce::String unique = unique_program_name(bank, name);
    if (!save_program(bank, unique))
        return false;
    select_after_rescan(unique);
    return true;
}

bool ProgramLibrary::rename_selected_program(const juce::String& name)
{
    if (current_program == -1 || !is_safe_file_name(name))
        return false;
    const juce::String bank = current_bank_name();
    const juce::File file = program_file(bank, selected_program_name());
    if (!file.existsAsFile())
        return false;
    // A free name is found first because moveFileTo replaces a file that already has the target
    // name.
    const juce::String unique = unique_program_name(bank, name);
    if (!file.moveFileTo(program_file(bank, unique)))
        return false;
    select_after_rescan(unique);
    return true;
}

bool ProgramLibrary::delete_selected_program()
{
    if (current_program == -1)
        return false;
    if (!move_to_trash(program_file(current_bank_name(), selected_program_name())))
        return false;
    // Cleared before the scan, so that recomputing the absolute position also yields -1 and the
    // next file does not inherit the selection. The sound itself stays loaded.
    current_program = -1;
    scan_banks();
    return true;
}

// Tests the disk and not the listing, so files added since the last scan are taken into account.
juce::String ProgramLibrary::unique_program_name(const juce::String& bank, const juce::String& name) const
{
    return unique_name(name,
                       [&bank](const juce::String& candidate)
                       {
                           return program_file(bank, candidate);
                       });
}

// The last names are replaced even by empty ones, while the display name keeps its text when the
// program name is empty.
void ProgramLibrary::set_current_program_info(const juce::String& program, const juce::String& bank)
{
    last_bank_name = bank;
    last_program_name = program;
    if (program.isNotEmpty())
        program_display_name = program;
    // A MIDI program change lands here on the audio thread: no call into the
    // editor, which follows the counter on its next tick.
    program_info_counter.fetch_add(1, std::memory_order_relaxed);
}

void ProgramLibrary::load_factory_default()
{
    // Parsed on first use and kept, so later calls only read the element again.
    if (factory_program == nullptr)
        factory_program = juce::parseXML(juce::String::createStringFromData(
            VelkoraResources::factory_default_svprog, VelkoraResources::factory_default_svprogSize));
    if (factory_program == nullptr)
        return;
    data.read_from(factory_program.get());
    if (!data.is_master())
        return;
    for (Parameter* parameter : data.get_program_parameters())
    {
        ParameterInfo& info = parameter->get_info();
        // Goes through the same default, finite and range rules as a load, so the factory value
        // equals what reading the factory program gives.
        info.factory_value = stored_value(*factory_program, info);
        if (parameter->has_modulation())
            info.factory_modulation_amount = stored_modulation(*factory_program, info);
    }
    // Must follow read_from, which reports the program still selected at that point and would
    // overwrite this name.
    program_display_name = FACTORY_DISPLAY_NAME;
    current_program = -1;
    current_program_absolute = -1;
}

void ProgramLibrary::unpack_factory_content_once()
{
    const juce::File folder = data_folder();
    const juce::File marker = folder.getChildFile(FIRST_USE_MARKER);
    // The marker's existence alone decides; its text is not compared. Factory programs the user
    // has deleted therefore do not return at the next start. It is written last, so an interrupted
    // unpacking is repeated.
    if (!marker.existsAsFile() && folder.createDirectory())
    {
        unpack_archive(VelkoraResources::factory_banks_zip, VelkoraResources::factory_banks_zipSize, folder);
        unpack_archive(VelkoraResources::factory_themes_zip, VelkoraResources::factory_themes_zipSize, folder);
        write_text_safely(FIRST_USE_VERSION, marker);
    }
    scan_banks();
}

// Loads a listed program into one side of a morph group and leaves the master's own selection
// alone. Out-of-range arguments and unreadable files are refused before the side is changed.
bool ProgramLibrary::load_program_to_morph_side(int group, bool right, int bank, int program)
{
    if (!data.is_master() || group < 0 || group >= MORPH_GROUP_COUNT || bank < 0 || bank >= BANK_COUNT || program < 0
        || program >= get_program_count(bank))
        return false;
    const juce::String name = program_names[static_cast<std::size_t>(bank)][program];
    const auto document = read_xml(program_file(bank_names[static_cast<std::size_t>(bank)], name));
    if (document == nullptr || !is_program_root(*document))
        return false;
    VelkoraSynthData& side = right ? data.get_right_morph_data(group) : data.get_left_morph_data(group);
    // Set by hand because read_from on a copy returns before it would take over a current program.
    side.get_program_library().current_bank = bank;
    side.get_program_library().current_program = program;
    side.read_from(document.get());
    // The master's values are blended from the sides, so they have to be worked out again after
    // one side has changed.
    data.remorph_all_smoothly();
    if (!right)
        data.set_morph_side_from_switch(group);
    data.set_morph_source_name(group, right, name);
    return true;
}
}  // namespace velkora
