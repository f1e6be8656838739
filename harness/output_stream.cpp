#include "output_stream.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace harness
{
namespace
{
constexpr const char* NULL_DEVICE = "/dev/null";
// Holds one whole stereo block, so a block goes out in a single flush.
constexpr std::size_t STREAM_BUFFER_BYTES = 2 * 8192 * sizeof(float);
}  // namespace

bool OutputStream::open()
{
    // A reader that closes its end must end the harness in order, not kill it.
    std::signal(SIGPIPE, SIG_IGN);

    const int descriptor = ::dup(STDOUT_FILENO);
    if (descriptor < 0)
        return false;
    stream = ::fdopen(descriptor, "wb");
    if (stream == nullptr)
    {
        ::close(descriptor);
        return false;
    }
    std::setvbuf(stream, nullptr, _IOFBF, STREAM_BUFFER_BYTES);
    return std::freopen(NULL_DEVICE, "w", stdout) != nullptr;
}

bool OutputStream::write(const void* data, std::size_t bytes)
{
    return std::fwrite(data, 1, bytes, stream) == bytes;
}

bool OutputStream::write_text(const char* text)
{
    return write(text, std::strlen(text));
}

bool OutputStream::flush()
{
    return std::fflush(stream) == 0;
}

void OutputStream::close()
{
    if (stream != nullptr)
        std::fclose(stream);
    stream = nullptr;
}
}  // namespace harness
