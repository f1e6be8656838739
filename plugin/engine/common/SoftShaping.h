#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace velkora
{
// The bounded mixing and soft clipping shared by the filter, EQ and output stages.
namespace soft
{
// Below this, filter states and outputs become exact zero so that no denormal survives.
inline constexpr float FLUSH_THRESHOLD = 1e-8f;
inline constexpr float INV_PI = std::numbers::inv_pi_v<float>;
// Height of the arctangent knee above the hard limit of one.
inline constexpr float KNEE_GAIN = 1.5f;
inline constexpr float CLIP_LIMIT = 1.2f;
inline constexpr float DRIVE_STEEPNESS = 20.0f;
inline constexpr float DRIVE_MAKEUP = 6.66f;

inline float flush(float x) { return std::abs(x) < FLUSH_THRESHOLD ? 0.0f : x; }

// flush that also turns NaN and infinities into zero: for values a stage keeps
// in its memory, so that one bad sample can never silence it for good.
inline float clean(float x)
{
    const float magnitude = std::abs(x);
    return magnitude >= FLUSH_THRESHOLD && magnitude <= std::numeric_limits<float>::max() ? x : 0.0f;
}

// std::atan(x) * gain * amount, without the arctangent where amount is zero:
// the product is then a zero of the sign the arctangent would have given it,
// and NaN stays NaN, so the result is the same bit for bit.
inline float atan_scaled(float x, float gain, float amount)
{
    if (amount == 0.0f && !std::isnan(x))
        return std::copysign(0.0f, x) * gain * amount;
    return std::atan(x) * gain * amount;
}

// Same-signed inputs saturate towards ±1 rather than adding up.
inline float softsum(float a, float b)
{
    if (a > 0.0f && b > 0.0f)
        return a + b - a * b;
    if (a < 0.0f && b < 0.0f)
        return a + b + a * b;
    return a + b;
}

inline float softclip(float x)
{
    if (x > 1.0f)
        x = 1.0f + std::atan(x - 1.0f) * INV_PI * KNEE_GAIN;
    else if (x < -1.0f)
        x = -1.0f + std::atan(x + 1.0f) * INV_PI * KNEE_GAIN;
    return std::clamp(x, -CLIP_LIMIT, CLIP_LIMIT);
}

// Blends the dry signal with a steep arctangent by amount.
inline float drive(float x, float amount)
{
    if (amount == 0.0f)
        return x;
    return std::atan(DRIVE_STEEPNESS * x) / DRIVE_MAKEUP * amount + (1.0f - amount) * x;
}
}  // namespace soft
}  // namespace velkora
