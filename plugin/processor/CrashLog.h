#pragma once

namespace velkora
{
// Appends a time stamp and a stack backtrace to "crash_log.txt" in the data
// folder when the process dies of a fatal signal, then hands the signal on to
// whoever handled it before (the host's own crash reporter, a sanitizer), so
// installing it never changes how the process ends. Every processor installs
// it and releases it again: the first installs the handlers, the last release
// puts the previous ones back, so that no handler is left pointing into a
// plug-in the host has unloaded.
void install_crash_log();
void release_crash_log();
}  // namespace velkora
