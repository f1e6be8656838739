#pragma once

namespace velkora
{
class MidiLearnRouter;
class UiLookAndFeel;
class VelkoraSynthData;
class VelkoraSynthesiserVoice;
class Velkora_Ui_Refresher;

// Anything in the editor that follows the synth state on the refresher's tick.
// Registration lasts as long as the object (message thread).
class Velkora_Ui_Refreshable
{
public:
    explicit Velkora_Ui_Refreshable(Velkora_Ui_Refresher& refresher);
    virtual ~Velkora_Ui_Refreshable();

    Velkora_Ui_Refreshable(const Velkora_Ui_Refreshable&) = delete;
    Velkora_Ui_Refreshable& operator=(const Velkora_Ui_Refreshable&) = delete;

    virtual void refresh() = 0;

protected:
    Velkora_Ui_Refresher& refresher;
    UiLookAndFeel& look_and_feel;
    MidiLearnRouter& midi_learn_router;
    VelkoraSynthData& synth_data;
    VelkoraSynthesiserVoice& voice;
};
}  // namespace velkora
