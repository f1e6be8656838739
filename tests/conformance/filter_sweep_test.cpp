// The filter stages swept across cutoff, resonance, drive, type and key at
// several rates, through the whole plug-in: every sample stays finite, and
// once the settings are back the next note sounds as on a fresh instance. A
// stage that blows up internally and goes quiet for good shows as that next
// note missing.

#include "conformance_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <sstream>
#include <tuple>

namespace conformance
{
namespace
{
constexpr std::array cutoffs{0.0, 0.6, 0.9, 1.0};
constexpr std::array resonances{0.0, 0.7, 1.0};
constexpr std::array distortions{0.0, 1.0};
constexpr std::array keys{24, 72, 108};
constexpr int lowest_filter_type = 1;
constexpr int highest_filter_type = 7;
constexpr int low_pass = 1;
constexpr int band_pass = 3;
constexpr int high_pass = 4;
constexpr int pass = 5;
constexpr double full_input = 1.0;
constexpr double held_seconds = 0.3;
// Full resonance with a high cutoff has been seen to kill the stage only
// after about a second, so those settings are also held longer.
constexpr double long_held_seconds = 1.5;
constexpr double long_held_cutoff = 0.9;
constexpr double long_held_resonance = 1.0;
constexpr double long_held_rate = 44100.0;
// The next note is measured late, once the case's own note and settings have
// glided out of it.
constexpr double next_note_seconds = 0.3;
constexpr double next_note_measured_from = 0.2;
// Notes that follow notes start from where the envelopes of those are, so
// even an untouched program varies by a few dB from one to the next.
constexpr double normal_level_db = 6.0;
// Far below normal: the instance has gone quiet, so the next case gets a fresh one.
constexpr double gone_quiet_db = 20.0;
constexpr int reported_at_most = 10;
constexpr std::array stages{"F1", "F2", "F3"};
constexpr std::array stage_controls{"Cutoff", "Reso", "Dist", "FilterType", "OSC1 Input"};

struct FilterCase
{
    double cutoff = 0.0;
    double resonance = 0.0;
    double distortion = 0.0;
    int type = low_pass;
    int key = 0;
    bool all_stages = false;
    double seconds = held_seconds;
};

std::string describe(const FilterCase& test)
{
    std::ostringstream text;
    text << "cutoff " << test.cutoff << ", reso " << test.resonance << ", dist " << test.distortion << ", key "
         << test.key << (test.all_stages ? ", all three stages" : ", F1 only") << ", held " << test.seconds << " s";
    return text.str();
}

enum class GridSize
{
    full,   // every key with every setting
    usual,  // the keys in turn, so that each still meets every cutoff and resonance
    small,  // the drives in turn as well
};

// VELKORA_CONFORMANCE_SWEEP ("full", "usual" or "small") chooses; by default
// the sanitizer build, which renders several times slower, takes the small one.
GridSize grid_size()
{
    if (const char* asked = std::getenv("VELKORA_CONFORMANCE_SWEEP"))
    {
        const std::string size = asked;
        if (size == "full")
            return GridSize::full;
        if (size == "small")
            return GridSize::small;
        return GridSize::usual;
    }
    return sanitized_build() ? GridSize::small : GridSize::usual;
}

std::vector<FilterCase> grid(double rate, int type)
{
    const GridSize size = grid_size();
    std::vector<FilterCase> cases;
    std::size_t pair = 0;  // of cutoff and resonance
    for (double cutoff : cutoffs)
        for (double resonance : resonances)
        {
            for (std::size_t drive = 0; drive < distortions.size(); ++drive)
            {
                if (size == GridSize::small && drive != pair % distortions.size())
                    continue;
                const double distortion = distortions[drive];
                const std::size_t turn = pair * distortions.size() + drive;
                if (size == GridSize::full)
                    for (int key : keys)
                        cases.push_back({cutoff, resonance, distortion, type, key, key == keys[1]});
                else
                    // Stage count in runs of as many cases as there are keys, so it
                    // falls on every key and drive alike.
                    cases.push_back({cutoff, resonance, distortion, type, keys[turn % keys.size()],
                                     turn / keys.size() % 2 == 1});
            }
            ++pair;
        }
    if (rate == long_held_rate)
        for (bool all_stages : {false, true})
            cases.push_back({long_held_cutoff, long_held_resonance, 0.0, type, keys[1], all_stages, long_held_seconds});
    return cases;
}

class FilterSweep : public ConformanceTest, public ::testing::WithParamInterface<std::tuple<double, int>>
{
protected:
    static void apply(Synth& synth, const FilterCase& test)
    {
        const double type = static_cast<double>(test.type - lowest_filter_type)
                            / (highest_filter_type - lowest_filter_type);
        for (std::size_t stage = 0; stage < (test.all_stages ? stages.size() : 1); ++stage)
        {
            const std::string prefix = std::string(stages[stage]) + " ";
            synth.set(prefix + "Cutoff", test.cutoff)
                .set(prefix + "Reso", test.resonance)
                .set(prefix + "Dist", test.distortion)
                .set(prefix + "FilterType", type)
                .set(prefix + "OSC1 Input", full_input);
        }
    }

    // The default program's own values (what a fresh instance reads), not the
    // parameters' nominal defaults: those differ from the program.
    static std::vector<std::pair<clap_id, double>> program_values(const Synth& synth)
    {
        std::vector<std::pair<clap_id, double>> values;
        for (const char* stage : stages)
            for (const char* control : stage_controls)
            {
                const clap_id id = synth.id(std::string(stage) + " " + control);
                values.emplace_back(id, synth.value(id));
            }
        return values;
    }

    // The sweep's rhythm on a fresh instance with the program untouched: the
    // next note after the key, which itself followed a next note.
    double neutral_next_note_db(double rate, int key)
    {
        auto synth = started(rate);
        if (synth == nullptr)
            return 0.0;
        held_note_db(*synth, middle_c, next_note_seconds);
        held_note_db(*synth, key, held_seconds);
        return held_note_db(*synth, middle_c, next_note_seconds, next_note_measured_from);
    }
};

TEST_P(FilterSweep, EveryCaseStaysFiniteAndTheNextNoteSoundsNormal)
{
    const auto [rate, type] = GetParam();
    std::map<int, double> references;
    for (int key : keys)
        references[key] = neutral_next_note_db(rate, key);
    auto synth = started(rate);
    ASSERT_NE(synth, nullptr);
    const auto program = program_values(*synth);
    held_note_db(*synth, middle_c, next_note_seconds);

    const std::vector<FilterCase> cases = grid(rate, type);
    std::vector<std::string> failures;
    for (const FilterCase& test : cases)
    {
        apply(*synth, test);
        synth->note_on(test.key);
        const Audio held = synth->render_seconds(test.seconds);
        synth->note_off(test.key);
        if (held.invalid > 0)
            failures.push_back(describe(test) + ": " + held.invalid_report());

        for (const auto& [id, value] : program)
            synth->set(id, value);
        const double next_note = held_note_db(*synth, middle_c, next_note_seconds, next_note_measured_from);
        const double reference = references[test.key];
        if (std::abs(next_note - reference) > normal_level_db)
        {
            std::ostringstream text;
            text << describe(test) << ": the next note at " << next_note << " dBFS instead of about " << reference
                 << " (the case's last 0.1 s: RMS " << rms_db(held, test.seconds - 0.1, 0.1) << ", peak "
                 << peak_db(held, test.seconds - 0.1, 0.1) << " dBFS)";
            failures.push_back(text.str());
        }
        if (next_note < reference - gone_quiet_db)
        {
            synth = started(rate);
            ASSERT_NE(synth, nullptr);
            held_note_db(*synth, middle_c, next_note_seconds);
        }
    }

    std::ostringstream report;
    for (std::size_t index = 0; index < failures.size() && index < reported_at_most; ++index)
        report << "\n  " << failures[index];
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << cases.size() << " cases failed:" << report.str();
}

INSTANTIATE_TEST_SUITE_P(RatesAndTypes, FilterSweep,
                         ::testing::Combine(::testing::Values(44100.0, 48000.0, 96000.0, 8000.0),
                                            ::testing::Values(low_pass, band_pass, high_pass, pass)),
                         [](const auto& info)
                         {
                             return std::to_string(static_cast<int>(std::get<0>(info.param))) + "Hz_Type"
                                    + std::to_string(std::get<1>(info.param));
                         });
}  // namespace
}  // namespace conformance
