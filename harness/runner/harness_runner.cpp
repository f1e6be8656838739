/*
 * Starts a program with pipes on its standard input and output, feeds it the input text, passes
 * its output to a callback, and collects its exit code and CPU time. A single poll loop serves
 * both directions, because writing all the input before reading could leave parent and child each
 * blocked on a full pipe. A pipe end is set to -1 once closed, and the loop runs until both are,
 * the time limit passes or poll fails. The child is reaped after that.
 */
#include "harness_runner.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace harness
{
namespace
{
constexpr std::size_t READ_SIZE = 1 << 16;

void set_nonblocking(int descriptor)
{
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
}

std::vector<char*> pointers_to(std::vector<std::string>& texts)
{
    // The pointers borrow the strings' storage, so the vector passed in must stay alive and
    // unchanged while they are used. The final null is how execve finds the end of the list.
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

double seconds_of(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}
}  // namespace

ChildResult run_child(const ChildRun& run)
{
    std::signal(SIGPIPE, SIG_IGN);
    ChildResult result;
    int to_child[2];
    int from_child[2];
    if (::pipe(to_child) != 0)
        return result;
    if (::pipe(from_child) != 0)
    {
        ::close(to_child[0]);
        ::close(to_child[1]);
        return result;
    }

    // Everything the child needs is built before the fork: it may only exec.
    std::vector<std::string> argument_texts{run.program};
    argument_texts.insert(argument_texts.end(), run.arguments.begin(), run.arguments.end());
    std::vector<std::string> environment_texts;
    for (char** variable = environ; *variable != nullptr; ++variable)
        environment_texts.emplace_back(*variable);
    environment_texts.insert(environment_texts.end(), run.environment.begin(), run.environment.end());
    const std::vector<char*> arguments = pointers_to(argument_texts);
    const std::vector<char*> environment = pointers_to(environment_texts);

    const pid_t child = ::fork();
    if (child == 0)
    {
        ::dup2(to_child[0], STDIN_FILENO);
        ::dup2(from_child[1], STDOUT_FILENO);
        // The copies on standard input and output stay open. A child that kept the write end of
        // its own input pipe would never see that input end.
        for (int descriptor : {to_child[0], to_child[1], from_child[0], from_child[1]})
            ::close(descriptor);
        ::execve(arguments[0], arguments.data(), environment.data());
        ::_exit(127);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    int input_end = to_child[1];
    int output_end = from_child[0];
    if (child < 0)
    {
        ::close(input_end);
        ::close(output_end);
        return result;
    }
    // Called before the deadline is set, so time spent here does not count against the limit.
    if (run.on_start)
        run.on_start(child);
    set_nonblocking(input_end);
    set_nonblocking(output_end);
    // With nothing to send, closing at once lets the child see the end of its input.
    if (run.input.empty())
    {
        ::close(input_end);
        input_end = -1;
    }

    const bool limited = run.time_limit.count() > 0;
    const auto deadline = std::chrono::steady_clock::now() + run.time_limit;
    std::size_t written = 0;
    std::vector<char> buffer(READ_SIZE);
    while (output_end >= 0 || input_end >= 0)
    {
        int wait_ms = -1;
        if (limited)
        {
            const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // The cast truncates, so 0.4 ms left counts as 0 and ends the run; poll is therefore
            // given at least 1 ms.
            if (remaining.count() <= 0)
            {
                result.timed_out = true;
                ::kill(child, SIGKILL);
                break;
            }
            wait_ms = static_cast<int>(remaining.count());
        }
        pollfd watched[2];
        nfds_t count = 0;
        if (output_end >= 0)
            watched[count++] = {output_end, POLLIN, 0};
        if (input_end >= 0)
            watched[count++] = {input_end, POLLOUT, 0};
        if (::poll(watched, count, wait_ms) < 0)
        {
            // A signal merely interrupted the wait; going round again recomputes the time left.
            if (errno == EINTR)
                continue;
            break;
        }
        for (nfds_t index = 0; index < count; ++index)
        {
            const pollfd& entry = watched[index];
            // revents also reports hang-ups and errors, so a closed far end reaches the read or
            // write below, which then closes ours.
            if (entry.revents == 0)
                continue;
            if (entry.fd == output_end)
            {
                const ssize_t got = ::read(output_end, buffer.data(), buffer.size());
                if (got < 0 && (errno == EAGAIN || errno == EINTR))
                    continue;
                // A read of 0 means the output has ended. Without on_output the bytes are
                // discarded, but reading goes on so the child does not stall on a full pipe.
                const bool wanted = got > 0 && (!run.on_output
                                                || run.on_output({buffer.data(), static_cast<std::size_t>(got)}));
                if (!wanted)
                {
                    ::close(output_end);
                    output_end = -1;
                }
            }
            else if (entry.fd == input_end)
            {
                const ssize_t sent = ::write(input_end, run.input.data() + written, run.input.size() - written);
                if (sent > 0)
                    written += static_cast<std::size_t>(sent);
                // A write may take only part of the input, and written marks where the next one
                // resumes. A failure such as EPIPE gives up on the input, but the output is still
                // read.
                if ((sent < 0 && errno != EAGAIN && errno != EINTR) || written == run.input.size())
                {
                    ::close(input_end);
                    input_end = -1;
                }
            }
        }
    }
    // Either end can still be open after a timeout or a poll failure. Closing them before the wait
    // lets a child that is still reading see the end of its input.
    if (input_end >= 0)
        ::close(input_end);
    if (output_end >= 0)
        ::close(output_end);

    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    result.cpu_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
    if (!result.timed_out && WIFEXITED(status))
        result.exit_code = WEXITSTATUS(status);
    return result;
}
}  // namespace harness
