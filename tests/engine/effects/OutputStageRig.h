/*
 * Drives the output stage block by block and records what it puts out. For each block, run writes
 * the source into the FILTER_MIX buffer, settles the smoothed parameters, calls the stage and
 * appends both channels to a Recording. The sample position carries on from one run to the next,
 * so a test can change parameters between runs while the stage keeps its memory and the signal its
 * phase.
 */
#pragma once

// The output stage on a master synth data with a held amp envelope at full
// sustain and full velocity, fed by hand-written EQ output, every parameter
// smoothed to its plain value per block.

#include "effects/qf_Delay.h"
#include "common/EngineBuffers.h"
#include "common/OutputFade.h"
#include "common/RuntimeInfo.h"
#include "modulators/ENV.h"

#include "StageRigSupport.h"

#include "data/CHRData.h"
#include "data/ENVData.h"
#include "data/VERBData.h"
#include "data/VelkoraSynthData.h"
#include "parameters/RuntimeNotifyer.h"
#include "parameters/SmoothManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace velkora::test
{
class OutputStageRig : public testing::Test
{
protected:
    static constexpr int block = 256;
    static constexpr double two_pi = 6.283185307179586;

    // The synth data comes first because the stage is built from its parts and tables. The block
    // size and rate are announced after both exist, and the envelope is triggered last, once its
    // attack and sustain are set.
    OutputStageRig()
    {
        synth_data = std::make_unique<VelkoraSynthData>(
            MASTER_DATA_ID,
            SynthDataServices{.runtime_notifyer = &notifyer, .runtime_info = &runtime_info, .engine_buffers = &buffers});
        stage = std::make_unique<qf_Delay>(&notifyer, *synth_data, buffers, &fade, synth_data->get_verb(),
                                           synth_data->get_chr(), synth_data->get_sine_table().data(),
                                           synth_data->get_cosine_table().data(),
                                           synth_data->get_exp_table().data());
        notifyer.set_block_size(block);
        buffers.set_block_size(block);
        set_rate(48000.0);
        // Value and target agree and no countdown is left, so the fade starts out settled at 1.
        fade.value = fade.target = 1.0f;
        fade.countdown = 0;

        ENVData& amp = synth_data->get_amp_env();
        amp.attack.set_value(0.0f);
        amp.sustain.set_value(1.0f);
        stage->get_amp_env().trigger();
    }

    // Keeps the local copy equal to the announced rate, since sine computes its phase from it.
    void set_rate(double new_rate)
    {
        notifyer.set_sample_rate(new_rate);
        rate = new_rate;
    }

    // Only the echo and looper: no chorus, reverb passing its input, full effect mix.
    void isolate_echo_and_looper()
    {
        synth_data->get_chr().modulation.set_value(0.0f);
        synth_data->get_verb().dry_wet.set_value(0.0f);
        synth_data->get_verb().pan.set_value(0.0f);
        // Here 1 means full effects; 0 leaves only the dry path.
        synth_data->effect_bypass.set_value(1.0f);
        // The echo starts at level zero; a test that wants to hear it raises this afterwards.
        synth_data->delay.set_value(0.0f);
    }

    struct Recording
    {
        std::vector<float> left;
        std::vector<float> right;
    };

    // Runs samples with the EQ output given by source(channel, n) at unit velocity.
    Recording run(int samples, const std::function<float(int, long)>& source)
    {
        Recording out;
        out.left.reserve(static_cast<std::size_t>(samples));
        out.right.reserve(static_cast<std::size_t>(samples));
        juce::AudioBuffer<float> output(2, block);
        std::vector<float> velocity(block, 1.0f);
        for (int done = 0; done < samples; done += block)
        {
            // The last block may be short: 600 samples run as 256, 256 and 88.
            const int count = std::min(block, samples - done);
            fill_channels(buffers, EngineBuffers::FILTER_MIX, 2, position, count, source);
            // Must come before process and cover the same count, so that the stage reads this
            // block's parameter values.
            smooth_to_plain_values(*synth_data, count);
            output.clear();
            stage->process(output, velocity.data(), 0, count);
            out.left.insert(out.left.end(), output.getReadPointer(0), output.getReadPointer(0) + count);
            out.right.insert(out.right.end(), output.getReadPointer(1), output.getReadPointer(1) + count);
            position += count;
        }
        return out;
    }

    // The frequency and amplitude are copied, but the rate is read through this at each call, so
    // the function follows a later set_rate and must not outlive the rig.
    std::function<float(int, long)> sine(double hz, float amplitude)
    {
        return [=, this](int, long n)
        { return amplitude * static_cast<float>(std::sin(two_pi * hz * static_cast<double>(n) / rate)); };
    }

    static std::function<float(int, long)> silence()
    {
        return [](int, long) { return 0.0f; };
    }

    // The synth data and the stage are given pointers to these members. Declared first, they are
    // destroyed last, after the stage and then the synth data.
    RuntimeNotifyer notifyer;
    RuntimeInfo runtime_info;
    EngineBuffers buffers;
    OutputFade fade;
    std::unique_ptr<VelkoraSynthData> synth_data;
    std::unique_ptr<qf_Delay> stage;
    double rate = 0.0;
    // Absolute index of the next sample, never reset between runs; tests add offsets to it to
    // place impulses and bursts.
    long position = 0;
};
}  // namespace velkora::test
