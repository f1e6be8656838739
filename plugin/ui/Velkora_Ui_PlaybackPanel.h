#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace velkora
{
// The key tracking, sub polyphony and play order choices behind "POLY >".
// The voice is monophonic: the choices are shown, and the ones that would
// pick a voice are disabled, since there is no second voice to pick.
class Velkora_Ui_PlaybackPanel : public juce::Component
{
public:
    static constexpr int DESIGN_WIDTH = 560;
    static constexpr int DESIGN_HEIGHT = 300;
    static constexpr int ELEMENT_ROWS = 5;
    static constexpr int ELEMENTS_PER_ROW = 3;

    explicit Velkora_Ui_PlaybackPanel(int theme_index);

    void paint(juce::Graphics& g) override;
    void resized() override;

    const std::vector<std::unique_ptr<juce::ComboBox>>& get_voice_choices() const { return voice_choices; }
    juce::ComboBox& get_play_order() { return play_order; }
    juce::ComboBox& get_trigger() { return trigger; }

private:
    std::array<juce::Label, 3> headings;
    std::vector<std::unique_ptr<juce::Label>> element_labels;
    std::vector<std::unique_ptr<juce::ComboBox>> voice_choices;
    juce::ComboBox play_order;
    juce::ComboBox trigger;
};
}  // namespace velkora
