#pragma once

// What the bit-for-bit tests of the lane kernels share: the rates every kernel
// is checked at, and where two renders first differ.

#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

namespace velkora::test
{
inline constexpr std::array<double, 5> KERNEL_RATES{8000.0, 44100.0, 48000.0, 96000.0, 192000.0};

// The index of the first of count samples whose bits differ, or -1.
inline long first_difference(const float* a, const float* b, std::size_t count)
{
    if (std::memcmp(a, b, count * sizeof(float)) == 0)
        return -1;
    for (std::size_t i = 0; i < count; ++i)
        if (std::memcmp(a + i, b + i, sizeof(float)) != 0)
            return static_cast<long>(i);
    return -1;
}

// The same for two recordings; where one is shorter they differ at its end.
inline long first_difference(const std::vector<float>& a, const std::vector<float>& b)
{
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    const long at = first_difference(a.data(), b.data(), common);
    return at < 0 && a.size() != b.size() ? static_cast<long>(common) : at;
}
}  // namespace velkora::test
