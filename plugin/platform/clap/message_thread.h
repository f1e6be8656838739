#pragma once

namespace velkora::clap_wrapper
{
// The one JUCE message thread of the process: a thread of ours that owns the
// MessageManager and runs its dispatch loop, so timers and async updates work in
// any host. It starts with the first instance and stops, shutting JUCE down,
// once the entry is deinitialised and no instance is left.
namespace message_thread
{
void retain_entry();
void release_entry();

// Blocks until the loop runs; the host's main thread may then take a
// juce::MessageManagerLock.
void retain_instance();
void release_instance();
}  // namespace message_thread
}  // namespace velkora::clap_wrapper
