// Programs: serialisation of the synth data into program elements, the bank
// folders and the program operations behind the editor's and host's program
// controls.

#include "VelkoraSynthData.h"

#include "../files/DataFolder.h"
#include "../files/SafeFiles.h"
#include "../parameters/MIDIControl.h"

#include "VelkoraResources.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velkora
{
namespace
{
constexpr const char* PROGRAM_ROOT = "PROJECT-1.0";
// Programs written by earlier versions carry this root.
constexpr const char* OLDER_PROGRAM_ROOT = "Sorvanta";
constexpr const char* PROGRAM_EXTENSION = ".svprog";
constexpr const char* PROGRAM_PATTERN = "*.svprog";
constexpr const char* MODULATION_SUFFIX = "_mod";
constexpr const char* FACTORY_SOURCE = "FACTORY DEFAULT";
constexpr const char* FACTORY_DISPLAY_NAME = "FACTORY DEFAULT (SCRATCH)";
constexpr const char* FIRST_USE_MARKER = "version.cfg";
constexpr const char* FIRST_USE_VERSION = "1.1";
constexpr float MODULATION_MIN = -1.0f;
constexpr float MODULATION_MAX = 1.0f;

juce::String bank_letter(int bank)
{
    return juce::String::charToString(static_cast<juce::juce_wchar>('A' + bank));
}

juce::String morph_child_name(bool right, int group)
{
    return juce::String(right ? "RightMorphData_" : "LeftMorphData_") + juce::String(group);
}

juce::String morph_source_attribute(bool right, int group)
{
    return juce::String(right ? "right_morph_source_" : "left_morph_source_") + juce::String(group);
}

// Unpacks every entry, keeping existing files; stops at the first failing entry.
void unpack_archive(const char* data, int size, const juce::File& target)
{
    juce::MemoryInputStream stream(data, static_cast<std::size_t>(size), false);
    juce::ZipFile archive(stream);
    for (int entry = 0; entry < archive.getNumEntries(); ++entry)
        if (archive.uncompressEntry(entry, target, false).failed())
            return;
}

// A parameter's stored value, or its default when absent; a hostile file may
// hold "nan" or "inf", and neither may reach the sound.
// Rounding of a write-back split and its blend stays within a few float epsilons
// of the magnitudes involved.
constexpr float ROUNDING_EPSILONS = 8.0f;

float stored_value(const juce::XmlElement& element, const ParameterInfo& info)
{
    const auto value = static_cast<float>(element.getDoubleAttribute(info.name, info.init_value));
    return std::clamp(std::isfinite(value) ? value : info.init_value, info.min_value, info.max_value);
}

float stored_modulation(const juce::XmlElement& element, const ParameterInfo& info)
{
    auto amount =
        static_cast<float>(element.getDoubleAttribute(info.name + MODULATION_SUFFIX, info.init_modulation_amount));
    if (!std::isfinite(amount))
        amount = info.init_modulation_amount;
    if (std::abs(amount) < PARAMETER_SNAP_DISTANCE)
        amount = 0.0f;
    return std::clamp(amount, MODULATION_MIN, MODULATION_MAX);
}
}  // namespace

void VelkoraSynthData::write_parameter(juce::XmlElement& element, const Parameter& parameter)
{
    const ParameterInfo& info = parameter.get_info();
    if (parameter.get_value() != info.init_value)
        element.setAttribute(info.name, static_cast<double>(parameter.get_value()));
    if (parameter.has_modulation() && parameter.get_modulation_amount() != info.init_modulation_amount)
        element.setAttribute(info.name + MODULATION_SUFFIX, static_cast<double>(parameter.get_modulation_amount()));
}

void VelkoraSynthData::read_parameter(const juce::XmlElement& element, Parameter& parameter)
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

void VelkoraSynthData::write_to(juce::XmlElement& element)
{
    if (arp_on_always.get_value_as_bool())
        arp->is_on.set_value(1.0f);
    if (arp_off_always.get_value_as_bool())
        arp->is_on.set_value(0.0f);

    for (const Parameter* parameter : program_parameters)
        write_parameter(element, *parameter);

    if (!is_master())
        return;
    for (int group = 0; group < MORPH_GROUP_COUNT; ++group)
    {
        for (bool right : {false, true})
        {
            element.setAttribute(morph_source_attribute(right, group), get_morph_source_name(group, right));
            auto* child = element.createNewChildElement(morph_child_name(right, group));
            (right ? get_right_morph_data(group) : get_left_morph_data(group)).write_to(*child);
        }
    }
    record_program_values();
    set_current_program_info(selected_program_name(), bank_names[static_cast<std::size_t>(current_bank)]);
}

void VelkoraSynthData::read_from(const juce::XmlElement* element)
{
    if (element == nullptr)
        return;
    for (Parameter* parameter : program_parameters)
        read_parameter(*element, *parameter);
    if (!is_master())
        return;

    for (int group = 0; group < MORPH_GROUP_COUNT; ++group)
    {
        for (bool right : {false, true})
        {
            set_morph_source_name(group, right,
                                  element->getStringAttribute(morph_source_attribute(right, group), FACTORY_SOURCE));
            if (const auto* child = element->getChildByName(morph_child_name(right, group)))
                (right ? get_right_morph_data(group) : get_left_morph_data(group)).read_from(child);
        }
    }
    program_loaded_flag.store(true);

    for (int group = 0; group < MORPH_GROUP_COUNT; ++group)
    {
        set_morph_side_from_switch(group);
        // Stops a running ramp and re-applies the stored position, under morph_lock.
        set_morph_position(group, morph_state[group].get_value(), true);
    }

    keep_written_member_values(*element);

    program_loaded_flag.store(true);
    record_program_values();
    set_current_program_info(selected_program_name(), bank_names[static_cast<std::size_t>(current_bank)]);
    after_program_read();
}

// A member edited between the two sides was split into both copies, and
// blending them back lands within rounding of the value that was heard and
// written. That written value is kept, so that a load followed by a save
// writes the same bytes; anything further off is the blend's to decide.
void VelkoraSynthData::keep_written_member_values(const juce::XmlElement& element)
{
    const auto within_rounding = [](float written, float blended, float left, float right)
    {
        const float scale = std::abs(written) + std::abs(left) + std::abs(right);
        return std::abs(written - blended) <= ROUNDING_EPSILONS * std::numeric_limits<float>::epsilon() * scale;
    };
    for (int group = 0; group < MORPH_GROUP_COUNT; ++group)
    {
        const MorphGroup& morph_group = get_morph_group(group);
        const MorphGroup* left_group = morph_group.get_left_source();
        const MorphGroup* right_group = morph_group.get_right_source();
        if (left_group == nullptr || right_group == nullptr)
            continue;
        const std::vector<Parameter*>& members = morph_group.get_morph_params();
        for (std::size_t k = 0; k < members.size(); ++k)
        {
            Parameter& member = *members[k];
            const Parameter& left = *left_group->get_morph_params()[k];
            const Parameter& right = *right_group->get_morph_params()[k];
            const ParameterInfo& info = member.get_info();
            const float written = stored_value(element, info);
            if (written != member.get_value()
                && within_rounding(written, member.get_value(), left.get_value(), right.get_value()))
                member.set_value_by_morph(written);
            if (!member.has_modulation())
                continue;
            const float written_amount = stored_modulation(element, info);
            if (written_amount != member.get_modulation_amount()
                && within_rounding(written_amount, member.get_modulation_amount(), left.get_modulation_amount(),
                                   right.get_modulation_amount()))
                member.set_modulation_amount_silently(written_amount);
        }
    }
}

void VelkoraSynthData::after_program_read()
{
    // Controllers with motor faders or light rings follow the sound just read.
    for (Parameter* parameter : program_parameters)
        parameter->get_midi_control().send_current_feedback();
}

void VelkoraSynthData::record_program_values()
{
    for (Parameter* parameter : program_parameters)
    {
        ParameterInfo& info = parameter->get_info();
        info.program_value = parameter->get_value();
        info.program_modulation_amount = parameter->get_modulation_amount();
    }
}

juce::String VelkoraSynthData::selected_program_name() const
{
    if (current_program < 0 || current_bank < 0 || current_bank >= BANK_COUNT)
        return {};
    const juce::StringArray& names = program_names[static_cast<std::size_t>(current_bank)];
    return current_program < names.size() ? names[current_program] : juce::String();
}

juce::File VelkoraSynthData::bank_folder(const juce::String& bank)
{
    const juce::File folder = data_folder().getChildFile(bank);
    folder.createDirectory();
    return folder;
}

juce::File VelkoraSynthData::program_file(const juce::String& bank, const juce::String& name)
{
    return bank_folder(bank).getChildFile(name + PROGRAM_EXTENSION);
}

bool VelkoraSynthData::is_program_root(const juce::XmlElement& element)
{
    // Exactly these tags: the framework's own test ignores case.
    return element.getTagName() == PROGRAM_ROOT || element.getTagName() == OLDER_PROGRAM_ROOT;
}

bool VelkoraSynthData::save_program(const juce::String& bank, const juce::String& name)
{
    if (!is_safe_file_name(name))
        return false;
    juce::XmlElement document(PROGRAM_ROOT);
    write_to(document);
    return write_xml_safely(document, program_file(bank, name));
}

bool VelkoraSynthData::load_program(const juce::String& bank, const juce::String& name)
{
    if (!is_safe_file_name(name))
        return false;
    const auto document = read_xml(program_file(bank, name));
    if (document == nullptr || !is_program_root(*document))
        return false;
    read_from(document.get());
    return true;
}

void VelkoraSynthData::scan_banks()
{
    for (int bank = 0; bank < BANK_COUNT; ++bank)
    {
        const auto index = static_cast<std::size_t>(bank);
        bank_names[index] = bank_letter(bank);
        program_names[index] = file_names_in(bank_folder(bank_names[index]), PROGRAM_PATTERN);
    }
    recompute_program_absolute();
    for (int group = 0; group < MORPH_GROUP_COUNT && is_master(); ++group)
    {
        for (VelkoraSynthData* copy : {&get_left_morph_data(group), &get_right_morph_data(group)})
        {
            copy->bank_names = bank_names;
            copy->program_names = program_names;
        }
    }
}

int VelkoraSynthData::get_program_count(int bank) const
{
    if (bank < 0 || bank >= BANK_COUNT)
        return 0;
    return program_names[static_cast<std::size_t>(bank)].size();
}

void VelkoraSynthData::recompute_program_absolute()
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

void VelkoraSynthData::select_bank(int bank)
{
    if (bank == current_bank || bank < 0 || bank >= BANK_COUNT)
        return;
    current_bank = bank;
    current_program = -1;
    current_program_absolute = -1;
}

void VelkoraSynthData::select_program(int program)
{
    if (program == current_program || program >= get_program_count(current_bank) || program < -1)
        return;
    current_program = program;
    recompute_program_absolute();
}

void VelkoraSynthData::select_program_absolute(int absolute)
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

juce::String VelkoraSynthData::program_name_at(int absolute) const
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

bool VelkoraSynthData::load_selected_program()
{
    arp_was_running.store(arp->is_on.get_value_as_bool() || arp_on_always.get_value_as_bool(),
                          std::memory_order_relaxed);
    program_change_counter.fetch_add(1, std::memory_order_release);
    if (current_program == -1)
        return false;
    return load_program(bank_names[static_cast<std::size_t>(current_bank)], selected_program_name());
}

bool VelkoraSynthData::next_program()
{
    const int count = get_program_count(current_bank);
    if (count == 0)
        return false;
    current_program = current_program + 1 < count ? current_program + 1 : 0;
    recompute_program_absolute();
    return load_selected_program();
}

bool VelkoraSynthData::previous_program()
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

bool VelkoraSynthData::replace_selected_program()
{
    if (current_program == -1)
        return false;
    const juce::String name = selected_program_name();
    const juce::String bank = bank_names[static_cast<std::size_t>(current_bank)];
    if (!save_program(bank, name))
        return false;
    set_current_program_info(name, bank);
    return true;
}

bool VelkoraSynthData::create_program(const juce::String& name)
{
    if (!is_safe_file_name(name))
        return false;
    const juce::String bank = bank_names[static_cast<std::size_t>(current_bank)];
    const juce::String unique = unique_program_name(bank, name);
    if (!save_program(bank, unique))
        return false;
    scan_banks();
    current_program = program_names[static_cast<std::size_t>(current_bank)].indexOf(unique);
    recompute_program_absolute();
    set_current_program_info(unique, bank);
    return true;
}

bool VelkoraSynthData::rename_selected_program(const juce::String& name)
{
    if (current_program == -1 || !is_safe_file_name(name))
        return false;
    const juce::String bank = bank_names[static_cast<std::size_t>(current_bank)];
    const juce::File file = program_file(bank, selected_program_name());
    if (!file.existsAsFile())
        return false;
    const juce::String unique = unique_program_name(bank, name);
    if (!file.moveFileTo(program_file(bank, unique)))
        return false;
    scan_banks();
    current_program = program_names[static_cast<std::size_t>(current_bank)].indexOf(unique);
    recompute_program_absolute();
    set_current_program_info(unique, bank);
    return true;
}

bool VelkoraSynthData::delete_selected_program()
{
    if (current_program == -1)
        return false;
    const juce::String bank = bank_names[static_cast<std::size_t>(current_bank)];
    if (!move_to_trash(program_file(bank, selected_program_name())))
        return false;
    current_program = -1;
    scan_banks();
    return true;
}

juce::String VelkoraSynthData::unique_program_name(const juce::String& bank, const juce::String& name) const
{
    return unique_name(name, [&bank](const juce::String& candidate) { return program_file(bank, candidate); });
}

void VelkoraSynthData::set_current_program_info(const juce::String& program, const juce::String& bank)
{
    last_bank_name = bank;
    last_program_name = program;
    if (program.isNotEmpty())
        program_display_name = program;
    // Seam: the editor is asked to refresh here (asynchronously) once it exists.
}

void VelkoraSynthData::load_factory_default()
{
    if (factory_program == nullptr)
        factory_program = juce::parseXML(juce::String::createStringFromData(
            VelkoraResources::factory_default_svprog, VelkoraResources::factory_default_svprogSize));
    if (factory_program == nullptr)
        return;
    read_from(factory_program.get());
    if (!is_master())
        return;
    for (Parameter* parameter : program_parameters)
    {
        ParameterInfo& info = parameter->get_info();
        info.factory_value = stored_value(*factory_program, info);
        if (parameter->has_modulation())
            info.factory_modulation_amount = stored_modulation(*factory_program, info);
    }
    program_display_name = FACTORY_DISPLAY_NAME;
    current_program = -1;
    current_program_absolute = -1;
}

void VelkoraSynthData::unpack_factory_content_once()
{
    const juce::File folder = data_folder();
    const juce::File marker = folder.getChildFile(FIRST_USE_MARKER);
    if (!marker.existsAsFile() && folder.createDirectory())
    {
        unpack_archive(VelkoraResources::factory_banks_zip, VelkoraResources::factory_banks_zipSize, folder);
        unpack_archive(VelkoraResources::factory_themes_zip, VelkoraResources::factory_themes_zipSize, folder);
        write_text_safely(FIRST_USE_VERSION, marker);
    }
    scan_banks();
}

bool VelkoraSynthData::load_program_to_morph_side(int group, bool right, int bank, int program)
{
    if (!is_morph_group_of_master(group) || bank < 0 || bank >= BANK_COUNT || program < 0
        || program >= get_program_count(bank))
        return false;
    const juce::String name = program_names[static_cast<std::size_t>(bank)][program];
    const auto document = read_xml(program_file(bank_names[static_cast<std::size_t>(bank)], name));
    if (document == nullptr || !is_program_root(*document))
        return false;
    VelkoraSynthData& side = right ? get_right_morph_data(group) : get_left_morph_data(group);
    side.current_bank = bank;
    side.current_program = program;
    side.read_from(document.get());
    remorph_all_smoothly();
    if (!right)
        set_morph_side_from_switch(group);
    set_morph_source_name(group, right, name);
    return true;
}
}  // namespace velkora
