// Every test program points HOME, and with it the application-data folder, at
// a temporary folder before any test runs: whatever a test builds (a synth
// data scanning its banks, a processor loading its settings) never touches the
// real home folder. Tests that need a clean folder of their own still use TemporaryHome.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
class ProcessTestHome
{
public:
    ProcessTestHome()
    {
        char pattern[] = "/tmp/velkora-test-home-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            std::abort();
        path = pattern;
        ::setenv("HOME", path.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (path + "/.config").c_str(), 1);
    }

    ~ProcessTestHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }

    ProcessTestHome(const ProcessTestHome&) = delete;
    ProcessTestHome& operator=(const ProcessTestHome&) = delete;

private:
    std::string path;
};

const ProcessTestHome process_test_home;
}  // namespace
