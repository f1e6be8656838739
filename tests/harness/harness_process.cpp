#include "harness_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace harness_test
{
namespace
{
struct IgnoreSigpipe
{
    IgnoreSigpipe() { std::signal(SIGPIPE, SIG_IGN); }
} ignore_sigpipe;

void set_nonblocking(int descriptor)
{
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
}
}  // namespace

std::string harness_path() { return RENDER_HARNESS_PATH; }
std::string test_plugin_path() { return HARNESS_TEST_PLUGIN_PATH; }
std::string no_entry_plugin_path() { return HARNESS_NO_ENTRY_PLUGIN_PATH; }

HarnessResult run_harness(const HarnessCall& call)
{
    int to_child[2];
    int from_child[2];
    if (::pipe(to_child) != 0 || ::pipe(from_child) != 0)
        return {};

    std::vector<std::string> argument_texts{harness_path()};
    argument_texts.insert(argument_texts.end(), call.arguments.begin(), call.arguments.end());
    std::vector<char*> arguments;
    for (auto& text : argument_texts)
        arguments.push_back(text.data());
    arguments.push_back(nullptr);

    std::vector<std::string> environment_texts;
    for (char** variable = environ; *variable != nullptr; ++variable)
        environment_texts.emplace_back(*variable);
    environment_texts.insert(environment_texts.end(), call.environment.begin(), call.environment.end());
    std::vector<char*> environment;
    for (auto& text : environment_texts)
        environment.push_back(text.data());
    environment.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0)
    {
        ::dup2(to_child[0], STDIN_FILENO);
        ::dup2(from_child[1], STDOUT_FILENO);
        ::close(to_child[0]);
        ::close(to_child[1]);
        ::close(from_child[0]);
        ::close(from_child[1]);
        ::execve(arguments[0], arguments.data(), environment.data());
        ::_exit(127);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);

    int input_end = to_child[1];
    int output_end = from_child[0];
    set_nonblocking(input_end);
    set_nonblocking(output_end);

    HarnessResult result;
    std::size_t written = 0;
    if (call.input.empty())
    {
        ::close(input_end);
        input_end = -1;
    }

    const auto deadline = std::chrono::steady_clock::now() + call.time_limit;
    while (output_end >= 0 || input_end >= 0)
    {
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (remaining.count() <= 0)
        {
            result.timed_out = true;
            ::kill(child, SIGKILL);
            break;
        }
        pollfd watched[2];
        nfds_t count = 0;
        if (output_end >= 0)
            watched[count++] = {output_end, POLLIN, 0};
        if (input_end >= 0)
            watched[count++] = {input_end, POLLOUT, 0};
        if (::poll(watched, count, static_cast<int>(remaining.count())) < 0 && errno != EINTR)
            break;

        for (nfds_t index = 0; index < count; ++index)
        {
            const pollfd& entry = watched[index];
            if (entry.revents == 0)
                continue;
            if (entry.fd == output_end)
            {
                char buffer[65536];
                const ssize_t got = ::read(output_end, buffer, sizeof(buffer));
                if (got > 0)
                    result.output.append(buffer, static_cast<std::size_t>(got));
                const bool enough = call.close_output_after != 0
                                    && result.output.size() >= call.close_output_after;
                if (got == 0 || (got < 0 && errno != EAGAIN) || enough)
                {
                    ::close(output_end);
                    output_end = -1;
                }
            }
            else if (entry.fd == input_end)
            {
                const ssize_t sent = ::write(input_end, call.input.data() + written, call.input.size() - written);
                if (sent > 0)
                    written += static_cast<std::size_t>(sent);
                if ((sent < 0 && errno != EAGAIN) || written == call.input.size())
                {
                    ::close(input_end);
                    input_end = -1;
                }
            }
        }
    }
    if (input_end >= 0)
        ::close(input_end);
    if (output_end >= 0)
        ::close(output_end);

    int status = 0;
    ::waitpid(child, &status, 0);
    if (!result.timed_out && WIFEXITED(status))
        result.exit_code = WEXITSTATUS(status);
    return result;
}

std::string make_temporary_folder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/velkora-test-XXXXXX";
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

std::string read_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

void write_file(const std::string& path, const std::string& contents)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << contents;
}
}  // namespace harness_test
