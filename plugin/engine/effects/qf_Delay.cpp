#include "qf_Delay.h"

#include "voice/EngineBuffers.h"
#include "voice/OutputFade.h"
#include "voice/RuntimeInfo.h"

#include "data/VelkoraSynthData.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velkora
{
namespace
{
// Below this tempo the echo and loop timing stay as they are.
constexpr double MINIMUM_TEMPO = 20.0;
constexpr double BEATS_PER_BAR = 4.0;
constexpr double SECONDS_PER_MINUTE = 60.0;
constexpr double LOOP_BARS = 4.0;
// Output samples below this magnitude count as silence.
constexpr float SILENCE_LEVEL = 0.001f;
}  // namespace

qf_Delay::qf_Delay(RuntimeNotifyer* runtime_notifyer, VelkoraSynthData& synth, EngineBuffers& engine_buffers,
                   OutputFade* output_fade, VERBData& verb, CHRData& chorus, const float* sine, const float* cosine,
                   const float* exp)
    : RuntimeListener(runtime_notifyer)
    , synth_data(synth)
    , buffers(engine_buffers)
    , fade(output_fade)
    , reverb_data(verb)
    , chorus_data(chorus)
    , stored_tempo(MINIMUM_TEMPO)
    , amp_env(std::make_unique<ENV>(runtime_notifyer, synth.get_amp_env(), sine, cosine, exp))
{
    compute_lengths();
}

void qf_Delay::on_runtime_changed()
{
    compute_lengths();
}

void qf_Delay::compute_lengths()
{
    const double bar = SECONDS_PER_MINUTE * BEATS_PER_BAR / stored_tempo * sample_rate;
    loop_length = static_cast<int>(LOOP_BARS * bar);
}

void qf_Delay::update_timing(double bpm)
{
    if (!(bpm >= MINIMUM_TEMPO) || bpm == stored_tempo)
        return;
    stored_tempo = bpm;
    compute_lengths();
}

void qf_Delay::process(juce::AudioBuffer<float>& output, const float*, int start, int count)
{
    count = std::min({count, buffers.get_block_size(), output.getNumSamples() - start});
    if (count <= 0 || start < 0)
        return;

    amp_env->process(buffers.write(EngineBuffers::AMP_ENVELOPE, 0), count);
    if (const RuntimeInfo* info = synth_data.get_runtime_info())
        update_timing(info->bpm);

    const int channels = std::min(output.getNumChannels(), 2);
    for (int channel = 0; channel < channels; ++channel)
        std::fill_n(output.getWritePointer(channel, start), count, 0.0f);

    for (int i = 0; i < count; ++i)
    {
        const float left = channels > 0 ? output.getSample(0, start + i) : 0.0f;
        const float right = channels > 1 ? output.getSample(1, start + i) : left;
        const bool silent = std::abs(left) < SILENCE_LEVEL && std::abs(right) < SILENCE_LEVEL;
        if (!silent)
            silence_counter = 0;
        else if (silence_counter < std::numeric_limits<int>::max())
            ++silence_counter;
        if (fade != nullptr)
            fade->advance();
    }
}

void qf_Delay::reinitialise()
{
    compute_lengths();
    amp_env->reset_idle();
    silence_counter = 0;
}
}  // namespace velkora
