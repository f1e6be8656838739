// Program serialisation: the tree as a program element, the master with its
// eight copies as children. The files themselves are the program library's.

#include "data/VelkoraSynthData.h"

#include "parameters/MIDIControl.h"

#include <cmath>
#include <limits>

namespace velkora
{
namespace
{
// Rounding of a write-back split and its blend stays within a few float epsilons
// of the magnitudes involved.
constexpr float ROUNDING_EPSILONS = 8.0f;
}  // namespace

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
            element.setAttribute(ProgramLibrary::morph_source_attribute(right, group),
                                 get_morph_source_name(group, right));
            auto* child = element.createNewChildElement(ProgramLibrary::morph_child_name(right, group));
            (right ? get_right_morph_data(group) : get_left_morph_data(group)).write_to(*child);
        }
    }
    library.take_as_current_program();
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
                                  element->getStringAttribute(ProgramLibrary::morph_source_attribute(right, group),
                                                              ProgramLibrary::factory_source_name()));
            if (const auto* child = element->getChildByName(ProgramLibrary::morph_child_name(right, group)))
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
    library.take_as_current_program();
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
            const float written = ProgramLibrary::stored_value(element, info);
            if (written != member.get_value()
                && within_rounding(written, member.get_value(), left.get_value(), right.get_value()))
                member.set_value_by_morph(written);
            if (!member.has_modulation())
                continue;
            const float written_amount = ProgramLibrary::stored_modulation(element, info);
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

}  // namespace velkora
