/*
 * Aims a glide at a new note as a countdown of samples, answering true when the pitch moves at
 * once instead.
 */
#include "oscillators/NoteGlide.h"

#include <algorithm>

namespace velkora
{
namespace
{
constexpr double GLIDE_SECONDS = 0.5;
constexpr float LOWEST_GLIDE_NOTE = 1.0f;
constexpr float HIGHEST_GLIDE_NOTE = 127.0f;
}  // namespace

bool NoteGlide::head_for(float note, float glide, double sample_rate, double shortest_samples)
{
    if (glide == 0.0f)
    {
        target = note;
        countdown = 0;
        return true;
    }
    bool jumped = false;
    if (note != target || countdown > 0)
    {
        const int length = static_cast<int>(std::max(shortest_samples, glide * sample_rate * GLIDE_SECONDS));
        note = std::clamp(note, LOWEST_GLIDE_NOTE, HIGHEST_GLIDE_NOTE);
        if (length == 0)
        {
            // Shorter than a sample: a jump.
            countdown = 0;
            step = 0.0f;
            jumped = true;
        }
        else
        {
            // The pitch stands at target plus countdown times step, so a note arriving mid-glide
            // starts from there. From 60 to 72 over 100 samples, step is -0.12; with 50 left, 72 -
            // 6 gives 66.
            step = (target - note + static_cast<float>(countdown) * step) / static_cast<float>(length);
            countdown = length;
        }
    }
    target = note;
    return jumped;
}
}  // namespace velkora
