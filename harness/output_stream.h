#pragma once

#include <cstddef>
#include <cstdio>

namespace harness
{
// Our own handle on the real standard output. The C library's stdout is sent to
// the null device, so whatever a plug-in prints never mixes into the audio stream.
class OutputStream
{
public:
    // Answers false when the handle cannot be made.
    bool open();

    bool write(const void* data, std::size_t bytes);
    bool write_text(const char* text);
    bool flush();
    void close();

    std::FILE* file() const { return stream; }

private:
    std::FILE* stream = nullptr;
};
}  // namespace harness
