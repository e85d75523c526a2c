#include "ValueText.h"

#include <limits>

namespace
{
using Position = juce::String::CharPointerType;

// JUCE keeps 17 significant digits and one more for rounding; each whole digit beyond them raises the
// exponent by one.
constexpr int keptSignificantDigits = 18;

constexpr juce::int64 largestJuceInt = std::numeric_limits<int>::max();

// Exponents past this are all alike: far beyond any double, and far enough from the limit of 64 bits that
// neither another digit nor the count of a text's digits can overflow.
constexpr juce::int64 exponentCeiling = 1000000000000000;

// Beyond these, JUCE decides by the exponent alone (std::numeric_limits<double>::min_exponent10 - 1 and
// max_exponent10 + 1): below the first the value is zero, above the second infinite.
constexpr juce::int64 lowestWrittenExponent = std::numeric_limits<double>::min_exponent10 - 1;
constexpr juce::int64 highestWrittenExponent = std::numeric_limits<double>::max_exponent10 + 1;

/*  What JUCE's CharacterFunctions::readDoubleValue takes from a text, found by the very walk it makes over
    the same characters: the same white space (its findEndOfWhitespace asks the C library, so it depends
    on the locale), the same byte-wise digit test, the same early returns. Only the counts are 64-bit and
    stop at a ceiling instead of overflowing.
*/
struct NumberParts
{
    bool isNegative = false;
    bool readsExponent = false; // JUCE gets as far as an 'e' after digits
    juce::int64 exponent = 0;   // as written after the 'e', with its sign
    juce::int64 extraDigits = 0;
    Position firstSignificantDigit{nullptr};
};

NumberParts partsOf (const juce::String& text)
{
    NumberParts parts;
    auto position = text.getCharPointer().findEndOfWhitespace();
    const auto sign = *position;

    if (sign == '-' || sign == '+')
    {
        parts.isNegative = sign == '-';
        ++position;
    }

    int numSignificantDigits = 0;
    auto pointFound = false, leadingZeros = false;

    for (;;)
    {
        if (position.isDigit())
        {
            const auto digitPosition = position;
            const auto digit = (int) position.getAndAdvance() - '0';

            if (numSignificantDigits >= keptSignificantDigits)
            {
                if (!pointFound)
                    ++parts.extraDigits;

                continue;
            }

            // JUCE skips zeros before the first significant digit of the whole part only; after the point
            // it keeps them, and counts them among the significant digits.
            if (!pointFound && numSignificantDigits == 0 && digit == 0)
            {
                leadingZeros = true;
                continue;
            }

            if (numSignificantDigits++ == 0)
                parts.firstSignificantDigit = digitPosition;
        }
        else if (!pointFound && *position == '.')
        {
            ++position;
            pointFound = true;
        }
        else
        {
            break;
        }
    }

    // No digit at all ("nan", "inf" and other words among them): JUCE returns before it looks for an
    // exponent.
    if (!leadingZeros && numSignificantDigits == 0)
        return parts;

    if (*position != 'e' && *position != 'E')
        return parts;

    parts.readsExponent = true;
    const auto exponentSign = *++position;

    if (exponentSign == '-' || exponentSign == '+')
        ++position;

    juce::int64 magnitude = 0;

    while (position.isDigit())
    {
        const auto digit = (int) position.getAndAdvance() - '0';

        if (magnitude < exponentCeiling)
            magnitude = magnitude * 10 + digit;
    }

    parts.exponent = exponentSign == '-' ? -magnitude : magnitude;
    return parts;
}

/*  JUCE gathers the exponent's digits in an int, adds the extra digits, counted in an int as well, to it
    (after negating the digits' value when the exponent has a '-'), and negates the sum when it is
    negative but not below -308, which can't overflow.
*/
bool overflows (const NumberParts& parts)
{
    if (parts.extraDigits > largestJuceInt)
        return true;

    if (!parts.readsExponent)
        return false;

    const auto magnitude = parts.exponent < 0 ? -parts.exponent : parts.exponent;
    return magnitude > largestJuceInt || parts.extraDigits + parts.exponent > largestJuceInt;
}
} // namespace

double ValueText::toNumber (const juce::String& text)
{
    const auto parts = partsOf (text);

    if (!overflows (parts))
        return text.getDoubleValue();

    // JUCE's decision on the whole exponent, taken here with exact arithmetic.
    const auto exponent = parts.extraDigits + parts.exponent;

    if (exponent < lowestWrittenExponent)
        return parts.isNegative ? -0.0 : 0.0;

    if (exponent > highestWrittenExponent)
        return parts.isNegative ? -std::numeric_limits<double>::infinity()
                                : std::numeric_limits<double>::infinity();

    // Only a mantissa of more than 2^31 - 310 whole digits, with an exponent that takes nearly all of them
    // back, gets here. JUCE writes its first 18 digits before the exponent for strtod; the same digits
    // with the whole exponent are a text that JUCE reads without overflowing, to the same number.
    const juce::String keptDigits (parts.firstSignificantDigit, (size_t) keptSignificantDigits);
    return ((parts.isNegative ? "-" : "") + keptDigits + "e" + juce::String (exponent)).getDoubleValue();
}

double ValueText::toNumber (const juce::var& value)
{
    return value.isString() ? toNumber (value.toString()) : (double) value;
}

bool ValueText::overflowsJuceReader (const juce::String& text)
{
    return overflows (partsOf (text));
}

bool ValueText::overflowsJuceReader (const juce::var& value)
{
    return value.isString() && overflowsJuceReader (value.toString());
}
