#pragma once

#include "UiLookAndFeel.h"
#include "Velkora_Ui_Refreshable.h"
#include "Velkora_Ui_SegmentedMeter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>
#include <vector>

namespace velkora
{
class VelkoraAudioProcessor;
class Velkora_Ui_Refresher;

// The editor: every section of the synthesizer in one window, scaled as a
// whole from its design space. It follows the synth state only on the
// refresher's tick.
class Velkora_Ui_Mainwindow : public juce::AudioProcessorEditor,
                              public Velkora_Ui_Refreshable,
                              public SliderHandlingListener
{
public:
    static constexpr float SCALE_STEP = 0.1f;
    // The window never grows past this share of the display's user area.
    static constexpr float MAX_SCREEN_SHARE = 0.9f;

    Velkora_Ui_Mainwindow(VelkoraAudioProcessor& processor, Velkora_Ui_Refresher& refresher);
    ~Velkora_Ui_Mainwindow() override;

    void refresh() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;
    bool keyStateChanged(bool) override { return false; }
    void modifierKeysChanged(const juce::ModifierKeys& modifiers) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;

    void slider_handling_changed() override { apply_slider_handling(*this); }

    // The size for the stored scale factor, kept within the display.
    void update_size();
    void apply_slider_handling(juce::Component& component);
    void update_tooltip_window(bool fast);

    // Design-space rectangle to this window's pixels.
    juce::Rectangle<int> scaled(juce::Rectangle<int> design) const;
    juce::Rectangle<float> scaled(juce::Rectangle<float> design) const;

    Velkora_Ui_SegmentedMeter& get_meter() { return *meter; }
    juce::MidiKeyboardComponent& get_keyboard() { return *keyboard; }
    juce::TooltipWindow* get_tooltip_window() const { return tooltip_window.get(); }
    juce::ComponentBoundsConstrainer& get_constrainer() { return constrainer; }

private:
    void change_scale(float step);
    void place_keyboard();

    VelkoraAudioProcessor& audio_processor;
    juce::ComponentBoundsConstrainer constrainer;
    // The colours last drawn: a theme loaded or edited since shows on the next tick.
    SectionThemes drawn_themes;

    std::vector<std::unique_ptr<juce::Label>> captions;
    std::unique_ptr<juce::Label> logo;
    std::unique_ptr<Velkora_Ui_SegmentedMeter> meter;
    std::unique_ptr<juce::MidiKeyboardComponent> keyboard;
    std::unique_ptr<juce::ResizableCornerComponent> corner;
    std::unique_ptr<juce::TooltipWindow> tooltip_window;
    bool pointer_inside = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Velkora_Ui_Mainwindow)
};
}  // namespace velkora
