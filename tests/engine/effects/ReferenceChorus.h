#pragma once

#include "common/qf_SineWaveAutonom.h"

#include "parameters/RuntimeNotifyer.h"

#include <array>
#include <memory>
#include <vector>

namespace velkora
{
class CHRData;

// The chorus as it ran before its tap positions were planned per span, with
// its sweeps on qf_SineWaveAutonom, kept verbatim as the bit-exact reference
// for qf_Chorus.
//
// A four-tap modulated delay of about 12 ms whose taps are swept by five slow
// sines; the wet signal feeds back into the line, panned between the sides.
class ReferenceChorus : public RuntimeListener
{
public:
    static constexpr int SINE_COUNT = 5;
    static constexpr std::array<double, SINE_COUNT> SINE_HZ{0.4, 0.6, 0.55, 0.5, 0.45};
    // The line holds one period of this frequency.
    static constexpr double LINE_HZ = 82.41;

    ReferenceChorus(RuntimeNotifyer* notifyer, CHRData& data, const float* sine_table);

    // Re-sizes and clears the line when the rate changed.
    void on_runtime_changed() override;

    // count samples; the right side runs only when both right pointers are given.
    void process(const float* in_left, const float* in_right, float* out_left, float* out_right, int count);
    void clear();

    int get_line_length() const { return static_cast<int>(left_line.size()); }

private:
    void resize();
    float read_tap(const std::vector<float>& line, float depth, float weight) const;

    CHRData& data;
    const float* sine_table;
    std::array<std::unique_ptr<qf_SineWaveAutonom>, SINE_COUNT> sines;
    std::vector<float> left_line;
    std::vector<float> right_line;
    int write_index = 0;
    double sized_rate = 0.0;
};
}  // namespace velkora
