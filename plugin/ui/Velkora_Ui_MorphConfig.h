#pragma once

#include "Velkora_Ui_DragPad.h"
#include "Velkora_Ui_Refreshable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace velkora
{
// The morph editor: which programs each morph group blends between, set from
// the banks A to D or from the current sound, the morph pad and the morph
// motor time.
class Velkora_Ui_MorphConfig : public juce::Component,
                               public Velkora_Ui_Refreshable,
                               public juce::ComboBox::Listener,
                               public juce::Button::Listener,
                               public juce::Slider::Listener
{
public:
    static constexpr int DESIGN_WIDTH = 1449;
    static constexpr int DESIGN_HEIGHT = 524;
    static constexpr int GROUP_COUNT = 4;
    // The banks the boxes offer: A to D.
    static constexpr int LISTED_BANKS = 4;
    static constexpr int MILLISECONDS_PER_SECOND = 1000;

    enum Side
    {
        LEFT = 0,
        RIGHT,
        BOTH,
        SIDE_COUNT
    };

    explicit Velkora_Ui_MorphConfig(Velkora_Ui_Refresher& refresher);
    ~Velkora_Ui_MorphConfig() override;

    void refresh() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void buttonClicked(juce::Button* button) override;
    void sliderValueChanged(juce::Slider* slider) override;

    juce::ComboBox& get_program_box(int group, bool right) { return *groups[group_index(group)].boxes[right ? 1 : 0]; }
    juce::TextButton& get_set_button(int group, int side) { return *groups[group_index(group)].set_buttons[side_index(side)]; }
    juce::Slider& get_smooth_knob() { return smooth_knob; }
    Velkora_Ui_DragPad& get_drag_pad() { return drag_pad; }
    // The item id the bank's first program has in the boxes.
    int get_first_id_of_bank(int bank) const { return first_ids[static_cast<std::size_t>(bank)]; }

    // The knob text of a motor time: "ms" below a second, else seconds to a tenth.
    static juce::String motor_time_text(int milliseconds);

private:
    struct Group
    {
        std::unique_ptr<juce::Label> caption;
        std::array<std::unique_ptr<juce::ComboBox>, 2> boxes;
        std::array<std::unique_ptr<juce::TextButton>, SIDE_COUNT> set_buttons;
    };
    static std::size_t group_index(int group) { return static_cast<std::size_t>(group); }
    static std::size_t side_index(int side) { return static_cast<std::size_t>(side); }

    void fill_boxes();
    void show_source_names();
    void set_to_current(int group, int side);
    juce::Label& add_label(const juce::String& text);

    std::array<Group, GROUP_COUNT> groups;
    std::array<int, LISTED_BANKS> first_ids{};
    std::vector<std::unique_ptr<juce::Label>> labels;
    juce::Label* pad_caption = nullptr;
    std::array<juce::Label*, 6> pad_labels{};
    juce::Label* smooth_caption = nullptr;
    juce::Slider smooth_knob;
    Velkora_Ui_DragPad drag_pad;
    int last_program = -1;
    int last_program_info = -1;
};
}  // namespace velkora
