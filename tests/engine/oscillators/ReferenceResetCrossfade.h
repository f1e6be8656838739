#pragma once

// A frozen copy of the oscillators as they were before they rendered in spans:
// the new code must give its bits.

namespace velkora::test
{
// After a phase reset the oscillator fades from the value it last put out to
// its new signal over about a millisecond, so that the reset does not click.
class ReferenceResetCrossfade
{
public:
    // Starts the fade for this rate.
    void start(double sample_rate);
    bool is_running() const { return countdown >= 2; }
    // The old value's weight for this sample, counting the fade down.
    float next_weight();

    static float blend(float weight, float from, float to) { return weight * from + (1.0f - weight) * to; }

private:
    float length = 0.0f;
    int countdown = 0;
};
}  // namespace velkora::test
