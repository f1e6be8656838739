/*
 * Splits one channel into bands and writes the processed sum back over the input. set_up_bands
 * derives the edges and high-pass coefficients from the sample rate, at construction and again on
 * a runtime change. process first filters every band from the untouched input into its own buffer
 * and only then sums, blends and drives, so the dry signal is still there for the blend. It
 * expects the band levels in the engine buffers.
 */
#include "eq/EQProcessor.h"

#include "common/EngineBuffers.h"
#include "common/EngineMath.h"
#include "common/SoftShaping.h"

#include "data/EQData.h"
#include "data/VelkoraSynthData.h"

#include <algorithm>
#include <cmath>

namespace velkora
{
namespace
{
constexpr double SQRT_TWO = 1.4142135623730951;
constexpr float NYQUIST_SHARE = 0.5f;
// The bands share SD_2_shape as resonance, scaled down so that no band rings.
constexpr float RESONANCE_SCALE = 0.8f;
// Makes up for the level lost by splitting into bands.
constexpr float BAND_GAIN = 4.0f;
constexpr float DRIVE_STEEPNESS = 10.0f;
constexpr float DRIVE_GAIN = 0.7f;

// Second-order Butterworth high pass at corner hz.
juce::IIRCoefficients butterworth_high_pass(double rate, double hz)
{
    // n is the corner prewarped for the bilinear transform. The numerator c, -2c, c sums to zero,
    // which blocks DC. hz must stay below half the rate, where the tangent has its pole.
    const double n = std::tan(engine_math::PI * hz / rate);
    const double c = 1.0 / (1.0 + SQRT_TWO * n + n * n);
    return juce::IIRCoefficients(c, -2.0 * c, c, 1.0, 2.0 * c * (n * n - 1.0), c * (1.0 - SQRT_TWO * n + n * n));
}
}  // namespace

EQProcessor::EQProcessor(RuntimeNotifyer* runtime_notifyer, VelkoraSynthData& synth, EQData& eq_data,
                         EngineBuffers& engine_buffers)
    : RuntimeListener(runtime_notifyer)
    , synth_data(synth)
    , data(eq_data)
    , buffers(engine_buffers)
{
    for (auto& low_pass : low_passes)
        low_pass = std::make_unique<AnalogFilter>(runtime_notifyer);
    set_up_bands();
}

void EQProcessor::on_runtime_changed()
{
    set_up_bands();
}

void EQProcessor::set_up_bands()
{
    const auto rate = static_cast<float>(sample_rate);
    for (int band = 0; band < BAND_COUNT; ++band)
    {
        const auto b = static_cast<std::size_t>(band);
        lower_edges[b] = LOWER_EDGES_HZ[b];
        upper_edges[b] = band + 1 < BAND_COUNT ? LOWER_EDGES_HZ[b + 1] : rate * NYQUIST_SHARE;
        high_passes[b].setCoefficients(butterworth_high_pass(sample_rate, lower_edges[b]));
        // The ladder recomputes only when corner or resonance moves. Most edges are fixed in Hz
        // and stay equal across a rate change, so the recompute has to be requested.
        low_passes[b]->request_recompute();
    }
    clear_state();
}

void EQProcessor::clear_state()
{
    for (auto& low_pass : low_passes)
        low_pass->clear_state();
    for (auto& high_pass : high_passes)
        high_pass.reset();
}

void EQProcessor::process(float* x, int count)
{
    count = std::min(count, buffers.get_block_size());
    if (count <= 0)
        return;

    const float* shape = synth_data.shape_smoothed.get_values();
    for (int band = 0; band < BAND_COUNT; ++band)
    {
        const auto b = static_cast<std::size_t>(band);
        AnalogFilter& low_pass = *low_passes[b];
        juce::IIRFilter& high_pass = high_passes[b];
        const float* level = buffers.read(EngineBuffers::EQ_BAND_LEVELS, band);
        float* out = buffers.write(EngineBuffers::EQ_BAND_OUTPUTS, band);
        for (int i = 0; i < count; ++i)
        {
            low_pass.update_hz(upper_edges[b], RESONANCE_SCALE * shape[i]);
            // The level scales the band's input, so a jump in it still passes through both
            // filters.
            const float y = low_pass.tick_low_pass(x[i] * level[i]);
            const float h = high_pass.processSingleSampleRaw(y);
            // A biquad that went non-finite would stay so: start it afresh.
            if (!std::isfinite(h))
                high_pass.reset();
            out[i] = BAND_GAIN * soft::clean(h);
        }
    }

    const float* mix = data.mix_smoothed.get_values();
    const float* bypass = synth_data.effect_bypass_smoothed.get_values();
    const float* distortion = synth_data.distortion_smoothed.get_values();
    std::array<const float*, BAND_COUNT> bands{};
    for (int band = 0; band < BAND_COUNT; ++band)
        bands[static_cast<std::size_t>(band)] = buffers.read(EngineBuffers::EQ_BAND_OUTPUTS, band);
    for (int i = 0; i < count; ++i)
    {
        const float m = mix[i];
        float v = x[i];
        // At zero mix the dry sample goes on to the drive as it is; the bands have still run,
        // which keeps their filter state current.
        if (m > 0.0f)
        {
            float sum = soft::softsum(bands[6][i], bands[5][i]);
            for (int band = 4; band >= 1; --band)
                sum = soft::softsum(bands[static_cast<std::size_t>(band)][i], sum);
            // Band 0 enters inverted.
            sum = soft::softsum(-bands[0][i], sum);
            v = (1.0f - m) * x[i] + m * sum;
        }
        // The drive amount is a product: bypass at 0 turns the drive off, at 1 it lets the
        // distortion value through. With v = 0.1 and o = 1, the arctangent of 1 times 0.7 gives
        // about 0.55; with o = 0, v stays 0.1.
        const float o = bypass[i] * distortion[i];
        const float t = std::atan(DRIVE_STEEPNESS * v) * DRIVE_GAIN * o + (1.0f - o) * v;
        x[i] = soft::clean(soft::softclip(t));
    }
}
}  // namespace velkora
