/*
 * Renders one synthesiser voice, mixing its audio into the host's buffer and turning keys, pedals
 * and sequencer steps into pitches and envelope triggers. Key presses, returns to a held key and
 * step starts all go through start_internal, which decides whether to retune, retrigger or restart
 * the pattern. renderNextBlock updates the shared clock first, cuts the block at step starts and
 * hands the pieces to render_chunk, which runs modulators and oscillators, then filters, EQ and
 * output stage through the shared engine buffers. Stops are only requested by choke and
 * end_all_notes; complete_stop clears the sound state once the fade is over.
 */
#include "voice/VelkoraSynthesiserVoice.h"

#include "common/EngineBuffers.h"
#include "common/ScopeBuffers.h"
#include "voice/NoteStack.h"
#include "common/RuntimeInfo.h"
#include "voice/VoiceHost.h"

#include "effects/qf_Delay.h"
#include "eq/EQBank.h"
#include "filters/FilterProcessor.h"
#include "modulators/ENV.h"
#include "modulators/LFO.h"
#include "oscillators/MasterOSC.h"
#include "oscillators/OscillatorBank.h"
#include "oscillators/SecondOSC.h"
#include "sequencer/ArpSequencer.h"

#include "data/VelkoraSynthData.h"

#include <algorithm>

namespace velkora
{
namespace
{
constexpr int PITCH_WHEEL_CENTRE = 8192;
// A 14-bit wheel value thus spans about two semitones each way: 0 gives -2.0, 12288 gives 1.0 and
// 16383 just under 2.0.
constexpr float PITCH_WHEEL_STEPS_PER_SEMITONE = 4096.0f;
// Step lights glow a little even while the amp envelope is at 0.
constexpr float STEP_LIGHT_SCALE = 0.99f;
// Keeps the current step apart from the others, which get_step_light reports as exactly 0.
constexpr float STEP_LIGHT_FLOOR = 0.01f;

// Without a host the transport stands still at 0.
const juce::AudioPlayHead::CurrentPositionInfo stopped_transport{};
}  // namespace

VelkoraSynthesiserVoice::VelkoraSynthesiserVoice(VoiceHost* voice_host, VelkoraSynthData& synth,
                                                 RuntimeNotifyer* notifyer, RuntimeInfo& info,
                                                 EngineBuffers& engine_buffers)
    : host(voice_host)
    , synth_data(synth)
    , runtime_info(info)
    , buffers(engine_buffers)
{
    const float* sine = synth.get_sine_table().data();
    const float* cosine = synth.get_cosine_table().data();
    const float* exp = synth.get_exp_table().data();

    arp = std::make_unique<ArpSequencer>(notifyer, info, synth.get_arp());
    eq = std::make_unique<EQBank>(notifyer, synth, synth.get_eq(), engine_buffers, sine, cosine, exp);
    // The output stage works on the voice's own output_fade, whose countdown render_chunk reads to
    // keep the voice rendering during a fade.
    output_stage = std::make_unique<qf_Delay>(notifyer, synth, engine_buffers, &output_fade, synth.get_verb(),
                                              synth.get_chr(), sine, cosine, exp);
    output_stage->set_meter_feed(host);
    master_osc = std::make_unique<MasterOSC>(notifyer, synth, synth.get_osc(MasterOSC::INDEX), synth.get_fm(),
                                             engine_buffers, sine);
    // Index 0 is left to the master oscillator, so oscillator number n sits in slot n - 1;
    // get_second_osc undoes the same shift.
    for (int index = 1; index < OSCILLATOR_COUNT; ++index)
        second_oscs[static_cast<std::size_t>(index - 1)] = std::make_unique<SecondOSC>(
            notifyer, index, synth, synth.get_osc(index), synth.get_fm(), engine_buffers, sine);
    for (int index = 0; index < LFO_COUNT; ++index)
        lfos[static_cast<std::size_t>(index)] = std::make_unique<LFO>(notifyer, synth.get_lfo(index), info, sine);
    for (int index = 0; index < MFO_COUNT; ++index)
        mfos[static_cast<std::size_t>(index)] = std::make_unique<LFO>(notifyer, synth.get_mfo(index), info, sine);
    for (int index = 0; index < FILTER_COUNT; ++index)
        filters[static_cast<std::size_t>(index)] = std::make_unique<FilterProcessor>(
            notifyer, index, synth, synth.get_flt(index), engine_buffers, sine, cosine, exp);
}

// Defined here because the module types are complete at this point, which deleting them through
// unique_ptr requires.
VelkoraSynthesiserVoice::~VelkoraSynthesiserVoice() = default;

ENV& VelkoraSynthesiserVoice::get_amp_env() const
{
    return output_stage->get_amp_env();
}

// Takes the oscillator number, from 1 to OSCILLATOR_COUNT - 1. A 0 would index far outside the
// array, as nothing is checked.
SecondOSC& VelkoraSynthesiserVoice::get_second_osc(int index) const
{
    return *second_oscs[static_cast<std::size_t>(index - 1)];
}

// Returns what render_chunk stored at the end of its latest chunk. Relaxed order is enough for a
// single value that announces no other data.
float VelkoraSynthesiserVoice::get_last_lfo_value(int index) const
{
    return last_lfo_values[static_cast<std::size_t>(index)].load(std::memory_order_relaxed);
}

float VelkoraSynthesiserVoice::get_step_light(int pattern_index) const
{
    return pattern_index == current_pattern_step() ? get_amp_env().get_display_level() * STEP_LIGHT_SCALE + STEP_LIGHT_FLOOR
                                                   : 0.0f;
}

// Off-always wins here, whereas on-always wins in is_engaged. The two answers differ only when
// both switches are set: then this is false and is_engaged is true.
bool VelkoraSynthesiserVoice::is_running() const
{
    return !synth_data.arp_off_always.get_value_as_bool()
           && (synth_data.get_arp().is_on.get_value_as_bool() || synth_data.arp_on_always.get_value_as_bool());
}

bool VelkoraSynthesiserVoice::is_engaged() const
{
    return synth_data.arp_on_always.get_value_as_bool()
           || (synth_data.get_arp().is_on.get_value_as_bool() && !synth_data.arp_off_always.get_value_as_bool());
}

// Adds the step offset and wraps the sum into the pattern. The cast drops any fraction towards 0,
// and % keeps the sign, so a negative remainder is lifted by one pattern: step 2 with offset -5
// gives -3, which becomes 13 in a pattern of sixteen.
int VelkoraSynthesiserVoice::current_pattern_step() const
{
    const auto sum = static_cast<double>(arp->get_current_step()) + synth_data.get_arp().step_offset.get_value();
    const int step = static_cast<int>(sum) % PATTERN_LENGTH;
    return step < 0 ? step + PATTERN_LENGTH : step;
}

int VelkoraSynthesiserVoice::held_count() const
{
    // A voice without a note stack counts as having no keys down, which lets callers compare the
    // count without a null check.
    return note_stack != nullptr ? note_stack->get_held_count() : 0;
}

bool VelkoraSynthesiserVoice::is_oscilloscope_open() const
{
    return host != nullptr && host->is_oscilloscope_open();
}

void VelkoraSynthesiserVoice::set_oscillator_notes(float note, int sample)
{
    master_osc->set_note(note, sample);
    for (auto& osc : second_oscs)
        osc->set_note(note, sample);
}

void VelkoraSynthesiserVoice::trigger_filter_envelopes()
{
    for (auto& filter : filters)
        filter->trigger_envelopes();
}

void VelkoraSynthesiserVoice::release_filter_envelopes()
{
    for (auto& filter : filters)
        filter->release_envelopes();
}

void VelkoraSynthesiserVoice::reset_filter_envelopes_idle()
{
    for (auto& filter : filters)
        filter->reset_envelopes_idle();
}

void VelkoraSynthesiserVoice::release_all_envelopes()
{
    eq->release();
    get_amp_env().release();
    release_filter_envelopes();
}

void VelkoraSynthesiserVoice::startNote(int midi_note_number, float new_velocity, juce::SynthesiserSound*, int)
{
    // A new key must not be faded out by a choke or reset still on its way down.
    if (output_stage->is_stop_pending())
        complete_stop();
    // The stop has to be completed before this call, because completing it resets the envelopes
    // and filters that the new note is about to start.
    start_internal(midi_note_number, new_velocity, 0, true, true, false);
}

void VelkoraSynthesiserVoice::pitchWheelMoved(int value)
{
    // Kept in semitones for later notes as well, since start_internal adds it to each pitch it
    // sets.
    pitch_bend = static_cast<float>(value - PITCH_WHEEL_CENTRE) / PITCH_WHEEL_STEPS_PER_SEMITONE;
    // The step's transpose is added again here, otherwise moving the wheel would drop a running
    // step back to its untransposed key.
    const float tune = is_running() ? synth_data.get_arp().tune[current_pattern_step()].get_value() : 0.0f;
    set_oscillator_notes(static_cast<float>(get_current_note()) + tune + pitch_bend, 0);
}

// Three callers share this: startNote (key event with trigger), release_note going back to a held
// key (key event and return, no trigger) and renderNextBlock at a step (trigger only). The flags
// pick which of pitch, envelopes and pattern restart happen.
void VelkoraSynthesiserVoice::start_internal(int note, float new_velocity, int sample, bool is_key_event,
                                             bool trigger, bool is_return)
{
    // A release postponed by a pedal belongs to the previous note; left pending, it would cut off
    // the new one when the pedal is lifted.
    sustain_pending = false;
    sostenuto_pending = false;

    if (is_key_event)
    {
        // Stored before the sensitivity is applied, because later steps pass this value in again.
        key_velocity = new_velocity;
        last_key = note;
    }
    // Sensitivity 0 leaves the velocity as played and 1 makes every note full level. In between,
    // 0.25 with a velocity of 0.5 gives 0.75 * 0.5 + 0.25 = 0.625.
    const float sensitivity = synth_data.get_amp_env().velosivity.get_value();
    velocity = (1.0f - sensitivity) * new_velocity + sensitivity;

    ARPData& arp_data = synth_data.get_arp();
    const int held = held_count();
    const bool is_seq = arp_data.is_seq.get_value_as_bool();
    const bool connect = arp_data.connect.get_value_as_bool();

    const bool with_arp = is_engaged();
    bool retune = is_key_event;
    // With the arpeggiator engaged, a further key leaves the pitch alone until a step picks it up.
    // A step retunes while a key is held, or in sequencer mode as long as a current note remains.
    if (with_arp)
        retune = is_key_event ? held == 1 : held >= 1 || (is_seq && get_current_note() != -1);

    // Sequencer mode measures its steps from the clock's origin rather than from the key press, so
    // pressing a key does not move the grid.
    if (is_seq && is_key_event)
        arp->set_start_position(0);

    bool trig = trigger;
    float tune = 0.0f;
    if (with_arp)
    {
        // Steps fire the envelopes here, not keys. With connect on, a step that follows a
        // connected one plays legato.
        trig = trigger && !is_key_event && !(connect && step_connected);
        // The transpose of the step before any restart below.
        tune = arp_data.tune[current_pattern_step()].get_value();
    }
    else if (connect && held >= 2)
    {
        // Legato while more than one key is down.
        trig = false;
    }

    if (!is_seq && held > 0 && is_key_event && with_arp)
    {
        // With connect off, any key event restarts the pattern, including a return to a held key.
        // With connect on, only a newly pressed key does, and only while fewer than two are held.
        if ((!is_return || !connect) && (held < 2 || !connect))
        {
            // The pattern starts again at this key's sample of the engine clock.
            arp->set_start_position(runtime_info.arp_clock + sample);
            // Makes the next grid step count as new, even if it has the same number as the last
            // one seen.
            arp->reset();
            const bool first_step_on = arp_data.step[0].get_value_as_bool();
            // If the first step is switched off, the key stays silent for now: no retune and no
            // trigger until a step that is on.
            retune = first_step_on;
            step_connected = first_step_on;
            trig = first_step_on;
        }
        else
        {
            trig = false;
        }
    }

    // Stored even when nothing is retuned below, as the next step takes its note from here.
    current_note.store(note, std::memory_order_relaxed);
    if (is_key_event && note_stack != nullptr && note_stack->is_active_note(note) && trig && !with_arp)
        trigger_filter_envelopes();

    // The key now waits as the current note; pitch and amp envelope stay as they are.
    if (!retune)
        return;
    // The silence counter goes back to 0 along with the trigger, so silence counted before this
    // note does not add to its tail.
    if (trig)
    {
        eq->trigger();
        output_stage->reset_silence_counter();
        get_amp_env().trigger();
    }
    // All three parts are in semitones: key 60, a step transpose of 7 and a bend of -0.5 give
    // 66.5.
    set_oscillator_notes(static_cast<float>(note) + tune + pitch_bend, sample);
    if (trig && with_arp && (is_seq || held != 0))
        trigger_filter_envelopes();
    // Phases are reset only together with a trigger, so legato notes run on without a jump in the
    // waveform.
    if (trig && synth_data.get_osc(MasterOSC::INDEX).sync.get_value_as_bool())
    {
        master_osc->reset_phase();
        for (auto& osc : second_oscs)
            osc->reset_phase();
    }
}

void VelkoraSynthesiserVoice::release_note(const juce::MidiMessage& message, int sample)
{
    // Also covers a missing note stack, which held_count reports as 0, so the pointer is valid
    // below.
    if (held_count() == 0)
        return;
    note_stack->remove(message);

    // Releasing an older key passes through here too: the newest key is then started again at its
    // own pitch, which without the arpeggiator changes no envelope.
    if (const juce::MidiMessage* newest = note_stack->get_newest())
    {
        // Back to the most recent key still down, with its own velocity.
        start_internal(newest->getNoteNumber(), newest->getFloatVelocity(), sample, true, false, true);
        return;
    }

    release_all_envelopes();
    const ARPData& arp_data = synth_data.get_arp();
    // In sequencer mode the steps go on after the last key is up, and they need the current note
    // to know what to play.
    const bool sequencer_keeps_note =
        arp_data.is_seq.get_value_as_bool() && arp_data.is_on.get_value_as_bool()
        && (!synth_data.arp_off_always.get_value_as_bool() || synth_data.arp_on_always.get_value_as_bool());
    if (!sequencer_keeps_note)
        current_note.store(-1, std::memory_order_relaxed);
}

void VelkoraSynthesiserVoice::release_arp_step()
{
    if (!is_engaged())
        return;
    const ARPData& arp_data = synth_data.get_arp();
    // In arpeggiator mode with connect on, the envelopes are released only once no key is held;
    // sequencer mode releases them whenever a connected step ends.
    if ((held_count() == 0 && arp_data.connect.get_value_as_bool()) || arp_data.is_seq.get_value_as_bool())
        release_all_envelopes();
}

// Splits the release between the pedals: sostenuto holds the EQ and filter envelopes, sustain
// holds the amp envelope. With only sustain down, EQ and filters are released now and the amp
// envelope follows when set_sustain_pedal calls this again.
void VelkoraSynthesiserVoice::release_by_pedal()
{
    sostenuto_pending = sostenuto_down;
    sustain_pending = sustain_down;
    if (!sostenuto_down)
    {
        eq->release();
        release_filter_envelopes();
    }
    if (!sustain_down)
        get_amp_env().release();
}

void VelkoraSynthesiserVoice::set_sustain_pedal(bool down)
{
    // Must be updated before release_by_pedal, which reads it to decide what may be released.
    sustain_down = down;
    if (!down && sustain_pending)
        release_by_pedal();
}

void VelkoraSynthesiserVoice::set_sostenuto_pedal(bool down)
{
    sostenuto_down = down;
    if (!down && sostenuto_pending)
        release_by_pedal();
}

void VelkoraSynthesiserVoice::choke()
{
    current_note.store(-1, std::memory_order_relaxed);
    step_connected = false;
    // With the amp envelope idle there is nothing to fade. Otherwise the stop is only begun here,
    // and render_chunk completes it at silence.
    if (get_amp_env().is_idle())
        return;
    output_stage->begin_stop(qf_Delay::StopScope::voice);
}

void VelkoraSynthesiserVoice::end_all_notes()
{
    current_note.store(-1, std::memory_order_relaxed);
    step_connected = false;
    // Without this, lifting a pedal later would still carry out a release for notes that have
    // already ended.
    sustain_pending = false;
    sostenuto_pending = false;
    output_stage->begin_stop(qf_Delay::StopScope::whole_output);
    if (!isVoiceActive())
        complete_stop();
}

// Does nothing unless a stop is pending, which is why render_chunk may call it on every inaudible
// chunk. The pending mark is what lets the clearing run, so finish_stop comes last.
void VelkoraSynthesiserVoice::complete_stop()
{
    if (!output_stage->is_stop_pending())
        return;
    reset_filter_envelopes_idle();
    eq->reset();
    for (auto& filter : filters)
        filter->clear_state();
    output_stage->finish_stop();
}

void VelkoraSynthesiserVoice::reset_internal()
{
    arp->reset();
    reset_filter_envelopes_idle();
    eq->reset();
    output_stage->reinitialise();
}

void VelkoraSynthesiserVoice::update_clock()
{
    const auto& transport = host != nullptr ? host->get_play_position() : stopped_transport;
    runtime_info.bpm = synth_data.sync.get_value_as_bool() ? transport.bpm : synth_data.speed.get_value();
    runtime_info.position = transport.timeInSamples;
    // While the host plays, the clock follows its position, jumps included. When it stands still,
    // the clock keeps its last value and renderNextBlock moves it on.
    if (transport.isPlaying)
        runtime_info.arp_clock = runtime_info.position;
    // Before the block's key events, which may start the pattern again.
    if (arp_reset_requested.exchange(false, std::memory_order_relaxed))
        arp->reset();
}

void VelkoraSynthesiserVoice::renderNextBlock(juce::AudioBuffer<float>& buffer, int start, int count)
{
    update_clock();
    const bool playing = host != nullptr && host->get_play_position().isPlaying;
    const ARPData& arp_data = synth_data.get_arp();

    int position = start;
    int remaining = count;
    while (remaining > 0)
    {
        // A step right at this position gives a stretch of 0: nothing is rendered and the loop
        // returns to the same sample. The sequencer's countdown then falls below 0, so the same
        // step is not found twice.
        const int stretch = std::clamp(arp->advance(position, remaining), 0, remaining);
        remaining -= stretch;
        const bool step_begins = arp->step_begins() && remaining > 0;
        const int step = step_begins ? current_pattern_step() : -1;

        if (step_begins)
        {
            const bool running = is_running();
            const bool step_on = arp_data.step[step].get_value_as_bool();
            // A sounding step carries over only if connect is on and the new step also plays.
            // Otherwise it is released first, and the cleared flag lets start_internal trigger the
            // envelopes again.
            if (step_connected && !(arp_data.connect.get_value_as_bool() && running && step_on))
            {
                release_arp_step();
                step_connected = false;
            }
            if (running && step_on)
            {
                // Selects the velocity curve that fill_velocity applies until another step plays.
                arp_velocity_step = step;
                // Every step plays the key's own velocity, so repeated steps do
                // not drift towards full level through the sensitivity.
                start_internal(get_current_note(), key_velocity, position + stretch, false, true, false);
                // Set only after start_internal, which needs the previous step's state to choose
                // between legato and a new trigger.
                step_connected = true;
            }
        }

        const int step_position = arp->get_current_step() + arp_data.step_offset.get_value_as_int();
        // A stretch longer than the prepared buffers is rendered in pieces.
        for (int done = 0; done < stretch;)
        {
            // A stretch of 700 with prepared buffers of 512 is rendered as 512 and then 188
            // samples.
            const int piece = std::min(stretch - done, buffers.get_block_size());
            render_chunk(buffer, step, step_position, position + done, piece);
            done += piece;
        }
        position += stretch;
    }

    deactivate_when_silent();
    // Moved only after the loop, because advance adds its own position to the clock; moving it
    // earlier would count those samples twice.
    if (!playing)
        runtime_info.arp_clock += count;
}

void VelkoraSynthesiserVoice::deactivate_when_silent()
{
    if (!get_amp_env().is_idle() || is_oscilloscope_open())
    {
        // Keeps the counter at 0 while the envelope is active or the oscilloscope is open, so the
        // tail is measured from the end of both.
        output_stage->reset_silence_counter();
        return;
    }
    const ARPData& arp_data = synth_data.get_arp();
    if (is_running())
        for (int step = 0; step < PATTERN_LENGTH; ++step)
            if (arp_data.step[step].get_value_as_bool())
                return;
    // At, not beyond, the limit: an inaudible voice no longer counts silence.
    if (output_stage->get_silence_counter() >= output_stage->get_tail_length() + TAIL_MARGIN)
    {
        // render_chunk treats any current note as audible, so it has to go before clearCurrentNote
        // frees the voice.
        current_note.store(-1, std::memory_order_relaxed);
        clearCurrentNote();
    }
}

void VelkoraSynthesiserVoice::render_chunk(juce::AudioBuffer<float>& buffer, int step, int, int start, int count)
{
    if (count <= 0)
        return;
    if (step != -1)
        last_arp_step.store(step, std::memory_order_relaxed);
    // Every track of this chunk starts where the reference track stands, so
    // the taps line up sample for sample.
    ScopeBuffers* const scope = host != nullptr ? host->get_scope_buffers() : nullptr;
    // Read once, before anything is written, and then used for all the taps of this chunk.
    const int scope_position = scope != nullptr ? scope->master().get_write_position() : 0;

    const bool audible = get_current_note() != -1 || is_oscilloscope_open() || output_fade.countdown != 0
                         || output_stage->get_silence_counter() < output_stage->get_tail_length() + TAIL_MARGIN
                         || !get_amp_env().is_idle();

    // Reading the flag also clears it, so a program load stops the glide for one chunk only.
    const bool stop_glide = synth_data.get_program_loaded_flag().exchange(false);
    const auto glide_ms = synth_data.smooth_motor_time.get_value();
    synth_data.record_release_smoothed.smooth_value(glide_ms, count);

    // Runs for inaudible chunks too, because parameter smoothing and the editor's modulator
    // display must go on without sound.
    run_modulation_jobs(audible, scope != nullptr, stop_glide, glide_ms, start, count);

    if (audible)
    {
        FilterChain::process(filters, lfo_samples, count);
        eq->process(count);
        // Before the output stage, which applies the amp envelope in place.
        if (scope != nullptr)
            tap_filters_and_eq(*scope, scope_position, count);
        // Fills the buffer that the output stage reads in the next call.
        fill_velocity(count);
        output_stage->process(buffer, buffers.read(EngineBuffers::VELOCITY, 0), start, count);
        if (scope != nullptr)
            tap_output(*scope, scope_position, buffer, start, count);
        // Filter and EQ state is cleared only after the fade has reached silence, as clearing it
        // during the fade could click.
        if (output_stage->has_stop_reached_silence())
            complete_stop();
        // Arms reset_idle_voice for the next silent period, in which it then runs once rather than
        // on each chunk.
        idle_reset_done = false;
    }
    else
    {
        // Nothing sounds that a fade could spare.
        complete_stop();
        if (!idle_reset_done)
            reset_idle_voice();
        // This covers the reference track as well, so tap_oscillators is called for audible chunks
        // only.
        if (scope != nullptr)
            tap_silence(*scope, scope_position, count);
    }
    // The reference track goes last: once a reader sees its new position,
    // every other track of the chunk is written.
    if (scope != nullptr && audible)
        tap_oscillators(*scope, scope_position, count);

    // Index of the chunk's final sample, 63 for a count of 64. The early return for an empty chunk
    // keeps it from becoming -1.
    const int last = std::min(count, buffers.get_block_size()) - 1;
    for (int index = 0; index < LFO_COUNT; ++index)
        last_lfo_values[static_cast<std::size_t>(index)].store(buffers.read(EngineBuffers::LFO_OUTPUTS, index)[last],
                                                               std::memory_order_relaxed);
}

void VelkoraSynthesiserVoice::tap_filters_and_eq(ScopeBuffers& scope, int position, int count) const
{
    count = std::min(count, buffers.get_block_size());
    for (int index = 0; index < FILTER_COUNT; ++index)
    {
        // The left channel, as for the main output.
        scope.tap(ScopeBuffers::filter_output(index))
            .write(position, buffers.read(EngineBuffers::FILTER_STAGE_OUTPUTS, index), count);
        // Each stage rewrites its LFO's buffer with its modulation mix.
        scope.tap(ScopeBuffers::filter_mod_mix(index))
            .write(position, buffers.read(EngineBuffers::LFO_OUTPUTS, index), count);
    }
    // The EQ's track is taken from the filter mix buffer, so it is right only after eq->process
    // has run.
    scope.tap(ScopeBuffers::EQ_OUT).write(position, buffers.read(EngineBuffers::FILTER_MIX, 0), count);
}

void VelkoraSynthesiserVoice::tap_output(ScopeBuffers& scope, int position, const juce::AudioBuffer<float>& buffer,
                                         int start, int count) const
{
    // The output buffer is indexed from start, so what is left of it also limits the copy: 512
    // samples with start at 500 leave 12. The envelope buffer is read from its own beginning.
    count = std::min({count, buffers.get_block_size(), buffer.getNumSamples() - start});
    scope.tap(ScopeBuffers::MAIN_OUT).write(position, buffer.getReadPointer(0, start), count);
    scope.tap(ScopeBuffers::AMP_ENV).write(position, buffers.read(EngineBuffers::AMP_ENVELOPE, 0), count);
}

void VelkoraSynthesiserVoice::tap_oscillators(ScopeBuffers& scope, int position, int count) const
{
    count = std::min(count, buffers.get_block_size());
    for (int index = 1; index < OSCILLATOR_COUNT; ++index)
        scope.tap(ScopeBuffers::second_oscillator(index))
            .write(position, buffers.read(EngineBuffers::OSCILLATOR_OUTPUTS, index), count);
    scope.master().write(position, buffers.read(EngineBuffers::OSCILLATOR_OUTPUTS, MasterOSC::INDEX),
                         buffers.read(EngineBuffers::MASTER_SYNC, 0), count);
}

void VelkoraSynthesiserVoice::tap_silence(ScopeBuffers& scope, int position, int count)
{
    // Relies on the Tap values running from 0 to TAP_COUNT - 1 without gaps. Writing silence keeps
    // these tracks moving in step with the reference track.
    for (int which = 0; which < ScopeBuffers::TAP_COUNT; ++which)
        scope.tap(static_cast<ScopeBuffers::Tap>(which)).write_silence(position, count);
    scope.master().write_silence(position, count);
}

// Oscillator, LFO and filter of the same index belong together: the samples are needed if the
// oscillator or the filter uses them, or if the oscilloscope shows them.
bool VelkoraSynthesiserVoice::reads_lfo_samples(int index, bool scope_open) const
{
    const OSCData& osc_data = synth_data.get_osc(index);
    return scope_open || osc_data.is_lfo_mod.get_value_as_bool()
           || filters[static_cast<std::size_t>(index)]->is_modulated();
}

// One pass over the modulators that keeps producers ahead of readers: a morph modulator runs
// before its morph group is smoothed, and the LFOs before the oscillators.
void VelkoraSynthesiserVoice::run_modulation_jobs(bool audible, bool scope_open, bool stop_glide, float glide_ms,
                                                  int start, int count)
{
    // Only the master morphs; its copies hold the sides.
    const bool smooths_morphs = synth_data.is_master();
    for (int index = 0; index < MFO_COUNT; ++index)
    {
        LFOData& mfo_data = synth_data.get_mfo(index);
        mfo_data.wave_smoothed.smooth_value(glide_ms, count);
        mfo_data.phase_smoothed.smooth_value(glide_ms, count);
        float* mfo_output = buffers.write(EngineBuffers::MFO_OUTPUTS, index);
        LFO& mfo = *mfos[static_cast<std::size_t>(index)];
        // Only a modulating oscillator's samples are read; the others just glow.
        const bool modulating = synth_data.is_morph_modulated[index].get_value_as_bool();
        if (modulating)
            mfo.process(mfo_output, start, count);
        else
            mfo.process_last(start, count);
        // The editor's morph switch glows with the modulator's last value.
        if (count > 0)
            synth_data.morph_state[index].get_runtime_info().last_modulation_output.store(mfo.get_last_value());
        // The samples are passed together with the modulating flag, since the buffer is freshly
        // filled only when that flag is set.
        if (smooths_morphs)
            synth_data.get_morph_group(index).smooth_members(stop_glide, modulating, mfo_output, count, glide_ms);

        // Inaudible chunks stop here, with the modulator and morph smoothing done but LFOs,
        // oscillators and filter envelopes left out.
        if (!audible || index >= LFO_COUNT)
            continue;
        // An LFO whose samples nobody reads computes its last one only: its
        // phase follows the clock, so nothing else depends on the rest.
        const auto i = static_cast<std::size_t>(index);
        // Kept in a member because the filter chain needs the same answers later in the chunk.
        lfo_samples[i] = reads_lfo_samples(index, scope_open);
        float* lfo_output = buffers.write(EngineBuffers::LFO_OUTPUTS, index);
        if (lfo_samples[i])
            lfos[i]->process(lfo_output, start, count);
        else
            lfos[i]->process_last(lfo_output, start, count);
        // The oscillators read only their own LFO's samples and the oscillator
        // morph group, so they can wait for the last LFO and run side by side.
        static_assert(LFO_COUNT == OscillatorBank::OSCILLATOR_COUNT);
        // The oscillators run inside this loop, so MFO_COUNT must be at least LFO_COUNT for them
        // to be reached.
        if (index == LFO_COUNT - 1)
            OscillatorBank::process(*master_osc, *second_oscs[0], *second_oscs[1], count, lfo_samples);
        filters[static_cast<std::size_t>(index)]->get_env().process(
            buffers.write(EngineBuffers::FILTER_ENVELOPE_OUTPUTS, index), count);
    }
}

void VelkoraSynthesiserVoice::fill_velocity(int count)
{
    float* out = buffers.write(EngineBuffers::VELOCITY, 0);
    const ARPData& arp_data = synth_data.get_arp();
    // Null when there is no curve for the step; the plain velocity then fills the whole chunk.
    const SmoothedParameter* step_velocity = arp_data.velocity.get_smoothed(arp_velocity_step);
    if (is_running() && step_velocity != nullptr)
    {
        const float* level = step_velocity->get_values();
        // The curve scales the key's velocity sample by sample: 0.8 with a level of 0.5 gives 0.4.
        for (int i = 0; i < count; ++i)
            out[i] = velocity * level[i];
        return;
    }
    std::fill_n(out, count, velocity);
}

// Puts phases, modulator values and filter envelopes back to their starting state, so the next
// note does not depend on where the last one ended.
void VelkoraSynthesiserVoice::reset_idle_voice()
{
    master_osc->reset_phase();
    for (auto& osc : second_oscs)
        osc->reset_phase();
    for (auto& lfo : lfos)
        lfo->set_last_value(0.0f);
    for (auto& mfo : mfos)
        mfo->set_last_value(0.0f);
    reset_filter_envelopes_idle();
    idle_reset_done = true;
}
}  // namespace velkora
