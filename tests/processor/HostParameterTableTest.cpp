/*
 * Builds a host-facing table from the automatable parameters of a master data set and checks its
 * layout, value mapping, text, flags and notifications. The fixture makes fresh data and a fresh
 * table for each test, so one test's writes can't reach another. Tests look entries up by display
 * name, then read and write through the table's index or directly on the Parameter behind it. A
 * modulation entry sits right behind the entry of the parameter it modulates, which is why the
 * tests step between the two with plus or minus one.
 */
#include "HostParameterTable.h"
#include "data/VelkoraSynthData.h"
#include "parameters/Parameter.h"

#include <gtest/gtest.h>

#include <set>

namespace velkora
{
namespace
{
// Both callbacks feed one total, so a test sees that a notification arrived but not which kind it
// was.
class CountingListener : public ParameterListener
{
public:
    void on_value_changed(Parameter*) override { ++changes; }
    void on_modulation_changed(Parameter*) override { ++changes; }
    int changes = 0;
};

class HostParameterTableTest : public testing::Test
{
protected:
    // build() also registers processor_listener with the parameters, so the tests never add it
    // themselves; the destructor undoes this while table and data still exist.
    HostParameterTableTest()
    {
        std::vector<Parameter*> candidates = data.get_automatable_parameters();
        table.build(candidates, &processor_listener);
    }
    ~HostParameterTableTest() override { table.unregister(&processor_listener); }

    // Linear search for an exact name, giving -1 when nothing matches.
    int index_of(const juce::String& display_name) const
    {
        for (int index = 0; index < table.size(); ++index)
            if (table.name(index) == display_name)
                return index;
        return -1;
    }

    // Declared before data and table, so it is destroyed after them and outlives the parameters
    // that hold a pointer to it.
    CountingListener processor_listener;
    VelkoraSynthData data{MASTER_DATA_ID};
    HostParameterTable table;
};

TEST_F(HostParameterTableTest, ExposesEveryNamedParameterWithModulationEntriesBehindThem)
{
    EXPECT_EQ(table.size(), 352);
    // 332 parameters plus the 20 modulation entries counted below make up the 352 entries.
    EXPECT_EQ(table.exposed_parameters().size(), 332u);
    EXPECT_EQ(table.name(0), "CFG SHIFT");
    EXPECT_EQ(table.name(table.size() - 1), "CFG MIDIPickUp");

    int modulation_entries = 0;
    // A set drops duplicates, so 352 names at the end mean that no two entries share one.
    std::set<juce::String> names;
    for (int index = 0; index < table.size(); ++index)
    {
        names.insert(table.name(index));
        const Parameter* parameter = table.parameter_at(index);
        if (table.is_modulation_entry(index))
        {
            ++modulation_entries;
            EXPECT_EQ(table.name(index), table.name(index - 1) + "_MOD");
            // The parameter behind a modulation entry reports the index of its value entry, one
            // lower, not that of the modulation entry.
            EXPECT_EQ(parameter->get_info().host_index, index - 1);
        }
        else
        {
            EXPECT_EQ(parameter->get_info().host_index, index);
            EXPECT_EQ(parameter->get_info().short_name, table.name(index));
        }
    }
    EXPECT_EQ(modulation_entries, 20);
    EXPECT_EQ(names.size(), 352u);
    EXPECT_EQ(table.name(index_of("OSC1 Phase") + 1), "OSC1 Phase_MOD");
}

TEST_F(HostParameterTableTest, ModulationEntriesMapTheHostRangeOntoPlusMinusOne)
{
    const int cutoff_mod = index_of("F1 Cutoff_MOD");
    // Stops here if the lookup gave -1, before that is used as an index.
    ASSERT_GE(cutoff_mod, 0);
    Parameter& cutoff = *table.parameter_at(cutoff_mod);
    // The amount is 2 * host - 1, so the middle of the host range, 0.5, means no modulation.
    for (const auto& [host, amount] : {std::pair{0.0f, -1.0f}, {0.5f, 0.0f}, {1.0f, 1.0f}})
    {
        table.set_value(cutoff_mod, host, nullptr);
        EXPECT_FLOAT_EQ(cutoff.get_modulation_amount(), amount);
        EXPECT_FLOAT_EQ(table.value(cutoff_mod), host);
    }
    EXPECT_EQ(table.label(cutoff_mod), "%");
    EXPECT_EQ(table.num_steps(cutoff_mod), 2000);
    // The default amount of 0.7 goes through the inverse mapping: (0.7 + 1) / 2 = 0.85.
    EXPECT_FLOAT_EQ(table.default_value(cutoff_mod), (0.7f + 1.0f) * 0.5f);
    EXPECT_EQ(table.label(cutoff_mod - 1), "");
    EXPECT_EQ(table.num_steps(cutoff_mod - 1), 21965);
}

TEST_F(HostParameterTableTest, ValuesAreNormalisedOverTheirRangeAndShownRounded)
{
    const int pan = index_of("F1 Pan");
    const int volume = index_of("MASTER Volume");
    const int speed = index_of("GLOB SpeedBPM");
    table.set_value(pan, 0.25f, nullptr);
    // Pan runs from -1 to 1, so a quarter of the way is -1 + 0.25 * 2 = -0.5, and its centre
    // default is 0.5.
    EXPECT_FLOAT_EQ(table.parameter_at(pan)->get_value(), -0.5f);
    EXPECT_FLOAT_EQ(table.default_value(pan), 0.5f);
    EXPECT_FLOAT_EQ(table.default_value(volume), 0.9f);
    // The range starts at 20 and spans 980, so a default of 128 lies at 108 / 980, about 0.11.
    EXPECT_FLOAT_EQ(table.default_value(speed), (128.0f - 20.0f) / 980.0f);

    table.parameter_at(volume)->set_value(0.1234f);
    EXPECT_EQ(table.text(volume), "0.12");
    table.parameter_at(pan + 1)->set_modulation_amount(0.12345f);
    // Modulation is shown in percent: 0.12345 is 12.345, cut to one decimal, while -0.5 below
    // shows as -50 with no trailing zero.
    EXPECT_EQ(table.text(pan + 1), "12.3");
    table.parameter_at(pan + 1)->set_modulation_amount(-0.5f);
    EXPECT_EQ(table.text(pan + 1), "-50");
}

// Hosts pass typed text straight through: any exponent is read safely.
TEST_F(HostParameterTableTest, TypedNumbersAreReadWithAnyExponent)
{
    const int volume = index_of("MASTER Volume");
    // Starts outside 0 to 1, so a call that reports success without writing a result would be
    // noticed.
    float normalised = -1.0f;
    ASSERT_TRUE(table.value_for_text(volume, "5e-1", normalised));
    EXPECT_EQ(table.text_for_value(volume, normalised), "0.5");
    // Too small for a float, the number is taken as zero and accepted; the huge exponents below
    // are refused instead of being clamped to an end of the range.
    ASSERT_TRUE(table.value_for_text(volume, "1e-99999999999", normalised));
    EXPECT_FLOAT_EQ(normalised, 0.0f);
    for (const char* refused : {"1e99999999999", "-1e99999999999", "loud", ""})
        EXPECT_FALSE(table.value_for_text(volume, refused, normalised)) << refused;
}

TEST_F(HostParameterTableTest, ConfigurationAndRemoteEntriesAreNotAutomatableAndMetaEntriesAreMarked)
{
    int not_automatable = 0;
    int meta = 0;
    for (int index = 0; index < table.size(); ++index)
    {
        // Entries that can't be automated still hold an index in the table; only their flag
        // differs.
        not_automatable += table.is_automatable(index) ? 0 : 1;
        meta += table.is_meta(index) ? 1 : 0;
    }
    EXPECT_EQ(not_automatable, 15);
    EXPECT_EQ(meta, 12);
    EXPECT_FALSE(table.is_automatable(index_of("RMT ENV Att")));
    EXPECT_TRUE(table.is_meta(index_of("M_FX Toggle *meta")));
}

TEST_F(HostParameterTableTest, HostChangesReachEveryListenerButTheOneNamed)
{
    CountingListener editor;
    const int wave = index_of("OSC2 Wave");
    Parameter& parameter = *table.parameter_at(wave);
    parameter.add_listener(&editor);

    // The last argument names the listener to pass over, so a change that came from the host is
    // not reported back to it.
    table.set_value(wave, 0.5f, &processor_listener);
    EXPECT_EQ(processor_listener.changes, 0);
    EXPECT_EQ(editor.changes, 1);
    // The exclusion lasts for one call only; left set, it would also silence the direct change
    // below.
    EXPECT_EQ(parameter.ignore_listener, nullptr);

    parameter.set_value(0.0f);
    EXPECT_EQ(processor_listener.changes, 1);
    // editor is a local and dies before the fixture's data, so it must leave the parameter's list
    // first.
    parameter.remove_listener(&editor);
}
}  // namespace
}  // namespace velkora
