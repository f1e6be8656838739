#pragma once

#include "UiLookAndFeel.h"
#include "VelkoraAudioProcessor.h"
#include "Velkora_Ui_Mainwindow.h"

#include "data/VelkoraSynthData.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace velkora::test
{
// A host's transport standing still at 120 bpm: without a play head the
// processor renders nothing.
struct StandingPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm(120.0);
        return info;
    }
};

// A processor with its editor open, not on the desktop unless a test puts it there.
class EditorFixture : public ::testing::Test
{
protected:
    static constexpr double PLAY_RATE = 48000.0;

    // Ready for notes through processBlock, in blocks of block frames, with the
    // arpeggiator off so that a held note sounds at once.
    void prepare_to_play(int block)
    {
        processor->setPlayHead(&play_head);
        data().get_arp().is_on.set_value(0.0f);
        processor->setPlayConfigDetails(0, 2, PLAY_RATE, block);
        processor->prepareToPlay(PLAY_RATE, block);
        prepared = true;
    }

    void SetUp() override
    {
        processor = std::make_unique<VelkoraAudioProcessor>();
        editor.reset(dynamic_cast<Velkora_Ui_Mainwindow*>(processor->createEditorIfNeeded()));
        ASSERT_NE(editor, nullptr);
    }

    void TearDown() override
    {
        editor.reset();
        if (prepared)
        {
            processor->releaseResources();
            processor->setPlayHead(nullptr);
        }
        processor.reset();
    }

    VelkoraSynthData& data() const { return *processor->get_synth_data(); }
    UiLookAndFeel& look_and_feel() const { return *processor->get_look_and_feel(); }

    // The window as it is drawn, at its own size.
    juce::Image snapshot() const { return editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f); }

    // Writes the image for a person to look at.
    static void write_png(const juce::Image& image, const juce::String& name)
    {
        const juce::File folder(UI_SNAPSHOT_DIR);
        folder.createDirectory();
        const juce::File file = folder.getChildFile(name + ".png");
        file.deleteFile();
        juce::FileOutputStream stream(file);
        juce::PNGImageFormat().writeImageToStream(image, stream);
    }

    std::unique_ptr<VelkoraAudioProcessor> processor;
    std::unique_ptr<Velkora_Ui_Mainwindow> editor;
    StandingPlayHead play_head;
    bool prepared = false;
};
}  // namespace velkora::test
