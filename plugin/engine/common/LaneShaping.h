#pragma once

#include "common/LaneArctangent.h"
#include "common/SimdLanes.h"
#include "common/SoftShaping.h"

#include <limits>

namespace velkora
{
// The lane forms of soft::flush, soft::clean, std::isfinite, soft::softsum,
// std::clamp, soft::softclip, soft::drive and soft::atan_scaled, each giving
// the scalar form's bits lane by lane.
template <typename Lanes> struct LaneShaping
{
    using Floats = typename Lanes::Floats;
    using Mask = typename Lanes::Mask;

    static constexpr int ALL_LANES = (1 << simd::WIDTH) - 1;
    // Within this the soft clip leaves its input as it is.
    static constexpr float SOFTCLIP_KNEE = 1.0f;

    VELKORA_LANES_INLINE static Floats flush(Floats x)
    {
        return zero_where(abs(x) < Lanes::broadcast(soft::FLUSH_THRESHOLD), x);
    }

    VELKORA_LANES_INLINE static Mask finite(Floats x)
    {
        return abs(x) <= Lanes::broadcast(std::numeric_limits<float>::max());
    }

    VELKORA_LANES_INLINE static Floats clean(Floats x)
    {
        const Floats magnitude = abs(x);
        const Mask kept = (magnitude >= Lanes::broadcast(soft::FLUSH_THRESHOLD))
                          & (magnitude <= Lanes::broadcast(std::numeric_limits<float>::max()));
        return zero_where(~kept, x);
    }

    VELKORA_LANES_INLINE static Floats softsum(Floats a, Floats b)
    {
        const Floats zero = Lanes::broadcast(0.0f);
        const Floats sum = a + b;
        const Floats product = a * b;
        return select((a > zero) & (b > zero), sum - product, select((a < zero) & (b < zero), sum + product, sum));
    }

    // std::clamp(x, lo, hi), NaN passing through.
    VELKORA_LANES_INLINE static Floats clamp(Floats x, float lo, float hi)
    {
        const Floats low = Lanes::broadcast(lo);
        const Floats high = Lanes::broadcast(hi);
        return select(x < low, low, select(high < x, high, x));
    }

    // Within the knee (and for NaN) the soft clip only clamps, which leaves
    // the value as it is; beyond, the arctangent knee is rare enough to take
    // lane by lane.
    VELKORA_LANES_INLINE static Floats softclip(Floats x)
    {
        const Mask beyond = (x > Lanes::broadcast(SOFTCLIP_KNEE)) | (x < Lanes::broadcast(-SOFTCLIP_KNEE));
        if (bits(beyond) == 0) [[likely]]
            return x;
        return knee(x);
    }

    // soft::drive with one amount for every lane; without distortion it is the identity.
    VELKORA_LANES_INLINE static Floats drive(Floats x, float amount)
    {
        if (amount == 0.0f) [[likely]]
            return x;
        const Floats a = Lanes::broadcast(amount);
        return LaneArctangent<Lanes>::atan(Lanes::broadcast(soft::DRIVE_STEEPNESS) * x)
                   / Lanes::broadcast(soft::DRIVE_MAKEUP) * a
               + (Lanes::broadcast(1.0f) - a) * x;
    }

    // Where every lane's amount or argument is zero the result is a zero of
    // the argument's sign times gain and amount, without the arctangent.
    VELKORA_LANES_INLINE static Floats atan_scaled(Floats x, float gain, Floats amount)
    {
        // atan(±0) is ±0, which the shortcut gives too.
        const Floats zero = Lanes::broadcast(0.0f);
        const Mask skipped = ((amount == zero) | (x == zero)) & (x == x);
        if (bits(skipped) == ALL_LANES)
            return signed_zero(x) * Lanes::broadcast(gain) * amount;
        return LaneArctangent<Lanes>::atan_scaled(x, gain, amount);
    }

    [[gnu::noinline]] static Floats knee(Floats x)
    {
        alignas(16) float values[simd::WIDTH];
        Lanes::store(values, x);
        for (float& value : values)
            value = soft::softclip(value);
        return Lanes::load(values);
    }
};
}  // namespace velkora
