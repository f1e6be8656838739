// Turns the render harness's output into a 16-bit stereo WAV file:
//   render_harness PLUGIN RATE < script | raw_to_wav RATE FRAMES_PER_BLOCK OUT.wav
// Every block of the script must have FRAMES_PER_BLOCK frames, because the
// stream carries no block sizes of its own.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Planes read per block and samples written per frame; the header fields are derived from it as
// well.
constexpr int CHANNELS = 2;
constexpr int BYTES_PER_SAMPLE = 2;
constexpr std::uint16_t PCM_FORMAT = 1;
constexpr std::uint32_t FMT_CHUNK_SIZE = 16;
// The RIFF size field counts what follows it up to the samples: 4 bytes for WAVE, 8 + 16 for the
// fmt chunk and 8 for the data chunk's tag and size, 36 in all.
constexpr std::uint32_t HEADER_BYTES_BEFORE_DATA = 36;
constexpr const char* READY_LINE = "READY\n";

int fail(const std::string& message)
{
    std::fprintf(stderr, "raw_to_wav: %s\n", message.c_str());
    return 1;
}

// Accepts a plain decimal number from 1 to largest. errno is cleared first because strtoul sets it
// on overflow but does not reset it. An empty text leaves end at text, "480x" leaves it on the x,
// and a minus sign is refused because strtoul would wrap the negative number to a large positive
// one. The value is written even when the result is false.
bool parse_positive(const char* text, unsigned long largest, unsigned long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtoul(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && text[0] != '-' && value >= 1 && value <= largest;
}

// WAV is little-endian whatever the machine is.
void put_u16(std::vector<unsigned char>& out, std::uint16_t value)
{
    out.push_back(static_cast<unsigned char>(value & 0xffu));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

// Low byte first: 36 becomes the bytes 36, 0, 0, 0.
void put_u32(std::vector<unsigned char>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>((value >> shift) & 0xffu));
}

// Copies exactly four characters without the terminator, so a shorter tag needs padding, as "fmt "
// has.
void put_tag(std::vector<unsigned char>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

// Scaling by 32767 on both sides keeps the range symmetric: 1.0 gives 32767, -1.0 gives -32767,
// and 0.5 gives 16383.5, which lround takes to 16384.
std::int16_t to_pcm16(float sample)
{
    // NaN counts as silence rather than as a full-scale click.
    const float bounded = std::isnan(sample) ? 0.0f : std::clamp(sample, -1.0f, 1.0f);
    return static_cast<std::int16_t>(std::lround(bounded * 32767.0f));
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return fail("usage: raw_to_wav SAMPLE_RATE FRAMES_PER_BLOCK OUTPUT.wav < harness_output");
    unsigned long rate = 0;
    unsigned long block_frames = 0;
    // The upper limit also keeps the byte rate in the header small: 1000000 * 4 is far below the
    // 32-bit maximum.
    if (!parse_positive(argv[1], 1000000, rate))
        return fail(std::string("bad sample rate: ") + argv[1]);
    if (!parse_positive(argv[2], 1u << 20, block_frames))
        return fail(std::string("bad frames per block: ") + argv[2]);
    const char* output_path = argv[3];

    // Six characters of the ready line and a spare zero. The line must be consumed here, or its
    // bytes would be taken for the first samples.
    char ready[7] = {};
    const std::size_t ready_size = std::strlen(READY_LINE);
    if (std::fread(ready, 1, ready_size, stdin) != ready_size || std::memcmp(ready, READY_LINE, ready_size) != 0)
        return fail("input does not start with READY: did the harness fail?");

    // Interleaved output; the harness writes each block as two planes.
    std::vector<unsigned char> data;
    // One whole block: block_frames floats of the left channel, then as many of the right.
    std::vector<float> planes(block_frames * CHANNELS);
    const std::size_t block_floats = planes.size();
    float peak = 0.0f;
    std::size_t clipped = 0;
    std::size_t blocks = 0;
    for (;;)
    {
        // fread counts whole floats and comes back short only at the end of the input or on an
        // error, so a pipe that delivers a block in pieces does no harm. Zero can mean either
        // case, which is why ferror is asked after the loop.
        const std::size_t got = std::fread(planes.data(), sizeof(float), block_floats, stdin);
        if (got == 0)
            break;
        if (got != block_floats)
            return fail("the stream ends inside a block: are all blocks " + std::to_string(block_frames)
                        + " frames long?");
        for (std::size_t frame = 0; frame < block_frames; ++frame)
            for (int channel = 0; channel < CHANNELS; ++channel)
            {
                // With 512 frames per block, frame 3 of channel 1 is at 512 + 3 = 515.
                const float sample = planes[static_cast<std::size_t>(channel) * block_frames + frame];
                // Measured before clamping, so that peak and clipped report how far the input went
                // beyond full scale.
                const float magnitude = std::isnan(sample) ? 0.0f : std::fabs(sample);
                peak = std::max(peak, magnitude);
                clipped += magnitude > 1.0f ? 1 : 0;
                // The cast to unsigned keeps the two's complement bits: -1 is stored as FF FF.
                put_u16(data, static_cast<std::uint16_t>(to_pcm16(sample)));
            }
        ++blocks;
    }
    if (std::ferror(stdin))
        return fail("could not read the input");
    // The header size is subtracted from the limit rather than added to the data size, so the
    // comparison cannot overflow.
    if (data.size() > std::numeric_limits<std::uint32_t>::max() - HEADER_BYTES_BEFORE_DATA)
        return fail("too long for a WAV file");

    // Both size fields depend on the amount of data, so the header is built after the last block.
    const auto data_bytes = static_cast<std::uint32_t>(data.size());
    std::vector<unsigned char> header;
    put_tag(header, "RIFF");
    put_u32(header, HEADER_BYTES_BEFORE_DATA + data_bytes);
    put_tag(header, "WAVE");
    put_tag(header, "fmt ");
    put_u32(header, FMT_CHUNK_SIZE);
    put_u16(header, PCM_FORMAT);
    put_u16(header, CHANNELS);
    put_u32(header, static_cast<std::uint32_t>(rate));
    // Bytes per second: 48000 Hz * 2 channels * 2 bytes is 192000.
    put_u32(header, static_cast<std::uint32_t>(rate * CHANNELS * BYTES_PER_SAMPLE));
    put_u16(header, CHANNELS * BYTES_PER_SAMPLE);
    put_u16(header, 8 * BYTES_PER_SAMPLE);
    put_tag(header, "data");
    put_u32(header, data_bytes);

    std::FILE* file = std::fopen(output_path, "wb");
    if (file == nullptr)
        return fail(std::string("cannot write ") + output_path);
    // With no blocks, the second call writes nothing and returns 0, which equals the size, so the
    // result is a WAV file of length zero.
    const bool written = std::fwrite(header.data(), 1, header.size(), file) == header.size()
                         && std::fwrite(data.data(), 1, data.size(), file) == data.size();
    // fclose stands first so that the file is closed even after a failed write. It also flushes
    // buffered bytes, so its own failure counts as a failed write.
    if (std::fclose(file) != 0 || !written)
        return fail(std::string("cannot write ") + output_path);

    const double seconds = static_cast<double>(blocks * block_frames) / static_cast<double>(rate);
    std::printf("wrote %s: %.2f s, stereo, %lu Hz, 16-bit PCM\n", output_path, seconds, rate);
    // The logarithm of zero is not finite, so silence is reported apart. A peak of 0.5 prints as
    // -6.0 dBFS.
    if (peak > 0.0f)
        std::printf("peak level: %.1f dBFS (%.4f)\n", 20.0 * std::log10(static_cast<double>(peak)),
                    static_cast<double>(peak));
    else
        std::printf("peak level: silence\n");
    if (clipped > 0)
        std::printf("warning: %zu samples beyond full scale were clipped\n", clipped);
    return 0;
}
