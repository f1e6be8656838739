#pragma once

// A frozen copy of the oscillators as they were before they rendered in spans:
// the new code must give its bits.

namespace velkora::test
{
// The pitch's glide towards the played note, linear in semitones and started
// from wherever the pitch is when a new note arrives.
class ReferenceNoteGlide
{
public:
    explicit ReferenceNoteGlide(float initial_note)
        : target(initial_note)
    {
    }

    // Aims at note; glide is the 0..1 control (a full glide is half a second)
    // and no glide is shorter than shortest_samples. Answers true when the
    // pitch jumps instead of gliding, abandoning any glide still running.
    bool head_for(float note, float glide, double sample_rate, double shortest_samples);
    // One sample further; answers whether a glide is still running.
    bool advance();
    // A running glide is abandoned: the pitch is at its target.
    void stop() { countdown = 0; }

    float get_target() const { return target; }
    // The note heard now.
    float get_current() const { return target + static_cast<float>(countdown) * step; }
    bool is_gliding() const { return countdown > 0; }

private:
    float target;
    float step = 0.0f;
    int countdown = 0;
};
}  // namespace velkora::test
