/*
 * Drives a row of filter stages block by block and records what one channel of the engine buffers
 * holds after each block. A test derived from the fixture sets parameters through flt and then
 * calls run with a signal source. For each block run fills the oscillator, LFO and envelope
 * channels, smooths the parameters, processes the stages in index order and only then reads the
 * result. The sample position and both modulation levels are kept in the fixture, so one run
 * continues where the last stopped.
 */
#pragma once

// The three filter stages on a master synth data, fed by hand-written
// oscillator signals, with every parameter smoothed to its plain value per block.

#include "filters/FilterProcessor.h"
#include "common/EngineBuffers.h"
#include "common/RuntimeInfo.h"

#include "StageRigSupport.h"

#include "data/FLTData.h"
#include "data/VelkoraSynthData.h"
#include "parameters/RuntimeNotifyer.h"
#include "parameters/SmoothManager.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace velkora::test
{
class FilterRig : public testing::Test
{
protected:
    static constexpr int block = 256;
    static constexpr int stages = 3;
    static constexpr double two_pi = 6.283185307179586;

    FilterRig()
    {
        synth_data = std::make_unique<VelkoraSynthData>(
            MASTER_DATA_ID,
            SynthDataServices{.runtime_notifyer = &notifyer, .runtime_info = &runtime_info, .engine_buffers = &buffers});
        const float* sine = synth_data->get_sine_table().data();
        const float* cosine = synth_data->get_cosine_table().data();
        const float* exp = synth_data->get_exp_table().data();
        for (int stage = 0; stage < stages; ++stage)
            filters[static_cast<std::size_t>(stage)] = std::make_unique<FilterProcessor>(
                &notifyer, stage, *synth_data, synth_data->get_flt(stage), buffers, sine, cosine, exp);
        notifyer.set_block_size(block);
        buffers.set_block_size(block);
        set_rate(44100.0);
    }

    // The rate is stored twice on purpose: sine_on computes its signal from the member, so telling
    // only the notifyer would shift the test tones.
    void set_rate(double new_rate)
    {
        notifyer.set_sample_rate(new_rate);
        rate = new_rate;
    }

    FLTData& flt(int stage) { return synth_data->get_flt(stage); }

    // Runs samples of the stages with oscillator k given by source(k, sample index)
    // and records the named buffer channel.
    std::vector<float> run(int samples, const std::function<float(int, long)>& source, EngineBuffers::Buffer what,
                           int channel)
    {
        std::vector<float> recorded;
        recorded.reserve(static_cast<std::size_t>(samples));
        for (int done = 0; done < samples; done += block)
        {
            // The last block may be short: 600 samples run as 256, 256 and 88.
            const int count = std::min(block, samples - done);
            for (int osc = 0; osc < stages; ++osc)
            {
                float* out = buffers.write(EngineBuffers::OSCILLATOR_OUTPUTS, osc);
                for (int i = 0; i < count; ++i)
                    out[i] = source(osc, position + i);
                std::fill_n(buffers.write(EngineBuffers::LFO_OUTPUTS, osc), count, lfo_level);
                std::fill_n(buffers.write(EngineBuffers::FILTER_ENVELOPE_OUTPUTS, osc), count, envelope_level);
            }
            smooth_to_plain_values(*synth_data, count);
            for (auto& filter : filters)
                filter->process(count);
            const float* data = buffers.read(what, channel);
            recorded.insert(recorded.end(), data, data + count);
            // Advances across calls as well, so a sine stays continuous from one run to the next.
            position += count;
        }
        return recorded;
    }

    std::function<float(int, long)> sine_on(int oscillator, double hz, float amplitude)
    {
        // The lambda reads rate through this on every call, so it must not outlive the fixture and
        // it follows a later set_rate.
        return [=, this](int osc, long n)
        {
            return osc == oscillator
                       ? amplitude * static_cast<float>(std::sin(two_pi * hz * static_cast<double>(n) / rate))
                       : 0.0f;
        };
    }

    // Members are destroyed in reverse order, so the filters go before the synth data, buffers and
    // notifyer they were built with.
    RuntimeNotifyer notifyer;
    RuntimeInfo runtime_info;
    EngineBuffers buffers;
    std::unique_ptr<VelkoraSynthData> synth_data;
    std::array<std::unique_ptr<FilterProcessor>, stages> filters;
    double rate = 0.0;
    long position = 0;
    float lfo_level = 0.0f;
    float envelope_level = 0.0f;
};
}  // namespace velkora::test
