/*
 * Keeps a counted set of fatal signal handlers that append a stamp and a backtrace to a log file.
 * The first install_crash_log() prepares the path and the unwinder and saves the previous actions;
 * the last release_crash_log() puts those back. On a signal the handler writes the log, restores
 * the saved action and raises the signal again. The path and the saved actions are plain globals,
 * because the handler takes no lock.
 */
#include "CrashLog.h"

#include "files/DataFolder.h"

#include <juce_core/juce_core.h>

#include <array>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace velkora
{
namespace
{
constexpr const char* CRASH_LOG_NAME = "crash_log.txt";
constexpr std::array FATAL_SIGNALS{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// Also bounds the text that write_backtrace() puts into its pipe before reading starts: what does
// not fit the pipe's buffer would block there.
constexpr int MAX_FRAMES = 64;
constexpr std::size_t PATH_CAPACITY = 4096;
constexpr std::size_t LINE_CAPACITY = 512;

// Everything the handler needs is prepared beforehand: it may not allocate.
char log_path[PATH_CAPACITY] = {};
// Slot i belongs to FATAL_SIGNALS[i].
struct sigaction previous_actions[FATAL_SIGNALS.size()];

// Writes text with every line feed as carriage return and line feed.
void write_crlf(int file, const char* text, std::size_t length)
{
    for (std::size_t index = 0; index < length; ++index)
    {
        if (text[index] == '\n')
            (void) ::write(file, "\r\n", 2);
        else
            (void) ::write(file, text + index, 1);
    }
}

// Writes the decimal digits without a terminator and returns their count. They come out lowest
// first and are then reversed: 305 is collected as 5, 0, 3. The do loop makes 0 give one digit.
std::size_t format_unsigned(char* out, unsigned long long value)
{
    char digits[24];
    std::size_t count = 0;
    do
    {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (std::size_t index = 0; index < count; ++index)
        out[index] = digits[count - 1 - index];
    return count;
}

void write_backtrace(int file)
{
    void* frames[MAX_FRAMES];
    const int frame_count = ::backtrace(frames, MAX_FRAMES);
    // backtrace_symbols_fd writes bare line feeds; render into a pipe first
    // so that they can be turned into CR LF like the rest of the log.
    int channel[2];
    // Without a pipe the entry keeps just its stamp. The write end has to be closed before the
    // read loop, or read() would never report the end.
    if (::pipe(channel) != 0)
        return;
    ::backtrace_symbols_fd(frames, frame_count, channel[1]);
    ::close(channel[1]);
    char line[LINE_CAPACITY];
    ssize_t got = 0;
    while ((got = ::read(channel[0], line, sizeof(line))) > 0)
        write_crlf(file, line, static_cast<std::size_t>(got));
    ::close(channel[0]);
}

void on_fatal_signal(int signal_number)
{
    const int file = ::open(log_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (file >= 0)
    {
        char stamp[32];
        // A running millisecond counter, not a calendar time.
        const std::size_t length = format_unsigned(stamp, juce::Time::getMillisecondCounter());
        write_crlf(file, "\n\n\n", 3);
        write_crlf(file, stamp, length);
        write_crlf(file, "\n", 1);
        write_backtrace(file);
        ::close(file);
    }

    // Runs even when the log could not be opened. The saved action must be back before raise(), or
    // the signal would land in this handler again.
    for (std::size_t index = 0; index < FATAL_SIGNALS.size(); ++index)
        if (FATAL_SIGNALS[index] == signal_number)
            ::sigaction(signal_number, &previous_actions[index], nullptr);
    ::raise(signal_number);
}

std::mutex installation_lock;
int installation_count = 0;
}  // namespace

void install_crash_log()
{
    const std::lock_guard<std::mutex> hold(installation_lock);
    if (installation_count++ == 0)
    {
        // The folder is made now because the handler's open() can create the file but not its
        // folder.
        const juce::File folder = data_folder();
        folder.createDirectory();
        const juce::String path = folder.getChildFile(CRASH_LOG_NAME).getFullPathName();
        // The last byte is never written and stays zero, so the path is terminated at any length.
        std::strncpy(log_path, path.toRawUTF8(), PATH_CAPACITY - 1);
        // Loads the unwinder now: the first backtrace call may allocate.
        void* warm_up[1];
        ::backtrace(warm_up, 1);

        struct sigaction action;
        std::memset(&action, 0, sizeof(action));
        action.sa_handler = &on_fatal_signal;
        sigemptyset(&action.sa_mask);
        // Leaves the signal unblocked while its handler runs, so that raise() there takes effect
        // at once and not after the handler returns.
        action.sa_flags = SA_NODEFER;
        for (std::size_t index = 0; index < FATAL_SIGNALS.size(); ++index)
            ::sigaction(FATAL_SIGNALS[index], &action, &previous_actions[index]);
    }
}

void release_crash_log()
{
    const std::lock_guard<std::mutex> hold(installation_lock);
    // A release without an install is ignored, and the count never goes below zero.
    if (installation_count == 0 || --installation_count > 0)
        return;
    for (std::size_t index = 0; index < FATAL_SIGNALS.size(); ++index)
    {
        // A handler installed after ours stays: only our own is taken back.
        struct sigaction current;
        if (::sigaction(FATAL_SIGNALS[index], nullptr, &current) == 0 && current.sa_handler == &on_fatal_signal)
            ::sigaction(FATAL_SIGNALS[index], &previous_actions[index], nullptr);
    }
}
}  // namespace velkora
