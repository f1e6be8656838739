/*
 * Keeps a group of parameters equal to a blend of two source groups, and carries edits of the
 * blend back into those sources. Members are matched by position, so all three groups must
 * register their parameters in the same order. Continuous values are blended by the morph amount,
 * while switches and whole numbers are copied from one chosen side. Until both sources are set,
 * edits are not passed back and nothing is blended. A timer can also glide to a new blend in small
 * steps.
 */
#include "data/MorphGroup.h"

#include "parameters/Parameter.h"
#include "parameters/SmoothedParameter.h"

#include <algorithm>
#include <cmath>

namespace velkora
{
namespace
{
// Marks a parameter without modulation. A real step is a difference of at most 2 divided by
// REMORPH_STEPS, so it does not reach this value.
constexpr float NO_MODULATION_STEP = -1.0f;
constexpr float MODULATION_MIN = -1.0f;
constexpr float MODULATION_MAX = 1.0f;

// Position 0 returns left and 1 returns right; 0.25 between 0.2 and 0.6 gives 0.15 + 0.15 = 0.3.
float blend(float left, float right, float position)
{
    return (1.0f - position) * left + position * right;
}

// Compares addresses, not values, and returns -1 for a parameter that is not in the list.
int index_of(const std::vector<Parameter*>& list, const Parameter* parameter)
{
    const auto found = std::find(list.begin(), list.end(), parameter);
    return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}
}  // namespace

// The callback uses members of this class, so the timer must stop before they are destroyed.
MorphGroup::~MorphGroup()
{
    stopTimer();
}

// Remembers only the parameters it listens to, so that stop_listening removes exactly those.
void MorphGroup::add_to(std::vector<Parameter*>& list, Parameter* parameter, bool listen)
{
    list.push_back(parameter);
    if (listen)
    {
        parameter->add_listener(this);
        listened_parameters.push_back(parameter);
    }
}

void MorphGroup::register_parameter(Parameter* parameter, bool listen)
{
    add_to(morph_params, parameter, listen);
    // Sized once here so that re-morphing never allocates.
    value_steps.resize(morph_params.size());
    modulation_steps.resize(morph_params.size());
}

void MorphGroup::register_switch_parameter(Parameter* parameter, bool listen)
{
    add_to(switch_params, parameter, listen);
}

void MorphGroup::register_int_parameter(Parameter* parameter, bool listen)
{
    add_to(int_params, parameter, listen);
}

// Sorts by the parameter's own type; whatever is neither a switch nor a whole number is treated as
// continuous and blended.
void MorphGroup::add(Parameter* parameter, bool listen)
{
    switch (parameter->get_info().type)
    {
    case BOOL_PARAM:
        register_switch_parameter(parameter, listen);
        break;
    case INT_PARAM:
        register_int_parameter(parameter, listen);
        break;
    default:
        register_parameter(parameter, listen);
        break;
    }
}

// Stores each smoothed companion with its position in morph_params, which is also the position of
// its partners in the sources. Parameters registered afterwards are missed until this runs again;
// the clear makes repeated calls harmless.
void MorphGroup::collect_smoothed_members()
{
    smoothed_members.clear();
    for (std::size_t k = 0; k < morph_params.size(); ++k)
        if (SmoothedParameter* smoothed = morph_params[k]->get_runtime_info().smoothed_parameter)
            smoothed_members.push_back({smoothed, k});
}

// Lets each enabled companion smooth towards the blend of its two source parameters, rather than
// towards this group's own value. Members whose position lies beyond the end of either source list
// are skipped.
void MorphGroup::smooth_members(bool stop_glide, bool use_buffer, const float* morph_buffer, int num_samples,
                                float glide_ms) const
{
    if (left_source == nullptr || right_source == nullptr)
        return;
    // Read once, so that all members in this call use the same position.
    const float position = morph_amount;
    const std::vector<Parameter*>& left = left_source->get_morph_params();
    const std::vector<Parameter*>& right = right_source->get_morph_params();
    for (const SmoothedMember& member : smoothed_members)
    {
        SmoothedParameter& smoothed = *member.smoothed;
        if (!smoothed.get_parameter().get_runtime_info().enabled || member.index >= left.size()
            || member.index >= right.size())
            continue;
        smoothed.smooth_morph(stop_glide, use_buffer, glide_ms, morph_buffer, position, *left[member.index],
                              *right[member.index], num_samples);
    }
}

// The parameter lists stay as they are, so morphing still works; only edits no longer travel back
// to the sources.
void MorphGroup::stop_listening()
{
    for (Parameter* parameter : listened_parameters)
        parameter->remove_listener(this);
    listened_parameters.clear();
}

// Only stores the settings. The parameters keep their values until morph, set_side or
// remorph_smoothly is called.
void MorphGroup::set_sources(MorphGroup* left, MorphGroup* right, float amount, bool right_side)
{
    left_source = left;
    right_source = right;
    morph_amount = amount;
    use_right_side = right_side;
}

// Amounts very near zero become exactly zero, then the range is enforced. An unchanged amount is
// not written again.
void MorphGroup::store_modulation_silently(Parameter& parameter, float amount)
{
    if (std::abs(amount) < PARAMETER_SNAP_DISTANCE)
        amount = 0.0f;
    amount = std::clamp(amount, MODULATION_MIN, MODULATION_MAX);
    if (amount != parameter.get_modulation_amount())
        parameter.set_modulation_amount_silently(amount);
}

// Sets each continuous value, and the modulation amount where there is one, to the blend at x.
// Positions are not checked, so both sources need at least as many morph parameters as this group.
void MorphGroup::morph(float x)
{
    if (left_source != nullptr && right_source != nullptr)
    {
        for (std::size_t k = 0; k < morph_params.size(); ++k)
        {
            const Parameter& left = *left_source->morph_params[k];
            const Parameter& right = *right_source->morph_params[k];
            Parameter& target = *morph_params[k];
            target.set_value_by_morph(blend(left.get_value(), right.get_value(), x));
            if (target.has_modulation())
                store_modulation_silently(
                    target, blend(left.get_modulation_amount(), right.get_modulation_amount(), x));
        }
    }
    // Stored even without sources, so that a later remorph starts from the right position.
    morph_amount = x;
}

// A switch or a whole number has no meaningful middle, so it is copied from one side. The side is
// remembered even if its source is not set yet.
void MorphGroup::set_side(bool right)
{
    use_right_side = right;
    const MorphGroup* source = right ? right_source : left_source;
    if (source == nullptr)
        return;
    for (std::size_t k = 0; k < switch_params.size(); ++k)
        switch_params[k]->set_value_by_morph(source->switch_params[k]->get_value());
    for (std::size_t k = 0; k < int_params.size(); ++k)
        int_params[k]->set_value_by_morph(source->int_params[k]->get_value());
}

// Solves (1 - c) * left + c * right = g for new sides, moving only the nearer one if it can stay
// in range. With g = 0.5, right = 0.8 and c = 0.25, left becomes (0.5 - 0.2) / 0.75 = 0.4. The
// nearer side has the larger share, so that first divisor is at least 0.5. Callers handle c = 0
// and c = 1 themselves, because the range cases divide by the smaller share.
std::pair<float, float> MorphGroup::split_between_sides(float g, float left, float right, float c, float min,
                                                        float max)
{
    const float d = 1.0f - c;
    if (c <= d)
    {
        // Nearer the left: the right side stays unless the left would leave its range.
        const float solved_left = (g - c * right) / d;
        if (solved_left < min)
            return {min, (g - d * min) / c};
        // The nearer side stops at its limit and the other takes up the rest. In a range of 0 to 1
        // with g = 0.9, right = 0.2 and c = 0.25, left would be 1.13, so it becomes 1 and right
        // becomes (0.9 - 0.75) / 0.25 = 0.6.
        if (solved_left > max)
            return {max, (g - d * max) / c};
        return {solved_left, right};
    }
    // The mirror case: with c = 0.75, g = 0.5 and left = 0.8, right becomes (0.5 - 0.2) / 0.75 =
    // 0.4.
    const float solved_right = (g - d * left) / c;
    if (solved_right < min)
        return {(g - c * min) / d, min};
    if (solved_right > max)
        return {(g - c * max) / d, max};
    return {left, solved_right};
}

// Works backwards from an edited blend to its sources, so that a later morph to the same position
// gives the edited value again.
void MorphGroup::on_value_changed(Parameter* parameter)
{
    if (left_source == nullptr || right_source == nullptr)
        return;
    // Used for switches and whole numbers only: their edit goes to the side they were copied from,
    // and the other side keeps its own value.
    MorphGroup& side = use_right_side ? *right_source : *left_source;
    const float g = parameter->get_value();

    const int type = parameter->get_info().type;
    if (type == BOOL_PARAM || type == INT_PARAM)
    {
        const auto& own = type == BOOL_PARAM ? switch_params : int_params;
        const auto& others = type == BOOL_PARAM ? side.switch_params : side.int_params;
        const int k = index_of(own, parameter);
        if (k >= 0)
            others[static_cast<std::size_t>(k)]->set_value_by_morph(g);
        return;
    }

    const int k = index_of(morph_params, parameter);
    if (k < 0)
        return;
    Parameter& left = *left_source->morph_params[static_cast<std::size_t>(k)];
    Parameter& right = *right_source->morph_params[static_cast<std::size_t>(k)];
    const float c = morph_amount;
    // At either end the blend is one source alone, so the edit goes there and the other side is
    // left untouched. This also keeps a zero share out of the division below.
    if (c == 0.0f)
    {
        left.set_value_by_morph(g);
        return;
    }
    if (c == 1.0f)
    {
        right.set_value_by_morph(g);
        return;
    }
    const ParameterInfo& info = parameter->get_info();
    const auto [new_left, new_right] =
        split_between_sides(g, left.get_value(), right.get_value(), c, info.min_value, info.max_value);
    left.set_value_by_morph(new_left);
    right.set_value_by_morph(new_right);
}

// The same split as for values, but over the modulation range of -1 to 1 and stored with snapping
// and clamping. Switches and whole numbers are not in morph_params, so they end at the index
// check.
void MorphGroup::on_modulation_changed(Parameter* parameter)
{
    if (left_source == nullptr || right_source == nullptr)
        return;
    const int k = index_of(morph_params, parameter);
    if (k < 0)
        return;
    Parameter& left = *left_source->morph_params[static_cast<std::size_t>(k)];
    Parameter& right = *right_source->morph_params[static_cast<std::size_t>(k)];
    const float e = parameter->get_modulation_amount();
    const float c = morph_amount;
    if (c == 0.0f)
    {
        store_modulation_silently(left, e);
        return;
    }
    if (c == 1.0f)
    {
        store_modulation_silently(right, e);
        return;
    }
    const auto [new_left, new_right] = split_between_sides(e, left.get_modulation_amount(),
                                                           right.get_modulation_amount(), c, MODULATION_MIN,
                                                           MODULATION_MAX);
    store_modulation_silently(left, new_left);
    store_modulation_silently(right, new_right);
}

// Prepares a glide from the current values to the blend at the stored amount; the timer then
// carries it out. Use it when the sources have changed and a sudden jump is unwanted.
void MorphGroup::remorph_smoothly()
{
    // A glide still running must end first, or its ticks would mix with the new steps and counter.
    stopTimer();
    step_counter = 0;
    if (left_source == nullptr || right_source == nullptr)
        return;
    const float a = morph_amount;
    for (std::size_t k = 0; k < morph_params.size(); ++k)
    {
        const Parameter& left = *left_source->morph_params[k];
        const Parameter& right = *right_source->morph_params[k];
        const Parameter& current = *morph_params[k];
        // An equal share of the distance for each tick: from 0.2 to 0.7 in 100 steps is 0.005.
        value_steps[k] = (blend(left.get_value(), right.get_value(), a) - current.get_value()) / REMORPH_STEPS;
        modulation_steps[k] = current.has_modulation()
                                  ? (blend(left.get_modulation_amount(), right.get_modulation_amount(), a)
                                     - current.get_modulation_amount())
                                        / REMORPH_STEPS
                                  : NO_MODULATION_STEP;
    }
    startTimer(REMORPH_TICK_MS);
}

// Adds one step to each value and amount. Values are clamped to the parameter's range here; the
// amounts are clamped when they are stored.
void MorphGroup::timerCallback()
{
    for (std::size_t k = 0; k < morph_params.size(); ++k)
    {
        Parameter& parameter = *morph_params[k];
        const ParameterInfo& info = parameter.get_info();
        parameter.set_value_by_morph(
            std::clamp(parameter.get_value() + value_steps[k], info.min_value, info.max_value));
        if (modulation_steps[k] != NO_MODULATION_STEP)
            store_modulation_silently(parameter, parameter.get_modulation_amount() + modulation_steps[k]);
    }
    // The 101st tick lands exactly on the targets with a full morph.
    if (step_counter++ == REMORPH_STEPS)
    {
        // The counter is compared before it is raised, so it reads 0 on the first tick and
        // REMORPH_STEPS on this one. The loop above has by then added one step more than planned,
        // and the morph replaces that and any rounding error with the exact blend.
        stopTimer();
        morph(morph_amount);
    }
}

}  // namespace velkora
