#pragma once

// Points HOME and XDG_CONFIG_HOME (and so every application-data folder) at a
// fresh temporary folder for the lifetime of the object, so tests never touch
// the real ones.

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace velkora::test
{
class TemporaryHome
{
public:
    TemporaryHome()
        : home(juce::File::createTempFile("velkora-home"))
        , previous_home(read("HOME"))
        , previous_config(read("XDG_CONFIG_HOME"))
    {
        home.createDirectory();
        ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv("XDG_CONFIG_HOME", home.getChildFile(".config").getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        restore("HOME", previous_home);
        restore("XDG_CONFIG_HOME", previous_config);
        home.deleteRecursively();
    }

    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const juce::File& folder() const { return home; }

private:
    struct Saved
    {
        bool present;
        juce::String value;
    };

    static Saved read(const char* name)
    {
        const char* value = std::getenv(name);
        return {value != nullptr, value != nullptr ? value : ""};
    }

    static void restore(const char* name, const Saved& saved)
    {
        if (saved.present)
            ::setenv(name, saved.value.toRawUTF8(), 1);
        else
            ::unsetenv(name);
    }

    juce::File home;
    Saved previous_home;
    Saved previous_config;
};
}  // namespace velkora::test
