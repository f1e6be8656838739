#pragma once

// The ladder as it ran before the stages' lanes ran side by side, kept
// verbatim as the bit-exact reference for LadderLanes.

#include "parameters/RuntimeNotifyer.h"

namespace velkora::test
{
// A four-pole ladder core with empirical cutoff tuning, a rational resonance
// scaling and a cubic soft clip in the last pole.
class ReferenceLadder : public RuntimeListener
{
public:
    static constexpr float MIN_CUTOFF_HZ = 35.0f;
    static constexpr float MAX_CUTOFF_HZ = 22000.0f;
    // Digital silence for this many samples stops the ladder from computing.
    static constexpr int SILENCE_SAMPLES = 50;

    explicit ReferenceLadder(RuntimeNotifyer* notifyer);

    void on_runtime_changed() override;

    // What the coefficients take from the corner alone: the tuning and both
    // halves of the resonance's Padé scaling. Lanes of ladders at fixed
    // corners compute it once and only the feedback per resonance.
    struct Tuning
    {
        float p;
        float k;
        float pade_numerator;
        float pade_denominator;
    };

    // Maps the 0..1 cutoff parameter exponentially onto 35..22000 Hz.
    static float cutoff_to_hz(float cutoff);
    static Tuning tuning_for(float hz, double rate);
    static float feedback_for(const Tuning& tuning, float q)
    {
        return q * tuning.pade_numerator / tuning.pade_denominator;
    }

    // Recomputes the coefficients only when cutoff or resonance moved or a recompute is pending.
    void update(float cutoff, float resonance);
    // The same for a corner given in Hz, with the resonance used as given.
    void update_hz(float hz, float resonance);
    void request_recompute() { recompute = true; }
    void clear_state();
    void copy_from(const ReferenceLadder& other);

    float tick_low_pass(float x);
    float tick_high_pass(float x);

    // How often a non-finite state was cleared; stays 0 while the ladder is stable.
    int get_recoveries() const { return recoveries; }

private:
    void set_coefficients(float hz, float q);
    bool is_silent(float x);
    // The four poles on the feedback-corrected input; leaves y4 in state.
    void run_poles(float input);

    float p = 1.0f;
    float k = 1.0f;
    float r = 1.0f;
    float y1 = 0.0f;
    float y2 = 0.0f;
    float y3 = 0.0f;
    float y4 = 0.0f;
    float old_x = 0.0f;
    float old_y1 = 0.0f;
    float old_y2 = 0.0f;
    float old_y3 = 0.0f;
    float last_cutoff = 1000.0f;
    float resonance = 1.0f;
    float last_resonance = 0.99999f;
    bool recompute = true;
    int silence_counter = 0;
    int recoveries = 0;
};
}  // namespace velkora::test
