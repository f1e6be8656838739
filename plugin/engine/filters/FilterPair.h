#pragma once

#include "filters/AnalogFilter.h"

#include <memory>

namespace velkora
{
// The two ladder cores of one lane, sharing their coefficients, and an old pair
// that keeps playing the previous type while a type change fades over.
class FilterPair
{
public:
    enum Type
    {
        LOW_PASS = 1,
        BAND_PASS = 3,
        HIGH_PASS = 4,
        PASS = 5,
        NONE = 8
    };

    explicit FilterPair(RuntimeNotifyer* notifyer, bool with_old_pair = true);

    void set_type(int type);
    int get_type() const { return type; }
    int get_crossfade_countdown() const { return countdown; }
    // How often either ladder cleared a non-finite state.
    int get_recoveries() const { return a.get_recoveries() + b.get_recoveries(); }

    void update(float cutoff, float resonance);
    // Silences both ladders and the old pair; the type and any fade stay.
    void clear_state();

    // The unblended outputs of each type; the routines add drive and crossfade.
    float low_pass(float x);
    float high_pass(float x);
    float band_pass(float x);

    // Blends new_out with the old type's output for the same input during a type change.
    float crossfade(float input, float new_out);

    static int crossfade_length(double rate);

    // One lane of a stage, sample by sample: drive, the routine of the type
    // with any crossfade, drive again; count samples of input into out.
    void run(const float* input, float* out, const float* cutoff, const float* resonance,
             const float* distortion, int count);

private:
    template <typename Lanes> friend class LadderLanes;

    void copy_from(const FilterPair& other);

    AnalogFilter a;
    AnalogFilter b;
    std::unique_ptr<FilterPair> old_pair;
    int type = NONE;
    int previous_type = NONE;
    int countdown = 0;
    int length = 1;
};
}  // namespace velkora
