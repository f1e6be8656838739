// Host parameter ids, program files, the state chunk and the settings file all
// follow the order of these lists, and the morph groups pair entry k of the
// master with entry k of its sources; the recorded fixture pins every order.
// VELKORA_WRITE_PARAMETER_ORDER=1 rewrites the fixture from the current code.

#include "data/MorphGroup.h"
#include "data/VelkoraSynthData.h"
#include "parameters/Parameter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace velkora
{
namespace
{
// Reduces the parameter lists of a master VelkoraSynthData to named sections of strings and
// compares them with a text file of the same shape. One path runs from the data object through
// sections_of to a Sections map, the other from the file through read_fixture to the same type, so
// the check is plain vector equality per section. The second test needs no file: it builds the
// same kind of map for each morph copy and holds it against the master's.
const char* const fixture_path = VELKORA_DATA_TEST_FOLDER "/ParameterOrder.txt";

using Sections = std::map<std::string, std::vector<std::string>>;

// Lists from different instances compare equal here as soon as names and order match, since the
// pointers themselves are dropped.
std::vector<std::string> names_of(const std::vector<Parameter*>& list)
{
    std::vector<std::string> names;
    for (const Parameter* parameter : list)
        names.push_back(parameter->get_info().name.toStdString());
    return names;
}

// Looks for the address, not the name: the master and its copies hold parameters of the same
// names, so a name could not tell the owner.
bool owns(const VelkoraSynthData& data, const Parameter* parameter)
{
    const auto& all = data.get_all_parameters();
    return std::find(all.begin(), all.end(), parameter) != all.end();
}

// The pan list spans the copies: each entry names the instance that owns it.
std::vector<std::string> pans_with_owner(const VelkoraSynthData& master)
{
    std::vector<std::string> names;
    for (const Parameter* pan : master.get_pan_parameters())
    {
        // This text survives when no instance holds the pointer, so a stray entry stands out in
        // the section.
        std::string owner = "unowned";
        if (owns(master, pan))
            owner = "master";
        for (int group = 0; group < MORPH_GROUP_COUNT; ++group)
        {
            if (owns(master.get_left_morph_data(group), pan))
                owner = "left_" + std::to_string(group);
            if (owns(master.get_right_morph_data(group), pan))
                owner = "right_" + std::to_string(group);
        }
        names.push_back(pan->get_info().name.toStdString() + " @" + owner);
    }
    return names;
}

// Keys come out as prefix plus, for example, morph_group_0_floats. Maps that are to be compared
// need the same prefix, since their keys are compared too.
void add_morph_groups(Sections& sections, const VelkoraSynthData& data, const std::string& prefix)
{
    for (int group = 0; group < MORPH_GROUP_COUNT; ++group)
    {
        const MorphGroup& morph_group = data.get_morph_group(group);
        const std::string name = prefix + "morph_group_" + std::to_string(group);
        sections[name + "_floats"] = names_of(morph_group.get_morph_params());
        sections[name + "_switches"] = names_of(morph_group.get_switch_params());
        sections[name + "_integers"] = names_of(morph_group.get_int_params());
    }
}

Sections sections_of(const VelkoraSynthData& master)
{
    Sections sections;
    sections["program"] = names_of(master.get_program_parameters());
    sections["global"] = names_of(master.get_global_parameters());
    sections["saveable"] = names_of(master.get_saveable_parameters());
    sections["automatable"] = names_of(master.get_automatable_parameters());
    sections["pan"] = pans_with_owner(master);
    sections["all"] = names_of(master.get_all_parameters());
    add_morph_groups(sections, master, "");
    return sections;
}

// The map hands out its sections in key order, while the names inside a section keep the order of
// the list, which is what is being pinned.
void write_fixture(const Sections& sections)
{
    std::ofstream out(fixture_path);
    for (const auto& [section, names] : sections)
    {
        out << "[" << section << "]\n";
        for (const std::string& name : names)
            out << name << "\n";
    }
}

Sections read_fixture()
{
    Sections sections;
    std::ifstream in(fixture_path);
    std::string line;
    // Points into the map. Inserting further sections never moves existing std::map elements, so
    // the pointer stays valid until it is set to the next one.
    std::vector<std::string>* current = nullptr;
    while (std::getline(in, line))
    {
        // A line "[all]" has five characters, and substr(1, 3) gives the key "all". The lookup
        // creates the section even when no names follow, so an empty list survives the round trip.
        // Lines ahead of the first header are dropped.
        if (line.size() > 2 && line.front() == '[' && line.back() == ']')
            current = &sections[line.substr(1, line.size() - 2)];
        else if (current != nullptr)
            current->push_back(line);
    }
    return sections;
}

TEST(ParameterOrderTest, EveryListKeepsTheRecordedOrder)
{
    const VelkoraSynthData master{MASTER_DATA_ID};
    const Sections actual = sections_of(master);
    const char* rewrite = std::getenv("VELKORA_WRITE_PARAMETER_ORDER");
    // Writing comes before reading, so a rewriting run compares the lists with what it has just
    // written.
    if (rewrite != nullptr && std::string(rewrite) == "1")
        write_fixture(actual);

    const Sections expected = read_fixture();
    // A file that cannot be opened reads as an empty map. Stopping here reports the path instead
    // of only a size mismatch at the end.
    ASSERT_FALSE(expected.empty()) << fixture_path;
    for (const auto& [section, names] : expected)
    {
        SCOPED_TRACE(section);
        // Must be fatal, because at() below throws for an absent key.
        ASSERT_EQ(actual.count(section), 1u);
        EXPECT_EQ(actual.at(section), names);
    }
    // The loop visits only sections found in the file; the size check catches one that the code
    // produces but the file lacks.
    EXPECT_EQ(actual.size(), expected.size());
}

TEST(ParameterOrderTest, EveryCopyListsTheSameParametersAsTheMaster)
{
    const VelkoraSynthData master{MASTER_DATA_ID};
    Sections master_lists;
    master_lists["all"] = names_of(master.get_all_parameters());
    master_lists["program"] = names_of(master.get_program_parameters());
    add_morph_groups(master_lists, master, "");
    for (int group = 0; group < MORPH_GROUP_COUNT; ++group)
    {
        for (const VelkoraSynthData* copy : {&master.get_left_morph_data(group), &master.get_right_morph_data(group)})
        {
            // Shows copy and group in one number: id 3 with group 2 would read 32.
            SCOPED_TRACE(copy->get_id() * 10 + group);
            Sections copy_lists;
            copy_lists["all"] = names_of(copy->get_all_parameters());
            copy_lists["program"] = names_of(copy->get_program_parameters());
            add_morph_groups(copy_lists, *copy, "");
            EXPECT_EQ(copy_lists, master_lists);
        }
    }
}
}  // namespace
}  // namespace velkora
