/*
 * Turns a set of parameters into the flat, index-based list a host works with, and converts
 * between the host's 0 to 1 values, the parameters' plain values and display text. build() has to
 * run first: it picks, orders and names the parameters by display_name_table and fills the entries
 * that every index refers to. An entry is either a parameter's value or its modulation amount, so
 * most methods look the parameter up, answer a neutral result for an invalid index, and then
 * branch on the entry's kind. The table keeps plain pointers, so the parameters must outlive its
 * use.
 */
#include "HostParameterTable.h"

#include "DisplayNameTable.h"
#include "parameters/NumberText.h"
#include "parameters/Parameter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <list>

namespace velkora
{
namespace
{
constexpr const char* MODULATION_NAME_SUFFIX = "_MOD";
constexpr const char* MODULATION_LABEL = "%";
// Amounts of -1 to 1 show as -100.0 to 100.0 percent, which is 2000 steps of 0.1.
constexpr int MODULATION_STEPS = 2000;
constexpr float VALUE_TEXT_SCALE = 100.0f;        // two decimals
constexpr float MODULATION_TEXT_SCALE = 1000.0f;  // percent with one decimal
constexpr float PERCENT_PER_UNIT = 10.0f;
constexpr double PERCENT_PER_AMOUNT = 100.0;
// Parameters that must not be automated carry these markers in their names.
constexpr const char* CONFIGURATION_MARKER = "CFG";
constexpr const char* REMOTE_MARKER = "RMT";
constexpr const char* META_MARKER = "*meta";

float round_half_away(float x)
{
    return std::round(x);
}

// Maps 0..1 to -1..1, so 0.5 is no modulation; normalised_modulation() is the inverse.
float modulation_from_host(float normalised)
{
    return 2.0f * normalised - 1.0f;
}

// Adding zero turns a negative zero, which would show as "-0", into zero.
juce::String value_text(float value)
{
    return juce::String(round_half_away(value * VALUE_TEXT_SCALE) / VALUE_TEXT_SCALE + 0.0f);
}

// Rounds in tenths of a percent, then divides: 0.1234 becomes 123.4, rounds to 123 and shows as
// 12.3.
juce::String modulation_text(float amount)
{
    return juce::String(round_half_away(amount * MODULATION_TEXT_SCALE) / PERCENT_PER_UNIT + 0.0f);
}

// Float rounding in min + span × x can leave a whole number a hair short,
// which a truncating parameter would take one step down: a host that sends
// back what it read would walk the value off. Within this many epsilons of the
// range's magnitude the product is the whole number it stands for.
constexpr float WHOLE_NUMBER_EPSILONS = 8.0f;

float plain_from_host(const ParameterInfo& info, float normalised)
{
    const float plain = info.min_value + (info.max_value - info.min_value) * normalised;
    const float whole = std::round(plain);
    const float magnitude = std::max({1.0f, std::abs(info.min_value), std::abs(info.max_value)});
    // The tolerance grows with the range: about 0.00012 for 0 to 127, so 63.99999 becomes 64 while
    // 63.99 stays as it is. The floor of 1 in the magnitude keeps it from vanishing for tiny
    // ranges.
    const float tolerance = WHOLE_NUMBER_EPSILONS * std::numeric_limits<float>::epsilon() * magnitude;
    return std::abs(plain - whole) <= tolerance ? whole : plain;
}

juce::String with_label(const juce::String& text, const juce::String& label)
{
    return label.isEmpty() ? text : text + " " + label;
}

// Float rounding between plain and normalised values may land a hair short of
// a step that a truncating parameter needs; a few neighbours cover it.
constexpr int NEIGHBOURS_SEARCHED = 8;
}  // namespace

// Rewrites the caller's vector too: it ends up in table order, without the candidates that have no
// row. A null listener registers nothing.
void HostParameterTable::build(std::vector<Parameter*>& candidates, ParameterListener* listener)
{
    std::list<Parameter*> remaining(candidates.begin(), candidates.end());
    std::vector<Parameter*> ordered;
    for (const DisplayNameRow& row : display_name_table)
    {
        const auto found = std::find_if(remaining.begin(), remaining.end(), [&row](const Parameter* p) {
            return p->get_info().name == row.parameter_id;
        });
        if (found == remaining.end())
            continue;
        ordered.push_back(*found);
        // A taken candidate leaves the list, so a repeated id in the table picks the next
        // parameter of that name instead of the same one twice.
        remaining.erase(found);
    }
    candidates = ordered;

    // Rows are used up in the same way, so parameters sharing a name receive their display names
    // in row order.
    std::vector<const DisplayNameRow*> unused_rows;
    for (const DisplayNameRow& row : display_name_table)
        unused_rows.push_back(&row);
    for (Parameter* parameter : candidates)
    {
        const auto row = std::find_if(unused_rows.begin(), unused_rows.end(), [parameter](const DisplayNameRow* r) {
            return parameter->get_info().name == r->parameter_id;
        });
        if (row == unused_rows.end())
            continue;
        parameter->get_info().short_name = (*row)->display_name;
        unused_rows.erase(row);
    }

    entries.clear();
    parameters = candidates;
    for (Parameter* parameter : parameters)
    {
        parameter->get_info().host_index = size();
        entries.push_back({parameter, false});
        if (listener != nullptr)
            parameter->add_host_listener(listener);
        // The modulation entry directly follows its parameter's value entry, so such a parameter
        // takes two consecutive host indices. Changing this order would shift the indices of
        // everything behind it.
        if (parameter->has_modulation())
            entries.push_back({parameter, true});
    }
}

void HostParameterTable::unregister(ParameterListener* listener)
{
    // Walks parameters rather than entries, so one with a modulation entry is still visited once.
    for (Parameter* parameter : parameters)
        parameter->remove_listener(listener);
}

Parameter* HostParameterTable::parameter_at(int index) const
{
    return is_valid_index(index) ? entries[static_cast<std::size_t>(index)].parameter : nullptr;
}

bool HostParameterTable::is_modulation_entry(int index) const
{
    return is_valid_index(index) && entries[static_cast<std::size_t>(index)].modulation;
}

// A value of 6 in a range of -12 to 12 gives 18 / 24 = 0.75. The range must not be empty, as its
// width is the divisor.
float HostParameterTable::normalised_value(const Parameter& parameter)
{
    const ParameterInfo& info = parameter.get_info();
    return (parameter.get_value() - info.min_value) * (1.0f / (info.max_value - info.min_value));
}

float HostParameterTable::normalised_modulation(const Parameter& parameter)
{
    return (parameter.get_modulation_amount() + 1.0f) * 0.5f;
}

juce::String HostParameterTable::name(int index) const
{
    const Parameter* parameter = parameter_at(index);
    if (parameter == nullptr)
        return {};
    const juce::String& display_name = parameter->get_info().short_name;
    return is_modulation_entry(index) ? display_name + MODULATION_NAME_SUFFIX : display_name;
}

float HostParameterTable::value(int index) const
{
    const Parameter* parameter = parameter_at(index);
    if (parameter == nullptr)
        return 0.0f;
    return is_modulation_entry(index) ? normalised_modulation(*parameter) : normalised_value(*parameter);
}

void HostParameterTable::set_value(int index, float normalised, ParameterListener* ignore) const
{
    Parameter* parameter = parameter_at(index);
    if (parameter == nullptr)
        return;
    // The earlier ignore_listener is put back after the setter, so a nested call on the same
    // parameter does not clear the outer call's choice.
    ParameterListener* previous = parameter->ignore_listener;
    parameter->ignore_listener = ignore;
    if (is_modulation_entry(index))
    {
        parameter->set_modulation_amount(modulation_from_host(normalised));
    }
    else
    {
        parameter->set_value(plain_from_host(parameter->get_info(), normalised));
    }
    parameter->ignore_listener = previous;
}

// The current value without its unit, unlike text_for_value(), which appends the label.
juce::String HostParameterTable::text(int index) const
{
    const Parameter* parameter = parameter_at(index);
    if (parameter == nullptr)
        return {};
    if (is_modulation_entry(index))
        return modulation_text(parameter->get_modulation_amount());
    return value_text(parameter->get_value());
}

juce::String HostParameterTable::text_for_value(int index, float normalised) const
{
    const Parameter* parameter = parameter_at(index);
    if (parameter == nullptr)
        return {};
    // NaN needs its own test because std::clamp would pass it through.
    normalised = std::isnan(normalised) ? 0.0f : std::clamp(normalised, 0.0f, 1.0f);
    if (is_modulation_entry(index))
        return with_label(modulation_text(Parameter::modulation_after_set(modulation_from_host(normalised))),
                          label(index));
    // Asks value_after_set() for the value to show, so the text is found without setting the
    // parameter.
    return with_label(value_text(parameter->value_after_set(plain_from_host(parameter->get_info(), normalised))),
                      label(index));
}

bool HostParameterTable::value_for_text(int index, const juce::String& text, float& normalised) const
{
    const Parameter* parameter = parameter_at(index);
    if (parameter == nullptr)
        return false;
    // The unit is optional: "25 %" and "25" both leave "25".
    juce::String number = text.trim();
    const juce::String unit = label(index);
    if (unit.isNotEmpty() && number.endsWith(unit))
        number = number.dropLastCharacters(unit.length()).trim();
    // Keeps out words such as "inf" and "nan", and strings such as "-" that hold no digit. On any
    // rejection normalised stays untouched.
    if (number.isEmpty() || !number.containsOnly("0123456789.+-eE") || !number.containsAnyOf("0123456789"))
        return false;
    const double parsed = number_from_text(number);
    if (!std::isfinite(parsed))
        return false;

    float candidate = 0.0f;
    juce::String wanted;
    if (is_modulation_entry(index))
    {
        // If modulation_after_set() keeps the amount, "25 %" becomes 0.25 and the candidate (0.25
        // + 1) * 0.5 = 0.625.
        const float amount = Parameter::modulation_after_set(static_cast<float>(parsed / PERCENT_PER_AMOUNT));
        candidate = (amount + 1.0f) * 0.5f;
        wanted = with_label(modulation_text(amount), unit);
    }
    else
    {
        const ParameterInfo& info = parameter->get_info();
        // Clamped while still a double, so a huge number lands on the range's end before it is
        // narrowed to float.
        const float plain = parameter->value_after_set(
            static_cast<float>(std::clamp(parsed, static_cast<double>(info.min_value), static_cast<double>(info.max_value))));
        candidate = (plain - info.min_value) * (1.0f / (info.max_value - info.min_value));
        wanted = with_label(value_text(plain), unit);
    }
    candidate = std::clamp(candidate, 0.0f, 1.0f);
    // Stays the answer if no neighbour reproduces the wanted text.
    normalised = candidate;
    float below = candidate;
    float above = candidate;
    // Step 0 tests the candidate itself; each later step moves one float further out on both
    // sides, held within 0..1, and the upper side wins when both match.
    for (int step = 0; step <= NEIGHBOURS_SEARCHED; ++step)
    {
        if (text_for_value(index, above) == wanted)
        {
            normalised = above;
            break;
        }
        if (text_for_value(index, below) == wanted)
        {
            normalised = below;
            break;
        }
        above = std::min(1.0f, std::nextafter(above, 2.0f));
        below = std::max(0.0f, std::nextafter(below, -1.0f));
    }
    return true;
}

juce::String HostParameterTable::label(int index) const
{
    return is_modulation_entry(index) ? juce::String(MODULATION_LABEL) : juce::String();
}

int HostParameterTable::num_steps(int index) const
{
    const Parameter* parameter = parameter_at(index);
    if (parameter == nullptr)
        return 0;
    return is_modulation_entry(index) ? MODULATION_STEPS : parameter->get_info().num_steps;
}

float HostParameterTable::default_value(int index) const
{
    const Parameter* parameter = parameter_at(index);
    if (parameter == nullptr)
        return 0.0f;
    const ParameterInfo& info = parameter->get_info();
    if (is_modulation_entry(index))
        return (info.init_modulation_amount + 1.0f) * 0.5f;
    // Same formula as normalised_value(), so a parameter at its initial value reports exactly its
    // default.
    return (info.init_value - info.min_value) * (1.0f / (info.max_value - info.min_value));
}

bool HostParameterTable::is_automatable(int index) const
{
    const Parameter* parameter = parameter_at(index);
    if (parameter == nullptr)
        return false;
    // A modulation entry can be automated even if its parameter's name carries a marker.
    if (is_modulation_entry(index))
        return true;
    // The markers are sought in the display name from the table, so renaming a row there can
    // change the answer.
    const juce::String& display_name = parameter->get_info().short_name;
    return !display_name.contains(CONFIGURATION_MARKER) && !display_name.contains(REMOTE_MARKER);
}

bool HostParameterTable::is_meta(int index) const
{
    const Parameter* parameter = parameter_at(index);
    if (parameter == nullptr)
        return false;
    const juce::String& display_name = parameter->get_info().short_name;
    // "Cutoff *meta" passes, "*meta 2" does not. A modulation entry answers the same as its
    // parameter's value entry.
    return display_name.endsWith("a") && display_name.contains(META_MARKER);
}
}  // namespace velkora
