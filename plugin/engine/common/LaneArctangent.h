#pragma once

#include "common/SimdLanes.h"

#include <cmath>

namespace velkora
{
// The float arctangent lane by lane with the C library's own algorithm: the
// argument reduced to one of four anchors, then the same eleven-term odd
// polynomial, every operation in its order. Each lane therefore gives the bits
// std::atan(float) gives; the lanes pick their reduction by selects instead of
// branches. Arguments of 2^25 and beyond and NaN are rare enough to go to the
// library lane by lane.
//
// The constants and the order of operations follow fdlibm's atanf:
// Copyright (C) 1993 by Sun Microsystems, Inc. All rights reserved.
// Developed at SunPro, a Sun Microsystems, Inc. business.
// Permission to use, copy, modify, and distribute this software is freely
// granted, provided that this notice is preserved.
template <typename Lanes> struct LaneArctangent
{
    using Floats = typename Lanes::Floats;
    using Mask = typename Lanes::Mask;

    static constexpr int ALL_LANES = (1 << simd::WIDTH) - 1;
    // Below this the arctangent is its argument.
    static constexpr float TINY = 0x1p-29f;
    // From this on, and for NaN, the library takes over.
    static constexpr float LARGE = 0x1p25f;
    // The reduction's bounds: below the first no reduction, then anchors at
    // 0.5, 1, 1.5 and infinity.
    static constexpr float NO_REDUCTION_BELOW = 0.4375f;
    static constexpr float HALF_ANCHOR_BELOW = 0.6875f;
    static constexpr float ONE_ANCHOR_BELOW = 1.1875f;
    static constexpr float THREE_HALVES_ANCHOR_BELOW = 2.4375f;
    static constexpr float THREE_HALVES = 1.5f;
    // atan of each anchor as a high and a low part.
    static constexpr float ANCHOR_HIGH[4] = {0x1.dac670p-2f, 0x1.921fb4p-1f, 0x1.f730bcp-1f, 0x1.921fb4p+0f};
    static constexpr float ANCHOR_LOW[4] = {0x1.586ed2p-28f, 0x1.4442d0p-25f, 0x1.281f68p-25f, 0x1.4442d0p-24f};
    static constexpr float TERMS[11] = {0x1.555556p-2f,  -0x1.99999ap-3f, 0x1.24924ap-3f, -0x1.c71c70p-4f,
                                        0x1.745cdcp-4f,  -0x1.3b0f2ap-4f, 0x1.10d66ap-4f, -0x1.dde2d6p-5f,
                                        0x1.97b4b2p-5f,  -0x1.2b4442p-5f, 0x1.0ad3aep-6f};

    VELKORA_LANES_INLINE static Floats atan(Floats x)
    {
        const auto c = [](float value) { return Lanes::broadcast(value); };
        const Floats magnitude = abs(x);
        if (bits(magnitude < c(LARGE)) != ALL_LANES) [[unlikely]]
            return by_library(x);

        const Mask unreduced = magnitude < c(NO_REDUCTION_BELOW);
        const Mask half_anchor = magnitude < c(HALF_ANCHOR_BELOW);
        const Mask one_anchor = magnitude < c(ONE_ANCHOR_BELOW);
        const Mask three_halves_anchor = magnitude < c(THREE_HALVES_ANCHOR_BELOW);
        const Floats one = c(1.0f);
        // (2|x| - 1) / (2 + |x|), (|x| - 1) / (|x| + 1), (|x| - 1.5) / (1 + 1.5|x|), -1 / |x|;
        // x / 1 leaves an unreduced argument as it is.
        const Floats numerator = select(
            unreduced, x,
            select(half_anchor, c(2.0f) * magnitude - one,
                   select(one_anchor, magnitude - one,
                          select(three_halves_anchor, magnitude - c(THREE_HALVES), -one))));
        const Floats denominator = select(
            unreduced, one,
            select(half_anchor, c(2.0f) + magnitude,
                   select(one_anchor, magnitude + one,
                          select(three_halves_anchor, one + c(THREE_HALVES) * magnitude, magnitude))));
        const Floats t = numerator / denominator;

        const Floats z = t * t;
        const Floats w = z * z;
        const Floats odd =
            z
            * (c(TERMS[0])
               + w * (c(TERMS[2]) + w * (c(TERMS[4]) + w * (c(TERMS[6]) + w * (c(TERMS[8]) + w * c(TERMS[10]))))));
        const Floats even = w * (c(TERMS[1]) + w * (c(TERMS[3]) + w * (c(TERMS[5]) + w * (c(TERMS[7]) + w * c(TERMS[9])))));
        const Floats series = odd + even;

        const auto anchored = [&](const float (&parts)[4])
        {
            return select(half_anchor, c(parts[0]),
                          select(one_anchor, c(parts[1]), select(three_halves_anchor, c(parts[2]), c(parts[3]))));
        };
        const Floats reduced = anchored(ANCHOR_HIGH) - ((t * series - anchored(ANCHOR_LOW)) - t);
        const Floats signed_reduced = select(x < c(0.0f), -reduced, reduced);
        const Floats result = select(unreduced, t - t * series, signed_reduced);
        return select(magnitude < c(TINY), x, result);
    }

    // soft::atan_scaled, lane by lane: the arctangent of a lane whose amount
    // is zero only decides the sign of its zero, which it shares with x.
    VELKORA_LANES_INLINE static Floats atan_scaled(Floats x, float gain, Floats amount)
    {
        return atan(x) * Lanes::broadcast(gain) * amount;
    }

    [[gnu::noinline]] static Floats by_library(Floats x)
    {
        alignas(16) float values[simd::WIDTH];
        Lanes::store(values, x);
        for (float& value : values)
            value = std::atan(value);
        return Lanes::load(values);
    }
};
}  // namespace velkora
