// Every factory program, and the factory default, heard through the harness:
// each loads from a state chunk, sounds, stays finite and within ±1, and no
// two of them sound alike.

#include "PluginHarnessFixture.h"

#include "oscillators/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace harness_test
{
namespace
{
constexpr unsigned frames = 512;
constexpr double rate = 48000.0;
constexpr double tempo = 120.0;

// Times are in seconds from the start of the score; score() turns them into sample positions.
struct Note
{
    double start, end;
    int key, velocity;
};

// A held C3, then a four-note phrase: the same score for every program.
const std::vector<Note> score_notes{
    {0.0, 1.5, 48, 100}, {2.0, 2.4, 45, 100}, {2.5, 2.9, 52, 80}, {3.0, 3.4, 57, 110}, {3.5, 3.9, 60, 90}};
constexpr double score_seconds = 4.25;

// Renders the notes as harness input, block by block. Events get absolute sample positions first,
// then each block picks out those that fall inside it and rewrites them relative to its own start.
std::string score()
{
    struct Event
    {
        long long sample;
        int kind, key, velocity;
    };
    std::vector<Event> events;
    for (const Note& note : score_notes)
    {
        // Kind 1 starts a note and kind 0 ends it.
        events.push_back({std::llround(note.start * rate), 1, note.key, note.velocity});
        events.push_back({std::llround(note.end * rate), 0, note.key, 0});
    }
    std::string input;
    // The cast drops the unfinished last block: 204000 samples / 512 is 398.4, so 398 blocks are
    // sent. The last note ends at sample 187200, well before that.
    const auto blocks = static_cast<long long>(score_seconds * rate / frames);
    for (long long index = 0; index < blocks; ++index)
    {
        const long long first = index * frames;
        std::vector<std::string> records;
        // The range is half open, so an event on a block boundary lands in exactly one block. The
        // release at 1.5 s is sample 72000; block 140 starts at 71680, which gives offset 320.
        for (const Event& event : events)
            if (event.sample >= first && event.sample < first + frames)
                records.push_back(std::to_string(event.sample - first) + " " + std::to_string(event.kind) + " "
                                  + std::to_string(event.key) + " " + std::to_string(event.velocity));
        // The last argument is the block's start in beats: seconds times 120 / 60, so 1.5 s would
        // be beat 3.
        input += block(frames, records, tempo, static_cast<double>(first) / rate * tempo / 60.0);
    }
    return input;
}

// What the plug-in's state holds: magic "VC2!", the XML's length, the XML and a zero byte.
std::string state_chunk(const std::string& xml)
{
    std::string chunk;
    // Both words are written low byte first, which is why the magic constant reads backwards:
    // 0x56, 0x43, 0x32, 0x21 come out as "VC2!". The length does not count the closing zero byte.
    for (std::uint32_t word : {std::uint32_t{0x21324356}, static_cast<std::uint32_t>(xml.size())})
        for (int shift = 0; shift < 32; shift += 8)
            chunk.push_back(static_cast<char>((word >> shift) & 0xFF));
    return chunk + xml + '\0';
}

std::vector<std::filesystem::path> factory_programs()
{
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(VELKORA_FACTORY_DIR))
        if (entry.is_regular_file() && entry.path().extension() == ".svprog")
            found.push_back(entry.path());
    // Directory iteration has no specified order; sorting keeps runs and their failure messages
    // comparable.
    std::sort(found.begin(), found.end());
    return found;
}

// The folder name is kept so that programs with the same file name in different banks can be told
// apart in messages.
std::string label_of(const std::filesystem::path& path)
{
    return path.parent_path().filename().string() + "/" + path.stem().string();
}

// A sound's fingerprint, blind to its level: the share of each log-spaced band
// in the averaged spectrum and the loudness over time, both in dB.
struct Fingerprint
{
    std::string label;
    std::vector<double> bands;
    std::vector<double> envelope;
};

// At 48 kHz this makes bins about 11.7 Hz wide.
constexpr std::size_t fft_size = 4096;
constexpr int band_count = 36;
constexpr double lowest_hz = 30.0;
constexpr double highest_hz = 16000.0;
constexpr double band_floor_db = -70.0;
// 50 ms at 48 kHz.
constexpr std::size_t envelope_window = 2400;
constexpr double envelope_floor_db = -50.0;
// One sound with a single knob moved (a cutoff, the wave, the resonance) stays
// below 2 dB from itself; distinct programs are kept above this.
constexpr double least_distance_db = 2.5;

// The inner limit keeps the logarithm away from zero; the floor then stops near-silent bands or
// windows from dominating a distance with huge negative values.
double to_db(double power_ratio, double floor_db)
{
    return std::max(floor_db, 10.0 * std::log10(std::max(power_ratio, 1e-30)));
}

Fingerprint fingerprint_of(const std::string& label, const std::vector<float>& mono)
{
    Fingerprint print{label, std::vector<double>(band_count, 0.0), {}};
    const double bin_hz = rate / fft_size;
    const double band_ratio = std::log(highest_hz / lowest_hz) / band_count;
    double total = 0.0;
    // Windows overlap by half, and a tail shorter than one window is left out.
    for (std::size_t start = 0; start + fft_size <= mono.size(); start += fft_size / 2)
    {
        const std::vector<double> magnitudes = velkora::test::spectrum(mono, start, fft_size);
        // Bin 0 is skipped because 0 Hz has no finite logarithm to turn into a band number.
        for (std::size_t bin = 1; bin < magnitudes.size(); ++bin)
        {
            const double hz = static_cast<double>(bin) * bin_hz;
            // Each band spans a frequency ratio of about 1.19, roughly three semitones. Bin 38, at
            // 445 Hz, gives 15.47 and so goes to band 15.
            const auto band = static_cast<int>(std::floor(std::log(hz / lowest_hz) / band_ratio));
            if (band < 0 || band >= band_count)
                continue;
            const double power = magnitudes[bin] * magnitudes[bin];
            print.bands[static_cast<std::size_t>(band)] += power;
            total += power;
        }
    }
    // Dividing by the total cancels the level: doubling the amplitude multiplies both band and
    // total by four.
    for (double& band : print.bands)
        band = to_db(band / total, band_floor_db);

    double mean_square = 0.0;
    for (float sample : mono)
        mean_square += static_cast<double>(sample) * sample;
    mean_square /= static_cast<double>(mono.size());
    for (std::size_t start = 0; start + envelope_window <= mono.size(); start += envelope_window)
    {
        const double rms = velkora::test::rms(mono, start, envelope_window);
        // The window's power is taken relative to the whole sound's mean power, so 0 dB means
        // average loudness and overall gain drops out here too.
        print.envelope.push_back(to_db(rms * rms / mean_square, envelope_floor_db));
    }
    return print;
}

// Mean band difference plus mean envelope difference, in dB.
double distance(const Fingerprint& a, const Fingerprint& b)
{
    double spectral = 0.0;
    for (std::size_t band = 0; band < a.bands.size(); ++band)
        spectral += std::abs(a.bands[band] - b.bands[band]);
    double temporal = 0.0;
    // Only windows present in both envelopes are compared. Each sum is divided by its own count,
    // so the spectrum and the envelope weigh the same although they differ in length.
    const std::size_t windows = std::min(a.envelope.size(), b.envelope.size());
    for (std::size_t window = 0; window < windows; ++window)
        temporal += std::abs(a.envelope[window] - b.envelope[window]);
    return spectral / static_cast<double>(a.bands.size()) + temporal / static_cast<double>(windows);
}

class FactoryPrograms : public PluginThroughHarness
{
};

TEST_F(FactoryPrograms, EveryProgramSoundsCleanlyAndUnlikeTheOthers)
{
    const std::vector<std::filesystem::path> programs = factory_programs();
    // The default, 48 or more in bank A and 16 or more in bank B.
    ASSERT_GE(programs.size(), 65u);

    const std::string input = score();
    // Must repeat the block rounding of score(), since the output is expected to match the input
    // frame for frame: 398 * 512 = 203776.
    const auto expected_frames = static_cast<std::size_t>(score_seconds * rate / frames) * frames;
    std::vector<Fingerprint> prints;
    for (const std::filesystem::path& program : programs)
    {
        const std::string label = label_of(program);
        // One file is reused and rewritten for every program, so each run has to finish before the
        // next write.
        const std::string state = home + "/program.state";
        write_file(state, state_chunk(read_file(program.string())));
        const HarnessResult result = run({"48000", state}, input);
        ASSERT_EQ(result.exit_code, 0) << label;

        const std::vector<float> samples = samples_of(result);
        // Two channels, hence twice the frames.
        ASSERT_EQ(samples.size(), 2 * expected_frames) << label;
        float peak = 0.0f;
        for (float sample : samples)
        {
            // Checked before the peak, because std::max(peak, NaN) returns peak and would hide a
            // NaN.
            ASSERT_TRUE(std::isfinite(sample)) << label;
            peak = std::max(peak, std::abs(sample));
        }
        EXPECT_LE(peak, 1.0f) << label;

        const std::vector<float> left = channel_of(result, frames, 0);
        const std::vector<float> right = channel_of(result, frames, 1);
        std::vector<float> mono(left.size());
        for (std::size_t index = 0; index < mono.size(); ++index)
            mono[index] = 0.5f * (left[index] + right[index]);
        // Measured on the mono average, so a program whose channels cancel each other counts as
        // silent. The limit is about -40 dB relative to full scale.
        EXPECT_GT(velkora::test::rms(mono, 0, mono.size()), 0.01) << label;
        prints.push_back(fingerprint_of(label, mono));
    }

    struct Pair
    {
        double apart;
        std::string first, second;
    };
    std::vector<Pair> pairs;
    // Starting b after a takes each pair once and never compares a program with itself; 65
    // programs give 2080 pairs.
    for (std::size_t a = 0; a < prints.size(); ++a)
        for (std::size_t b = a + 1; b < prints.size(); ++b)
            pairs.push_back({distance(prints[a], prints[b]), prints[a].label, prints[b].label});
    // Ascending order puts the closest pair first, so testing that one covers all pairs, and the
    // first five serve as the failure message.
    std::sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) { return x.apart < y.apart; });
    std::ostringstream closest;
    for (std::size_t index = 0; index < std::min<std::size_t>(5, pairs.size()); ++index)
        closest << "\n  " << pairs[index].apart << " dB: " << pairs[index].first << " and " << pairs[index].second;
    // Fatal, because front() on an empty vector is undefined.
    ASSERT_FALSE(pairs.empty());
    EXPECT_GT(pairs.front().apart, least_distance_db) << "the closest pairs:" << closest.str();
}
}  // namespace
}  // namespace harness_test
