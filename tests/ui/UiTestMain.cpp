#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/WindowManagerAtoms.h"

// The editor's tests run on a JUCE message thread of their own: this one.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::Display* atoms_connection = XOpenDisplay(nullptr);
    if (atoms_connection != nullptr)
        velkora::test::intern_window_manager_atoms(atoms_connection);
    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce_gui;
        result = RUN_ALL_TESTS();
    }
    if (atoms_connection != nullptr)
        XCloseDisplay(atoms_connection);
    return result;
}
