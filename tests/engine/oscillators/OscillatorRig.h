#pragma once

// The three oscillators on a master synth data, driven the way the voice drives
// them: smoothed buffers and LFO outputs filled, then master, then the others.

#include "oscillators/MasterOSC.h"
#include "oscillators/OscillatorBank.h"
#include "oscillators/SecondOSC.h"
#include "common/EngineBuffers.h"
#include "common/RuntimeInfo.h"

#include "data/VelkoraSynthData.h"
#include "parameters/RuntimeNotifyer.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace velkora::test
{
// Master and Second are the oscillator classes, so that a frozen copy of older
// code runs in the same rig.
template <typename Master, typename Second>
struct BasicOscillatorRig
{
    static constexpr int OSCILLATORS = 3;

    explicit BasicOscillatorRig(double rate, int block_size = 512)
        : block(block_size)
    {
        notifyer.set_sample_rate(rate);
        notifyer.set_block_size(block);
        buffers.set_block_size(block);
        synth_data = std::make_unique<VelkoraSynthData>(
            MASTER_DATA_ID,
            SynthDataServices{.runtime_notifyer = &notifyer, .runtime_info = &runtime_info, .engine_buffers = &buffers});
        const float* sine = synth_data->get_sine_table().data();
        master = std::make_unique<Master>(&notifyer, *synth_data, osc(0), synth_data->get_fm(), buffers, sine);
        for (int index = 1; index < OSCILLATORS; ++index)
            seconds[static_cast<std::size_t>(index - 1)] =
                std::make_unique<Second>(&notifyer, index, *synth_data, osc(index), synth_data->get_fm(), buffers, sine);
        // Tests that glide ask for it.
        synth_data->glide.set_value(0.0f);
        lfo_values.fill(0.0f);
        lfo_depths.fill(0.0f);
    }

    OSCData& osc(int index) { return synth_data->get_osc(index); }
    FMData& fm() { return synth_data->get_fm(); }
    Second& second(int index) { return *seconds[static_cast<std::size_t>(index - 1)]; }

    // What the morph smoothing does each block: every buffer holds its value.
    void smooth(int count)
    {
        synth_data->glide_smoothed.smooth_value(0.0f, count);
        for (SmoothedParameter* smoothed : {&fm().fm_multi_smoothed, &fm().fm_swing_smoothed, &fm().fm_phase_smoothed,
                                            &fm().master_shift_smoothed})
            smoothed->smooth_value(0.0f, count);
        for (int index = 0; index < OSCILLATORS; ++index)
            for (SmoothedParameter* smoothed :
                 {&osc(index).wave_smoothed, &osc(index).fm_power_smoothed, &osc(index).octave_smoothed})
                smoothed->smooth_value(0.0f, count);
        // LFO i modulates the master's shift (i = 0) or oscillator i's transpose.
        std::fill_n(fm().master_shift_smoothed.get_modulation_values(), count, lfo_depths[0]);
        // Starts at 1 because lfo_depths[0] has gone to the master's shift above; it is not
        // written to oscillator 0's transpose.
        for (int index = 1; index < OSCILLATORS; ++index)
            std::fill_n(osc(index).octave_smoothed.get_modulation_values(), count,
                        lfo_depths[static_cast<std::size_t>(index)]);
    }

    void play(float note, int sample = 0)
    {
        // Filling the whole block first puts current control values behind whichever sample of the
        // block the note starts on. Nothing is rendered or recorded here.
        smooth(block);
        master->set_note(note, sample);
        for (auto& second_osc : seconds)
            second_osc->set_note(note, sample);
    }

    void reset_phase()
    {
        master->reset_phase();
        for (auto& second_osc : seconds)
            second_osc->reset_phase();
    }

    // Renders total samples, appending each oscillator's output, the FM signal
    // and the master sync flags.
    void render(int total)
    {
        for (int done = 0; done < total;)
        {
            // The last block may be shorter: with a block of 512, render(1300) runs 512, 512 and
            // 276 samples. A total of 0 renders nothing.
            const int count = std::min(block, total - done);
            render_block(count);
            done += count;
        }
    }

    // What the voice does for one stretch, without recording.
    void process_block(int count)
    {
        smooth(count);
        for (int index = 0; index < OSCILLATORS; ++index)
            std::fill_n(buffers.write(EngineBuffers::LFO_OUTPUTS, index), count,
                        lfo_values[static_cast<std::size_t>(index)]);
        if (shape)
            shape(count);
        if constexpr (std::is_same_v<Master, MasterOSC> && std::is_same_v<Second, SecondOSC>)
        {
            if (side_by_side)
            {
                OscillatorBank::process(*master, *seconds[0], *seconds[1], count, {true, true, true});
                return;
            }
        }
        master->process(count);
        for (auto& second_osc : seconds)
            second_osc->process(count);
    }

    void render_block(int count)
    {
        process_block(count);
        for (int index = 0; index < OSCILLATORS; ++index)
        {
            // The buffers are reused by the next block, so their contents are copied now. Every
            // recording grows by the same count, which keeps index n the same moment in all of
            // them.
            const float* out = buffers.read(EngineBuffers::OSCILLATOR_OUTPUTS, index);
            outputs[static_cast<std::size_t>(index)].insert(outputs[static_cast<std::size_t>(index)].end(), out,
                                                            out + count);
        }
        const float* fm_out = buffers.read(EngineBuffers::FM_SIGNAL, 0);
        fm_signal.insert(fm_signal.end(), fm_out, fm_out + count);
        const float* sync = buffers.read(EngineBuffers::MASTER_SYNC, 0);
        sync_flags.insert(sync_flags.end(), sync, sync + count);
    }

    void clear_recordings()
    {
        // Only the recordings go; the oscillators run on, so index 0 is then the sample that
        // follows the last one rendered.
        for (auto& output : outputs)
            output.clear();
        fm_signal.clear();
        sync_flags.clear();
    }

    const std::vector<float>& output(int index) const { return outputs[static_cast<std::size_t>(index)]; }

    int block;
    RuntimeNotifyer notifyer;
    RuntimeInfo runtime_info;
    EngineBuffers buffers;
    std::unique_ptr<VelkoraSynthData> synth_data;
    std::unique_ptr<Master> master;
    std::array<std::unique_ptr<Second>, OSCILLATORS - 1> seconds;
    // Runs after the buffers are filled for a stretch of count samples and may
    // change them sample by sample.
    std::function<void(int count)> shape;
    // Through the oscillator bank, as the voice runs them, instead of one by one.
    bool side_by_side = false;
    std::array<float, OSCILLATORS> lfo_values{};
    std::array<float, OSCILLATORS> lfo_depths{};
    std::array<std::vector<float>, OSCILLATORS> outputs;
    std::vector<float> fm_signal;
    std::vector<float> sync_flags;
};

using OscillatorRig = BasicOscillatorRig<MasterOSC, SecondOSC>;
}  // namespace velkora::test
