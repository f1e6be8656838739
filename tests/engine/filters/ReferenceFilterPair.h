#pragma once

// The filter pair and the stage's lane loop (FilterProcessor::run_lane) as
// they ran before the lanes ran side by side: the bit-exact reference for LadderLanes.

#include "ReferenceLadder.h"

#include <memory>

namespace velkora::test
{
// The two ladder cores of one lane, sharing their coefficients, and an old pair
// that keeps playing the previous type while a type change fades over.
class ReferenceFilterPair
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

    explicit ReferenceFilterPair(RuntimeNotifyer* notifyer, bool with_old_pair = true);

    void set_type(int type);
    int get_type() const { return type; }
    int get_crossfade_countdown() const { return countdown; }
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

    // The old FilterProcessor::run_lane on one lane's buffers.
    void run_lane(int type, const float* input, float* out, const float* cutoff, const float* resonance,
                  const float* distortion, int count);

private:
    void copy_from(const ReferenceFilterPair& other);

    ReferenceLadder a;
    ReferenceLadder b;
    std::unique_ptr<ReferenceFilterPair> old_pair;
    int type = NONE;
    int previous_type = NONE;
    int countdown = 0;
    int length = 1;
};
}  // namespace velkora::test
