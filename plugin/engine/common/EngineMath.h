#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace velkora::engine_math
{
inline constexpr double PI = std::numbers::pi;
inline constexpr double HALF_PI = PI / 2.0;
inline constexpr double TWO_PI = 2.0 * PI;
inline constexpr float PI_F = std::numbers::pi_v<float>;
inline constexpr float TWO_PI_F = 2.0f * PI_F;

// e^4 - 1 rounded to 53.5982, the value the envelope times and the filter's
// cutoff curve were tuned with; it normalises (e^(4x) - 1) to 0..1.
inline constexpr double EXP_CURVE_SPAN = 53.5982;
inline constexpr float EXP_CURVE_SPAN_F = 53.5982f;

// The quarter turn the pan laws were tuned with: one float step below π/2.
inline constexpr float PAN_QUARTER_TURN = 1.5707963f;
// Keeps a hard-panned side from vanishing entirely.
inline constexpr float PAN_GAIN_FLOOR = 1e-5f;

struct PanGains
{
    float left;
    float right;
};

// Equal-power pan of position -1 (left) .. 1 (right), in float throughout.
inline PanGains equal_power_pan(float position)
{
    const float angle = (position + 1.0f) * 0.5f * PAN_QUARTER_TURN;
    return {std::max(PAN_GAIN_FLOOR, std::cos(angle)), std::max(PAN_GAIN_FLOOR, std::sin(angle))};
}

// The gains of the position last asked for: a pan mostly stands still, and
// its cosine and sine cost more than the rest of a sample's mixing.
class PanGainCache
{
public:
    PanGains at(float position)
    {
        // NaN never equals itself, so it is always computed, as before.
        if (!(position == last_position))
        {
            last_position = position;
            gains = equal_power_pan(position);
        }
        return gains;
    }

private:
    float last_position = std::numeric_limits<float>::quiet_NaN();
    PanGains gains{};
};
}  // namespace velkora::engine_math
