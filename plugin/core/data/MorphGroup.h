#pragma once

#include "parameters/ParameterListener.h"
#include "parameters/RelaxedAtomic.h"

#include <juce_events/juce_events.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace velkora
{
class Parameter;
class SmoothedParameter;

// One of the four morph groups: blends its float members between a left and a
// right program and takes switches and integers from the selected side. Edits
// of the master's members are written back into both sides. The message
// thread morphs and remorphs (timer) under the morph lock; the audio thread
// only reads the morph amount and the members' values.
class MorphGroup : private juce::Timer, public ParameterListener
{
public:
    static constexpr int REMORPH_TICK_MS = 10;
    static constexpr int REMORPH_STEPS = 100;

    // A member the engine smooths: its smoother and its entry in the float members.
    struct SmoothedMember
    {
        SmoothedParameter* smoothed;
        std::size_t index;
    };

    MorphGroup() = default;
    ~MorphGroup() override;

    // listen: only when filling the master's groups.
    void register_parameter(Parameter* parameter, bool listen);
    void register_switch_parameter(Parameter* parameter, bool listen);
    void register_int_parameter(Parameter* parameter, bool listen);
    // Files the parameter with the floats, switches or integers by its type.
    void add(Parameter* parameter, bool listen);
    // Once the float members and their smoothers exist: lists the members that
    // have a smoother, so that the audible morph never searches. Each smoother
    // only touches its own buffers and parameter, so their order is free.
    void collect_smoothed_members();
    // Once per block, on the audio thread: the audible morph of the smoothed
    // members between the two sides, following the morph buffer when asked.
    void smooth_members(bool stop_glide, bool use_buffer, const float* morph_buffer, int num_samples,
                        float glide_ms) const;

    void set_sources(MorphGroup* left, MorphGroup* right, float morph_amount, bool use_right_side);

    void morph(float x);
    void set_side(bool right);
    // Glides the members to their blended targets over 101 ticks of 10 ms.
    void remorph_smoothly();
    void stop_remorph() { stopTimer(); }
    // Removes the group from the parameters it listens to; call before they go.
    void stop_listening();

    void on_value_changed(Parameter* parameter) override;
    void on_modulation_changed(Parameter* parameter) override;

    float get_morph_amount() const { return morph_amount; }
    bool is_right_side() const { return use_right_side; }
    const MorphGroup* get_left_source() const { return left_source; }
    const MorphGroup* get_right_source() const { return right_source; }
    const std::vector<Parameter*>& get_morph_params() const { return morph_params; }
    const std::vector<Parameter*>& get_switch_params() const { return switch_params; }
    const std::vector<Parameter*>& get_int_params() const { return int_params; }
    const std::vector<SmoothedMember>& get_smoothed_members() const { return smoothed_members; }
    int get_step_counter() const { return step_counter; }

private:
    void timerCallback() override;
    void add_to(std::vector<Parameter*>& list, Parameter* parameter, bool listen);
    // Solves the write-back of a float or a modulation amount into both sides.
    static std::pair<float, float> split_between_sides(float target, float left, float right, float position,
                                                       float min, float max);
    static void store_modulation_silently(Parameter& parameter, float amount);

    MorphGroup* left_source = nullptr;
    MorphGroup* right_source = nullptr;
    std::vector<Parameter*> morph_params;
    // Set on the message thread under the morph lock, read by the audio thread's smoothing.
    RelaxedAtomic<float> morph_amount{0.0f};
    std::vector<Parameter*> switch_params;
    bool use_right_side = false;
    std::vector<Parameter*> int_params;
    std::vector<float> value_steps;
    std::vector<float> modulation_steps;
    int step_counter = -1;
    std::vector<Parameter*> listened_parameters;
    std::vector<SmoothedMember> smoothed_members;
};
}  // namespace velkora
