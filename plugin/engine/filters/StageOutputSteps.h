#pragma once

#include "common/SoftShaping.h"

namespace velkora::stage_output_steps
{
// What the stage output's narrow and wide lanes share.
inline constexpr float STAGE_DRIVE_STEEPNESS = 10.0f;
inline constexpr float STAGE_DRIVE_GAIN = soft::INV_PI * 1.5f * 1.5f;
// The undriven share enters at twice its level.
inline constexpr float STAGE_DRY_GAIN = 2.0f;
inline constexpr float MIX_DRIVE_STEEPNESS = 10.0f;
inline constexpr float MIX_DRIVE_GAIN = soft::INV_PI * 1.5f * 1.33f;
}  // namespace velkora::stage_output_steps
