#pragma once

#include <juce_events/juce_events.h>

#include <vector>

namespace velkora
{
class MidiLearnRouter;
class UiLookAndFeel;
class VelkoraAudioProcessor;
class VelkoraSynthData;
class VelkoraSynthesiserVoice;
class Velkora_Ui_Mainwindow;
class Velkora_Ui_Refreshable;

// The editor's one clock: every registered object follows the synth state at
// 20 Hz, so nothing in the editor redraws from the audio thread. Made with the
// first editor and kept by the processor; message thread only.
class Velkora_Ui_Refresher : public juce::Timer
{
public:
    static constexpr int INTERVAL_MS = 50;

    Velkora_Ui_Refresher(VelkoraAudioProcessor& processor, UiLookAndFeel& look_and_feel,
                         MidiLearnRouter& midi_learn_router, VelkoraSynthData& synth_data,
                         VelkoraSynthesiserVoice& voice);
    ~Velkora_Ui_Refresher() override;

    void add(Velkora_Ui_Refreshable* refreshable);
    void remove(Velkora_Ui_Refreshable* refreshable);
    // The main window empties the list before its children go, so they find nothing to remove.
    void clear();
    int registered_count() const;

    void timerCallback() override;

    VelkoraAudioProcessor& processor;
    UiLookAndFeel& look_and_feel;
    MidiLearnRouter& midi_learn_router;
    VelkoraSynthData& synth_data;
    VelkoraSynthesiserVoice& voice;
    Velkora_Ui_Mainwindow* main_window = nullptr;

private:
    juce::CriticalSection lock;
    std::vector<Velkora_Ui_Refreshable*> refreshables;
};
}  // namespace velkora
