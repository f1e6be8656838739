#include "CrashLog.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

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
}  // namespace
}  // namespace velkora
