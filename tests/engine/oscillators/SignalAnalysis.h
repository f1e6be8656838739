/*
 * Turns rendered samples into numbers that tests can compare with limits. One frequency is
 * measured by correlation, in tone(), and a whole spectrum by an in-place radix-2 FFT, while pitch
 * comes from the time between zero crossings. The functions keep no state, and those taking begin
 * and n do not check the range, so the signal must hold at least begin + n samples. Scales differ:
 * tone() returns true amplitudes, but spectrum() is not normalised, so only ratios between its
 * bins mean something.
 */
#pragma once

// Measurements on rendered signals: pitch by interpolated zero crossings, the
// amplitude and phase of one frequency, and a windowed magnitude spectrum.

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <utility>
#include <vector>

namespace velkora::test
{
// Mean frequency over [begin, end) from the first to the last rising zero crossing.
inline double zero_crossing_frequency(const std::vector<float>& x, double rate, std::size_t begin, std::size_t end)
{
    // Crossing times cannot be negative, so -1 marks that none has been found.
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    for (std::size_t n = begin + 1; n < end && n < x.size(); ++n)
    {
        if (x[n - 1] < 0.0f && x[n] >= 0.0f)
        {
            // A straight line between the two samples gives the fraction: -0.25 followed by 0.75
            // crosses 0.25 samples after n - 1.
            const double t = static_cast<double>(n - 1) + x[n - 1] / static_cast<double>(x[n - 1] - x[n]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    // One crossing spans no period, and last - first would be 0. Otherwise 11 crossings over 1000
    // samples are 10 periods, or 480 Hz at 48 kHz.
    if (crossings < 2)
        return 0.0;
    return (crossings - 1) * rate / (last - first);
}

inline double semitones_between(double from_hz, double to_hz)
{
    return 12.0 * std::log2(to_hz / from_hz);
}

// Hann-windowed component at hz over [begin, begin + n): amplitude and phase.
inline std::complex<double> tone(const std::vector<float>& x, double rate, double hz, std::size_t begin, std::size_t n)
{
    std::complex<double> sum{};
    double window_sum = 0.0;
    const double omega = 2.0 * std::numbers::pi * hz / rate;
    for (std::size_t k = 0; k < n; ++k)
    {
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n));
        window_sum += w;
        // The angle counts from sample 0 of x, not from begin, so a steady tone has the same phase
        // wherever the stretch starts.
        sum += w * static_cast<double>(x[begin + k]) * std::polar(1.0, -omega * static_cast<double>(begin + k));
    }
    // Dividing by the window's sum undoes its weighting, and the 2 restores the half of a real
    // tone that lies at the negative frequency. n must be at least 2, or the sum of weights is 0.
    return sum * (2.0 / window_sum);
}

inline double amplitude_at(const std::vector<float>& x, double rate, double hz, std::size_t begin, std::size_t n)
{
    return std::abs(tone(x, rate, hz, begin, n));
}

inline double rms(const std::vector<float>& x, std::size_t begin, std::size_t n)
{
    double sum = 0.0;
    for (std::size_t k = begin; k < begin + n; ++k)
        sum += static_cast<double>(x[k]) * x[k];
    return std::sqrt(sum / static_cast<double>(n));
}

inline double decibels(double ratio)
{
    // For amplitude ratios: 0.001 gives -60 dB, and 0 gives minus infinity, which passes any upper
    // limit.
    return 20.0 * std::log10(ratio);
}

// Magnitudes of bins 0..n/2 of a Blackman-Harris windowed FFT (n a power of two).
inline std::vector<double> spectrum(const std::vector<float>& x, std::size_t begin, std::size_t n)
{
    std::vector<std::complex<double>> data(n);
    constexpr double a0 = 0.35875;
    constexpr double a1 = 0.48829;
    constexpr double a2 = 0.14128;
    constexpr double a3 = 0.01168;
    for (std::size_t k = 0; k < n; ++k)
    {
        const double phase = 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
        const double w = a0 - a1 * std::cos(phase) + a2 * std::cos(2.0 * phase) - a3 * std::cos(3.0 * phase);
        data[k] = w * static_cast<double>(x[begin + k]);
    }
    // Puts the samples in bit-reversed order, which the in-place passes below need. j counts with
    // the carry running downwards: for n = 8, i = 1 pairs with j = 4. Testing i < j swaps each
    // pair once; without it the second swap would undo the first.
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(data[i], data[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1)
    {
        const auto step = std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(length));
        for (std::size_t start = 0; start < n; start += length)
        {
            std::complex<double> w(1.0);
            for (std::size_t k = 0; k < length / 2; ++k)
            {
                // Both inputs are copied before either slot is overwritten.
                const auto even = data[start + k];
                const auto odd = data[start + k + length / 2] * w;
                data[start + k] = even + odd;
                data[start + k + length / 2] = even - odd;
                w *= step;
            }
        }
    }
    // Real input makes the upper half a mirror image, so n/2 + 1 bins are enough. Bin b lies at b
    // * rate / n.
    std::vector<double> magnitudes(n / 2 + 1);
    for (std::size_t k = 0; k < magnitudes.size(); ++k)
        magnitudes[k] = std::abs(data[k]);
    return magnitudes;
}
}  // namespace velkora::test
