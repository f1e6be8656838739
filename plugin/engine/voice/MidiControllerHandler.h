#pragma once

namespace velkora
{
// Receives every controller the synthesiser does not handle itself (MIDI learn).
class MidiControllerHandler
{
public:
    virtual ~MidiControllerHandler() = default;

    // channel 1 to 16, number and value 0 to 127; called on the audio thread.
    virtual void handle_controller(int channel, int number, int value) = 0;
};
}  // namespace velkora
