#pragma once

// Bounded random damage to a valid file's text, for the readers' fuzz tests:
// byte flips, truncations, inserted junk and cut-out runs.

#include <juce_core/juce_core.h>

#include <cstring>
#include <random>
#include <string>

namespace velkora::test
{
inline std::string damaged(std::string text, std::mt19937& random)
{
    const int edits = 1 + static_cast<int>(random() % 8);
    for (int edit = 0; edit < edits && !text.empty(); ++edit)
    {
        const std::size_t at = random() % text.size();
        switch (random() % 4)
        {
        case 0: text[at] = static_cast<char>(random() % 256); break;
        case 1: text.resize(at); break;
        case 2: text.insert(at, random() % 2 == 0 ? "=\"-1e39\"" : "<x"); break;
        default: text.erase(at, 1 + random() % 20); break;
        }
    }
    // An empty write would delete the file instead of damaging it.
    return text.empty() ? std::string("<") : text;
}

inline bool write_bytes(const juce::File& file, const std::string& text)
{
    return file.replaceWithData(text.data(), text.size());
}

// Whether the file holds exactly these bytes.
inline bool holds_exactly(const juce::File& file, const std::string& text)
{
    juce::MemoryBlock bytes;
    return file.loadFileAsData(bytes) && bytes.getSize() == text.size()
           && std::memcmp(bytes.getData(), text.data(), text.size()) == 0;
}
}  // namespace velkora::test
