/*
 * Pins down how float, switch and whole-number parameters turn an input into a stored value and
 * which listeners hear about it. Two tables run the same check over many inputs: build a
 * parameter, attach a recording listener, call one setter, then compare the stored number and the
 * notifications. Further tests cover the two listener lists, ordinary and host, including delivery
 * order, the ignored listener, double registration and removal during a notification. The last
 * ones cover toggling a switch and refusing NaN in every setter. Setters stay silent when the
 * ruled value equals the stored one, so the tests choose inputs that differ whenever they expect
 * to hear something.
 */
#include "RecordingListener.h"
#include "parameters/Parameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace velkora
{
namespace
{
using test::Heard;
using test::HeardEvent;
using test::RecordingListener;

using Setter = void (Parameter::*)(float);

// Starts at 0.5, which the cases for an equal value pass in again to prove that nothing is
// notified.
std::unique_ptr<Parameter> unit_float()
{
    return std::make_unique<Parameter>(0.0f, 1.0f, 0.5f, 1000, "T_0_unit", "T_unit");
}
// The range spans zero, so zero is an inner point here and the snap to it can be told apart from
// the snap to a bound.
std::unique_ptr<Parameter> bipolar_float()
{
    return std::make_unique<Parameter>(-1.0f, 1.0f, 0.5f, 2000, "T_0_bipolar", "T_bipolar");
}
std::unique_ptr<Parameter> switch_off()
{
    return std::make_unique<BoolParameter>(false, "T_0_switch", "T_switch");
}
std::unique_ptr<Parameter> small_int()
{
    return std::make_unique<IntParameter>(-2, 2, 0, "T_0_int", "T_int");
}

// One row of the setter table. The expected number is compared exactly, so a snapped value has to
// be the bound or zero itself and not merely close to it.
struct SetterCase
{
    // Used as the suffix of the generated test name, so it must be unique within the table and
    // consist of letters and digits.
    std::string label;
    // A factory and not a finished parameter, because GoogleTest copies the rows while a
    // unique_ptr cannot be copied. Each run also gets a fresh parameter this way.
    std::function<std::unique_ptr<Parameter>()> make;
    Setter setter;
    float input;
    float expected;
    bool notifies;
};

class SetterRules : public testing::TestWithParam<SetterCase>
{
};

TEST_P(SetterRules, StoreTheRuledValueAndNotifyOnlyOnChange)
{
    const SetterCase& c = GetParam();
    auto parameter = c.make();
    RecordingListener listener;
    // Registered as a host listener because morph changes do not reach the ordinary list; any
    // other registration would make the morph rows look silent.
    parameter->add_host_listener(&listener);

    (parameter.get()->*c.setter)(c.input);

    EXPECT_EQ(parameter->get_value(), c.expected);
    // Stops the test on a wrong count, since front() on an empty vector below would be undefined
    // behaviour.
    ASSERT_EQ(listener.events.size(), c.notifies ? 1u : 0u);
    if (c.notifies)
    {
        // Works out the expected event from the setter pointer. The last branch stands for
        // automation; set_value_silently cannot end up there because its rows all expect no
        // notification.
        const Heard expected_kind = c.setter == &Parameter::set_value          ? Heard::value_changed
                                    : c.setter == &Parameter::set_value_by_morph ? Heard::set_by_morph
                                                                                 : Heard::set_by_automation;
        // The recorded number is read during the callback, so this also proves that the value is
        // stored before listeners are told.
        EXPECT_EQ(listener.events.front(), (HeardEvent{expected_kind, c.expected}));
    }
}

// The rows contrast the setters. set_value pulls 0.999995 up to the bound 1.0, while a morph keeps
// it as it is, yet both pull values close to zero to exactly 0. Whole numbers are cut toward zero,
// so 2.9 becomes 2 and -1.9 becomes -1. The comparison with the stored value comes after that
// rule: 0.7 becomes 0, equals the initial 0 and stays silent.
INSTANTIATE_TEST_SUITE_P(
    AllKinds, SetterRules,
    testing::Values(
        SetterCase{"FloatSnapsNearZero", bipolar_float, &Parameter::set_value, 0.000005f, 0.0f, true},
        SetterCase{"FloatSnapsJustBelowMax", unit_float, &Parameter::set_value, 0.999995f, 1.0f, true},
        SetterCase{"FloatSnapsJustAboveMin", bipolar_float, &Parameter::set_value, -0.999995f, -1.0f, true},
        SetterCase{"FloatClamps", unit_float, &Parameter::set_value, 3.0f, 1.0f, true},
        SetterCase{"FloatEqualIsSilent", unit_float, &Parameter::set_value, 0.5f, 0.5f, false},
        SetterCase{"MorphHasNoBoundBand", unit_float, &Parameter::set_value_by_morph, 0.999995f, 0.999995f, true},
        SetterCase{"MorphSnapsNearZero", bipolar_float, &Parameter::set_value_by_morph, -0.000005f, 0.0f, true},
        SetterCase{"AutomationClamps", unit_float, &Parameter::set_value_by_automation, -5.0f, 0.0f, true},
        SetterCase{"AutomationEqualIsSilent", unit_float, &Parameter::set_value_by_automation, 0.5f, 0.5f, false},
        SetterCase{"SilentSnapsNearZero", bipolar_float, &Parameter::set_value_silently, 0.000001f, 0.0f, false},
        SetterCase{"SilentClamps", bipolar_float, &Parameter::set_value_silently, 7.0f, 1.0f, false},
        SetterCase{"SwitchAnyNonZeroIsOn", switch_off, &Parameter::set_value, 0.3f, 1.0f, true},
        SetterCase{"SwitchNegativeIsOn", switch_off, &Parameter::set_value_by_morph, -2.0f, 1.0f, true},
        SetterCase{"SwitchOffStaysSilent", switch_off, &Parameter::set_value_by_automation, 0.0f, 0.0f, false},
        SetterCase{"SwitchSilentKeepsTheTruncatedNumber", switch_off, &Parameter::set_value_silently, 2.7f, 2.0f,
                   false},
        SetterCase{"IntTruncates", small_int, &Parameter::set_value, 2.9f, 2.0f, true},
        SetterCase{"IntClamps", small_int, &Parameter::set_value, -7.0f, -2.0f, true},
        SetterCase{"IntTruncatesTowardZero", small_int, &Parameter::set_value_by_automation, -1.9f, -1.0f, true},
        SetterCase{"IntEqualAfterTruncationIsSilent", small_int, &Parameter::set_value_by_morph, 0.7f, 0.0f, false},
        SetterCase{"IntSilentClamps", small_int, &Parameter::set_value_silently, 9.0f, 2.0f, false}),
    [](const testing::TestParamInfo<SetterCase>& info) { return info.param.label; });

struct ModulationCase
{
    std::string label;
    // The amount the parameter is built with, which decides whether the input counts as a change.
    // It may also be NO_MODULATION.
    float initial;
    float input;
    float expected;
    bool notifies;
};

class ModulationAmountRules : public testing::TestWithParam<ModulationCase>
{
};

TEST_P(ModulationAmountRules, StoreTheRuledAmountAndNotifyOnlyOnChange)
{
    const ModulationCase& c = GetParam();
    Parameter parameter(0.0f, 1.0f, 0.5f, 1000, "T_0_mod", "T_mod", c.initial);
    RecordingListener listener;
    // The ordinary list is enough here because modulation changes reach both lists.
    parameter.add_listener(&listener);

    parameter.set_modulation_amount(c.input);

    EXPECT_EQ(parameter.get_modulation_amount(), c.expected);
    ASSERT_EQ(listener.events.size(), c.notifies ? 1u : 0u);
    if (c.notifies)
    {
        // Only the kind is compared: the recorder stores the parameter's value, which stays 0.5,
        // and not the modulation amount.
        EXPECT_EQ(listener.events.front().kind, Heard::modulation_changed);
    }
}

// Amounts are held within -1 to 1 and pulled to exactly 0 when very near it. The last row shows
// that a parameter built without modulation still stores an amount given to it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModulationAmountRules,
    testing::Values(ModulationCase{"ClampsAbove", 0.0f, 1.5f, 1.0f, true},
                    ModulationCase{"ClampsBelow", 0.0f, -3.0f, -1.0f, true},
                    ModulationCase{"SnapsNearZero", 0.5f, 0.000005f, 0.0f, true},
                    ModulationCase{"EqualIsSilent", 0.5f, 0.5f, 0.5f, false},
                    ModulationCase{"StoresEvenWithoutModulation", NO_MODULATION, 0.25f, 0.25f, true}),
    [](const testing::TestParamInfo<ModulationCase>& info) { return info.param.label; });

// Writes its name into a shared log when notified, and may act on the parameter then.
class LoggingListener : public ParameterListener
{
public:
    // Keeps a reference to the log, so the log has to outlive the listener.
    LoggingListener(std::string listener_name, std::vector<std::string>& shared_log)
        : name(std::move(listener_name))
        , log(shared_log)
    {
    }

    // All five callbacks write the same entry. The log therefore shows who was told and in which
    // order, but not what kind of change it was.
    void on_value_changed(Parameter* parameter) override { heard(parameter); }
    void on_value_set_by_automation(Parameter* parameter) override { heard(parameter); }
    void on_value_set_by_morph(Parameter* parameter) override { heard(parameter); }
    void on_value_loaded(Parameter* parameter) override { heard(parameter); }
    void on_modulation_changed(Parameter* parameter) override { heard(parameter); }

    // Optional action run inside the callback. Left empty, the listener only logs.
    std::function<void(Parameter*)> when_notified;

private:
    void heard(Parameter* parameter)
    {
        // Logs before acting, so the entry is there even if the action removes this listener from
        // the parameter.
        log.push_back(name);
        if (when_notified)
            when_notified(parameter);
    }

    std::string name;
    std::vector<std::string>& log;
};

class ParameterListeners : public testing::Test
{
protected:
    Parameter parameter{0.0f, 1.0f, 0.5f, 1000, "T_0_level", "T_level", 0.0f};
    // Declared ahead of the listeners because they bind to it in their initialisers.
    std::vector<std::string> log;
    LoggingListener first{"first", log};
    LoggingListener second{"second", log};
    LoggingListener third{"third", log};
};

TEST_F(ParameterListeners, MorphReachesOnlyHostListenersWhileEverythingElseReachesBoth)
{
    parameter.add_listener(&first);
    parameter.add_host_listener(&second);

    // Each setter gets a value that differs from the one before it, as an equal value would notify
    // nobody. notify_value_loaded is the exception: it notifies without changing the value.
    const std::vector<std::pair<std::string, std::function<void()>>> operations = {
        {"set_value", [&] { parameter.set_value(0.2f); }},
        {"set_value_by_automation", [&] { parameter.set_value_by_automation(0.3f); }},
        {"set_modulation_amount", [&] { parameter.set_modulation_amount(0.4f); }},
        {"notify_value_loaded", [&] { parameter.notify_value_loaded(); }},
    };
    for (const auto& [label, operation] : operations)
    {
        log.clear();
        operation();
        // The ordinary listener comes before the host listener in each of these operations.
        EXPECT_EQ(log, (std::vector<std::string>{"first", "second"})) << label;
    }

    log.clear();
    parameter.set_value_by_morph(0.6f);
    EXPECT_EQ(log, std::vector<std::string>{"second"});
}

TEST_F(ParameterListeners, EveryNotificationSkipsTheIgnoredListenerAndKeepsTheOrder)
{
    for (LoggingListener* listener : {&first, &second, &third})
        parameter.add_host_listener(listener);
    // Stays set for all four operations, which shows that a notification does not reset it.
    parameter.ignore_listener = &second;

    const std::vector<std::pair<std::string, std::function<void()>>> operations = {
        {"set_value", [&] { parameter.set_value(0.2f); }},
        {"set_value_by_morph", [&] { parameter.set_value_by_morph(0.3f); }},
        {"set_value_by_automation", [&] { parameter.set_value_by_automation(0.4f); }},
        {"set_modulation_amount", [&] { parameter.set_modulation_amount(0.5f); }},
    };
    for (const auto& [label, operation] : operations)
    {
        log.clear();
        operation();
        EXPECT_EQ(log, (std::vector<std::string>{"first", "third"})) << label;
    }
}

TEST_F(ParameterListeners, RegisteringTwiceNotifiesOnceAndRemovalLeavesBothLists)
{
    parameter.add_listener(&first);
    parameter.add_listener(&first);
    // The same listener now sits in both lists, with a repeated registration in each.
    parameter.add_host_listener(&first);
    parameter.add_host_listener(&first);

    parameter.set_value(0.2f);
    parameter.set_value_by_morph(0.3f);
    // One entry comes from each setter: set_value tells a listener once even if it is in both
    // lists, and the morph tells it once through the host list.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "first"}));

    log.clear();
    // One call has to clear both lists. The morph afterwards would still be logged if the host
    // registration had survived.
    parameter.remove_listener(&first);
    parameter.set_value(0.4f);
    parameter.set_value_by_morph(0.6f);
    EXPECT_TRUE(log.empty());
}

TEST_F(ParameterListeners, AListenerRemovingItselfWhileNotifiedDoesNotHideTheNext)
{
    parameter.add_listener(&first);
    parameter.add_listener(&second);
    parameter.add_listener(&third);
    // Changes the list while the parameter is in the middle of notifying it. Plain iteration by
    // index would move second into the freed place and skip it in that round.
    first.when_notified = [this](Parameter* notifying) { notifying->remove_listener(&first); };

    parameter.set_value(0.2f);
    parameter.set_value(0.3f);

    // The first change reaches all three, including the one that removes itself; the second change
    // reaches the remaining two.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "third", "second", "third"}));
}

TEST(ParameterToggle, FlipsThroughSetValueAndAnswersTheNewState)
{
    BoolParameter parameter(false, "T_0_on", "T_on");
    RecordingListener listener;
    parameter.add_listener(&listener);

    EXPECT_TRUE(parameter.toggle());
    EXPECT_FALSE(parameter.toggle());
    // With true passed the switch is left on instead of flipped: this call turns it on, and the
    // next one returns true without any event, which is why only three events are recorded.
    EXPECT_TRUE(parameter.toggle(true));
    EXPECT_TRUE(parameter.toggle(true));

    EXPECT_EQ(listener.events, (std::vector<HeardEvent>{{Heard::value_changed, 1.0f},
                                                        {Heard::value_changed, 0.0f},
                                                        {Heard::value_changed, 1.0f}}));
}
}  // namespace
}  // namespace velkora

namespace velkora
{
namespace
{
// Hosts and files can hand over NaN; no setter may store it.
TEST(ParameterNaN, EverySetterRefusesToStoreNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Parameter plain(-1.0f, 1.0f, 0.5f, 2000, "T_0_plain", "T_plain", 0.3f);
    BoolParameter toggle(true, "T_0_toggle", "T_toggle");
    IntParameter whole(-2, 2, 1, "T_0_whole", "T_whole");
    // The list holds base pointers so that the same calls go through the overrides of all three
    // kinds.
    for (Parameter* parameter : std::initializer_list<Parameter*>{&plain, &toggle, &whole})
    {
        // Checked on its own before the other setters run, because a later setter could replace a
        // NaN stored here and hide it.
        parameter->set_value(nan);
        EXPECT_FALSE(std::isnan(parameter->get_value())) << parameter->get_info().name;
        parameter->set_value_by_automation(nan);
        parameter->set_value_by_morph(nan);
        parameter->set_value_silently(nan);
        EXPECT_FALSE(std::isnan(parameter->get_value())) << parameter->get_info().name;
    }
    plain.set_modulation_amount(nan);
    // The amount does not keep its earlier 0.3; NaN turns into 0.
    EXPECT_EQ(plain.get_modulation_amount(), 0.0f);
}
}  // namespace
}  // namespace velkora
