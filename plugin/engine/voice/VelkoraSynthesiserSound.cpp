/*
 * Accepts every note and channel, so no note is filtered here.
 */
#include "voice/VelkoraSynthesiserSound.h"

namespace velkora
{
bool VelkoraSynthesiserSound::appliesToNote(int)
{
    return true;
}

bool VelkoraSynthesiserSound::appliesToChannel(int)
{
    return true;
}
}  // namespace velkora
