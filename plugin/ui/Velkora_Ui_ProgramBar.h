#pragma once

#include "ButtonFlasher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace velkora
{
class VelkoraSynthData;

// What the bar needs of the window around it.
class ProgramBarHost
{
public:
    virtual ~ProgramBarHost() = default;

    // After any program load, save, rename, delete: the window refreshes every control's return values.
    virtual void program_changed() = 0;
    // The looper's clearing countdown ("FILL" hold-to-clear) of the window.
    virtual bool is_clearing_countdown_running() const = 0;
    virtual void cancel_clearing_countdown() = 0;
    virtual void start_forced_clearing() = 0;
};

// The bank and program boxes and the program buttons. Every result shows as
// a green or red flash of the button that asked for it; the bar itself
// follows the synth data's selection only when refreshed.
class Velkora_Ui_ProgramBar : public juce::Component,
                              public juce::Button::Listener,
                              public juce::ComboBox::Listener,
                              private ButtonFlasherOwner
{
public:
    enum class Action
    {
        load = 0,
        save,
        save_as,
        rename,
        remove,
        init,
        previous,
        next,
    };
    static constexpr int ACTION_COUNT = static_cast<int>(Action::next) + 1;

    // program_edit_mode (4 has no use).
    static constexpr int MODE_REPLACE = 1;
    static constexpr int MODE_SAVE_AS = 2;
    static constexpr int MODE_RENAME = 3;
    static constexpr int MODE_IDLE = 5;

    static constexpr int LOAD_FLASHES = 1;
    static constexpr int ACTION_FLASHES = 2;

    // Children are placed in this design space, scaled to the bar's size.
    static constexpr int DESIGN_WIDTH = 640;
    static constexpr int DESIGN_HEIGHT = 45;

    static constexpr const char* CAPTION = "PRESETS";
    static constexpr const char* EMPTY_BANK_TEXT = "EMPTY BANK";
    static constexpr const char* FACTORY_PROGRAM_NAME = "FACTORY DEFAULT (SCRATCH)";
    // What "SAVE AS" offers for the factory sound.
    static constexpr const char* SCRATCH_PROGRAM_NAME = "PROGRAM FROM SCRATCH";

    Velkora_Ui_ProgramBar(VelkoraSynthData& synth_data, ProgramBarHost& host);
    ~Velkora_Ui_ProgramBar() override;

    // The window's refresh tick: closes the program box's editor when it is no longer editable,
    // and refills both boxes when bank or program index changed or when forced.
    void refresh_program_bar(bool forced);
    int get_program_edit_mode() const { return program_edit_mode; }

    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* box) override;

    juce::Label& get_caption() { return caption; }
    juce::ComboBox& get_bank_box() { return bank_box; }
    juce::ComboBox& get_program_box() { return program_box; }
    juce::TextButton& get_button(Action action) { return buttons[static_cast<std::size_t>(action)]; }
    // Null while no button flashes.
    const ButtonFlasher* get_active_flasher() const { return active_flasher.get(); }

private:
    void flasher_finished(ButtonFlasher& flasher) override;

    void run(Action action);
    void load_shown_program();
    void press_init();
    // Opens the program box's editor with the current name for "SAVE AS" or "RENAME".
    void start_name_edit(int mode);
    void end_name_edit();
    void name_entered(int mode, const juce::String& name);
    // The program bar after an action: refilled, the result flashed, the window told of a change.
    void report(Action action, bool success, int flashes);
    void flash(Action action, bool success, int flashes);
    void fill_boxes();
    const juce::StringArray& current_bank_programs() const;
    juce::String current_program_name() const;
    juce::Label* program_box_text() const;

    VelkoraSynthData& synth_data;
    ProgramBarHost& host;
    juce::Label caption;
    juce::ComboBox bank_box;
    juce::ComboBox program_box;
    std::array<juce::TextButton, ACTION_COUNT> buttons;
    int program_edit_mode = MODE_IDLE;
    int shown_bank = -1;
    // Whether the box names a sound that is no program of the shown bank.
    bool name_unlisted_sound = true;
    int shown_program = -1;
    bool refill_pending = true;
    // What the bar last put in the program box: a change notice showing just
    // this was queued before the bar's own refill and carries no choice.
    juce::String shown_program_text;
    // Declared last, so it goes before the buttons it may still be flashing.
    std::unique_ptr<ButtonFlasher> active_flasher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Velkora_Ui_ProgramBar)
};
}  // namespace velkora
