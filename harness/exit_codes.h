#pragma once

namespace harness
{
// The harness reports every outcome through its exit status and nothing else.
enum class ExitCode : int
{
    normal = 0,
    bad_arguments = 2,
    load_failed = 3,
    no_plugins = 4,
    create_failed = 5,
    no_params = 6,
    bad_audio_ports = 7,
    bad_note_ports = 8,
    activation_failed = 9,
    bad_block_header = 10,
    bad_event = 11,
    process_error = 12,
    state_failed = 13,
};

// Failures leave at once, without tearing the plug-in down: a plug-in that just
// failed is not trusted to survive its own shutdown.
[[noreturn]] void leave(ExitCode code);
}  // namespace harness
