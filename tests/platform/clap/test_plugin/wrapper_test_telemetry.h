#pragma once

// What the wrapper test plug-in writes into its output, shared with the tests.
// Channel 0 carries, per sample, the held note's velocity (0..1, 0 when none);
// channel 1 carries these slots at the start of every block (as many as fit).
namespace wrapper_test
{
inline constexpr int parameter_count = 5;
inline constexpr int reported_controller = 20;  // CC: parameter 3 follows it and reports the change
inline constexpr int timer_controller = 21;     // CC: the timer resets parameter 4 on the message thread
inline constexpr int echo_transpose = 12;       // MIDI output: every note, this many keys higher
inline constexpr int logged_set_calls = 8;

enum Slot : int
{
    parameter_values = 0,  // parameter_count slots
    has_position = parameter_values + parameter_count,
    bpm,
    ppq,
    last_bar_ppq,
    bar_count,
    playing,
    recording,
    looping,
    loop_start,
    loop_end,
    time_signature_numerator,
    time_signature_denominator,
    time_in_samples,
    time_in_seconds,
    last_key,
    midi_in_count,
    sample_rate,
    block_size,
    prepare_count,
    release_count,
    reset_count,
    set_call_count,  // setParameter calls since the previous block
    set_calls,       // logged_set_calls pairs (index, value), oldest first
    slot_count = set_calls + 2 * logged_set_calls,
};
}  // namespace wrapper_test
