#pragma once

#include <juce_core/juce_core.h>

namespace velkora
{
// juce::String::getDoubleValue for text from outside (files, hosts, typing).
// JUCE accumulates an exponent's digits in an int, so a long exponent such as
// "1e99999999999" overflows it (undefined behaviour, and a wrong sign of the
// result). Exponent runs are cut to the most digits that int holds, which reads
// the same value: beyond about 330 every exponent already gives infinity or 0.
inline double number_from_text(const juce::String& text)
{
    if (!text.containsAnyOf("eE"))
        return text.getDoubleValue();
    constexpr int MOST_EXPONENT_DIGITS = 9;
    const juce::String longest_exponent = juce::String::repeatedString("9", MOST_EXPONENT_DIGITS);

    juce::String bounded;
    auto rest = text.getCharPointer();
    juce::juce_wchar before = 0;
    juce::juce_wchar before_that = 0;
    while (!rest.isEmpty())
    {
        const bool after_exponent_mark = before == 'e' || before == 'E'
                                         || ((before == '+' || before == '-') && (before_that == 'e' || before_that == 'E'));
        if (after_exponent_mark && juce::CharacterFunctions::isDigit(*rest))
        {
            // Leading zeros never overflow; only the digits after them count.
            while (*rest == '0')
                ++rest;
            auto digits_end = rest;
            int digits = 0;
            while (juce::CharacterFunctions::isDigit(*digits_end))
            {
                ++digits_end;
                ++digits;
            }
            bounded += digits > MOST_EXPONENT_DIGITS ? longest_exponent
                       : digits == 0                 ? juce::String("0")
                                                     : juce::String(rest, digits_end);
            rest = digits_end;
            before = '0';
            before_that = 0;
            continue;
        }
        before_that = before;
        before = rest.getAndAdvance();
        bounded += juce::String::charToString(before);
    }
    return bounded.getDoubleValue();
}
}  // namespace velkora
