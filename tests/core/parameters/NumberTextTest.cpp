/*
 * Checks number_from_text against fixed values and against JUCE's own conversion, above all for
 * exponents that do not fit a 32-bit int.
 */
#include "parameters/NumberText.h"

#include <gtest/gtest.h>

#include <limits>

namespace velkora
{
namespace
{
TEST(NumberText, ReadsAsJuceDoesWithAnyExponentLength)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* text;
        double value;
    };
    // Reading stops at the first character that does not fit: "12.5x" gives 12.5 and
    // "1e5e99999999999" gives 1e5. The last two exponents lie just outside the int range.
    for (const Case& test : {Case{"0.25", 0.25}, Case{"  -1.5e2 ", -150.0}, Case{"12.5x", 12.5}, Case{"", 0.0},
                             Case{"5e", 5.0}, Case{"2E00", 2.0}, Case{"1e+0000000000000005", 1e5},
                             Case{"1e99999999999", inf}, Case{"-1e99999999999", -inf},
                             Case{"1e-99999999999", 0.0}, Case{"1e5e99999999999", 1e5},
                             Case{"3e-2147483649", 0.0}, Case{"7e2147483648", inf}})
    {
        SCOPED_TRACE(test.text);
        // Compared exactly, without a tolerance.
        EXPECT_EQ(number_from_text(test.text), test.value);
    }
    // Short exponents are left to JUCE unchanged.
    for (const char* text : {"1.0000000000000000001e-5", "123456789012345678901234567890e-20", "-4.2E+7"})
        EXPECT_EQ(number_from_text(text), juce::String(text).getDoubleValue()) << text;
}
}  // namespace
}  // namespace velkora
