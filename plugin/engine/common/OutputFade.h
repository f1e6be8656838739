#pragma once

namespace velkora
{
// The voice's output fade: the processor aims it at 1 while processing and at
// 0 when bypassed or released; the output stage advances it per sample.
class OutputFade
{
public:
    static constexpr float FADE_SECONDS = 0.03f;

    // Stops a running fade at its target and sets the fade length for the rate.
    void prepare(double sample_rate);
    // Starts a linear fade from the current value when the target changes.
    void fade_to(float new_target);
    // One sample further; answers the gain, clamped to [0, 1].
    float advance();
    // No fade under way: advance() answers the same gain and changes nothing.
    bool is_settled() const { return countdown <= 0; }

    float value = 0.0f;
    float target = 0.0f;
    float step = 0.0f;
    // -1 until the first prepare; the voice counts a non-zero countdown as audible.
    int countdown = -1;
    int length = 0;
};
}  // namespace velkora
