#include "CrashLog.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace velkora
{
namespace
{
// The crash happens in a child so the test runner survives it; the child
// ends as it would have without the log, killed by the same signal.
TEST(CrashLog, AFatalSignalAppendsAStampedBacktraceWithCrLfLines)
{
    test::TemporaryHome home;
    const juce::File log = home.folder().getChildFile(".config/Quillfen/Velkora/crash_log.txt");
    log.getParentDirectory().createDirectory();
    log.replaceWithText("earlier\r\n");

    const pid_t child = ::fork();
    if (child == 0)
    {
        install_crash_log();
        std::abort();
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);

    const juce::String text = log.loadFileAsString();
    ASSERT_TRUE(text.startsWith("earlier\r\n\r\n\r\n\r\n")) << text;
    const juce::String stamp = text.fromFirstOccurrenceOf("earlier\r\n\r\n\r\n\r\n", false, false)
                                   .upToFirstOccurrenceOf("\r\n", false, false);
    EXPECT_TRUE(stamp.containsOnly("0123456789") && stamp.isNotEmpty()) << stamp;
    EXPECT_GT(text.fromFirstOccurrenceOf(stamp, false, false).length(), 20);
    EXPECT_FALSE(text.replace("\r\n", "").contains("\n")) << "every line ends in CR LF";
}

// Once the last user lets go, the handlers that were there before are back: a
// host that unloads the plug-in must not keep a handler pointing into it.
TEST(CrashLog, TheLastReleaseRestoresThePreviousHandlers)
{
    test::TemporaryHome home;
    const pid_t child = ::fork();
    if (child == 0)
    {
        const auto handler_of = [](int signal_number)
        {
            struct sigaction current;
            ::sigaction(signal_number, nullptr, &current);
            return current.sa_handler;
        };
        // A sanitizer may have its own handlers there already.
        const auto segv_before = handler_of(SIGSEGV);
        const auto abrt_before = handler_of(SIGABRT);
        install_crash_log();
        install_crash_log();
        release_crash_log();
        const bool still_installed = handler_of(SIGSEGV) != segv_before && handler_of(SIGABRT) != abrt_before;
        release_crash_log();
        const bool restored = handler_of(SIGSEGV) == segv_before && handler_of(SIGABRT) == abrt_before;
        std::_Exit(still_installed && restored ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
}  // namespace
}  // namespace velkora
