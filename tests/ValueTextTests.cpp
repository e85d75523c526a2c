#include "engine/ValueText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace
{
constexpr double inf = std::numeric_limits<double>::infinity();

std::uint64_t bitsOf (double value)
{
    std::uint64_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

std::string zeros (size_t count)
{
    return std::string (count, '0');
}

// A mantissa of a thousand whole digits is read by JUCE with an exponent raised by 982.
const std::string thousandDigits = "1" + zeros (999);
const std::string threeThousandDigits = "1" + zeros (2999);
} // namespace

TEST (ValueText, ReadsEachTextAsTheNumberItIs)
{
    struct Case
    {
        std::string text;
        double number;
        bool overflowsJuce;
    };

    const Case cases[]{
        {"0.2e4294967296", inf, true},
        {"1e2187483647", inf, true},
        {"0.2e-4294967296", 0.0, true},
        // Nine significant digits in the exponent, then ten up to 2^31 - 1 and beyond.
        {"1e999999999", inf, false},
        {"1e-999999999", 0.0, false},
        {"1e2147483647", inf, false},
        {"1e-2147483647", 0.0, false},
        {"1e2147483648", inf, true},
        {"1e-2147483648", 0.0, true},
        {"1e9999999999", inf, true},
        // Zeros before the exponent's digits are not significant, however many.
        {"0.0125e0000000000001", 0.125, false},
        {"2e-000000000002147483647", 0.0, false},
        {"0.2e000000000004294967296", inf, true},
        // Signs on the mantissa and on the exponent; a zero keeps the mantissa's sign.
        {"-0.2e+4294967296", -inf, true},
        {"+0.2e+4294967296", inf, true},
        {"-0.2e-4294967296", -0.0, true},
        {" \t\n-7e-99999999999 dB", -0.0, true},
        // JUCE reads a zero mantissa with a large exponent as infinite ("0e400" too), and so this.
        {"0e4294967296", inf, true},
        {"-.0e4294967296", -inf, true},
        // The whole digits beyond the 18th raise the exponent: 982 of them, so 2147482665 is the
        // largest exponent JUCE adds them to without overflowing.
        {thousandDigits + "e2147482665", inf, false},
        {thousandDigits + "e2147482666", inf, true},
        {"-" + threeThousandDigits + "e2147481000", -inf, true},
        {threeThousandDigits + "e-2147483647", 0.0, false},
        {threeThousandDigits + "e-4294967296", 0.0, true},
        // Digits after the point and zeros before the first significant digit count for nothing.
        {"0." + threeThousandDigits + "e2147483647", inf, false},
        {zeros (3000) + "2e2147483647", inf, false},
        // Nothing that JUCE reads as an exponent: a word, or no digit before the 'e'.
        {"infe99999999999", inf, false},
        {"-nan99999999999", std::nan (""), false},
        {".e99999999999", 0.0, false},
        {"-e99999999999", 0.0, false},
        {"1e", 1.0, false},
        {"1e-", 1.0, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text.substr (0, 60));

        EXPECT_EQ (ValueText::overflowsJuceReader (juce::String (c.text)), c.overflowsJuce);
        const auto number = ValueText::toNumber (juce::String (c.text));

        if (std::isnan (c.number))
            EXPECT_TRUE (std::isnan (number));
        else
            EXPECT_EQ (bitsOf (number), bitsOf (c.number)) << number;
    }
}

TEST (ValueText, VarsThatHoldNoTextConvertAsJuceConvertsThem)
{
    const juce::var number (0.375), whole (3), yes (true), nothing;
    juce::MemoryBlock bytes ("0.2e4294967296", 14);
    const juce::var binary (bytes);

    for (const auto* value : {&number, &whole, &yes, &nothing, &binary})
    {
        EXPECT_EQ (bitsOf (ValueText::toNumber (*value)), bitsOf ((double) *value));
        EXPECT_FALSE (ValueText::overflowsJuceReader (*value));
    }

    EXPECT_EQ (ValueText::toNumber (juce::var ("0.2e-4294967296")), 0.0);
    EXPECT_TRUE (ValueText::overflowsJuceReader (juce::var ("0.2e-4294967296")));
}

namespace
{
/*  Texts that JUCE's reader takes without overflowing, of every shape it walks through: white space,
    signs, leading zeros, short and long mantissas with and without a point, exponents of up to nine
    digits and right up to the largest that doesn't overflow once the mantissa's extra digits are added,
    the words JUCE knows, texts without digits, and junk after the number.
*/
class NonOverflowingTexts
{
public:
    std::string next()
    {
        std::string text;

        for (auto n = below (4); n > 0; --n)
            text += pick ({" ", "\t", "\n", "\r", "\v", "\f", "\xc2\xa0", "\xe3\x80\x80"});

        text += pick ({"", "", "-", "+"});

        const auto shape = below (20);

        if (shape == 0)
            text += pick ({"nan", "NaN", "inf", "INF", "Infinity", "no", "i", "n"}) + anyExponent();
        else if (shape == 1)
            text += pick ({"", "."}) + anyExponent();
        else
            text += number();

        return text + pick ({"", "", "%", " dB", "x", "e", "E+", "-", ",5", "\xc2\xb5"});
    }

private:
    std::string number()
    {
        std::string mantissa = zeros ((size_t) (below (4) == 0 ? below (30) : below (3)));
        auto significantWholeDigits =
            below (4) == 0 ? (below (3) == 0 ? 100 + below (1500) : below (40)) : below (8);

        if (significantWholeDigits > 0)
            mantissa += digits (significantWholeDigits, true);

        if (below (2) == 0)
            mantissa += "." + digits (below (3) == 0 ? below (40) : below (6), false);

        if (mantissa.find_first_of ("0123456789") == std::string::npos)
            mantissa += "0";

        if (below (3) == 0)
            return mantissa;

        // JUCE adds the whole digits beyond the 18th to the exponent.
        const auto extra = (std::int64_t) std::max (0, significantWholeDigits - 18);
        const auto sign = pick ({"", "+", "-"});
        std::int64_t magnitude;

        switch (below (4))
        {
            case 0:
                magnitude = below (400);
                break;
            case 1:
                magnitude = (std::int64_t) (random() % 1000000000);
                break;
            case 2:
                magnitude = INT_MAX - (sign == "-" ? 0 : extra) - below (3);
                break;
            default:
                magnitude = INT_MAX - (sign == "-" ? 0 : extra) - below (100000);
                break;
        }

        const auto exponentDigits = below (8) == 0 ? std::string() : std::to_string (magnitude);
        return mantissa + pick ({"e", "E"}) + sign + zeros ((size_t) (below (4) == 0 ? below (20) : 0)) +
               exponentDigits;
    }

    // The exponent of a text in which JUCE finds no digits before it: never read, however long.
    std::string anyExponent()
    {
        return below (2) == 0 ? std::string() : "e" + pick ({"", "-", "+"}) + digits (1 + below (25), true);
    }

    std::string digits (int count, bool firstSignificant)
    {
        std::string text;

        for (int i = 0; i < count; ++i)
            text += (char) ('0' + (i == 0 && firstSignificant ? 1 + below (9) : below (10)));

        return text;
    }

    std::string pick (std::initializer_list<const char*> choices)
    {
        return *(choices.begin() + below ((int) choices.size()));
    }

    int below (int bound) { return (int) (random() % (std::uint64_t) bound); }

    std::mt19937_64 random{20240611};
};
} // namespace

TEST (ValueText, ReadsEveryTextThatDoesntOverflowJuceBitForBitAsJuceDoes)
{
    NonOverflowingTexts texts;

    for (int i = 0; i < 300000; ++i)
    {
        const auto text = texts.next();
        const juce::String juceText (juce::CharPointer_UTF8 (text.c_str()));

        ASSERT_FALSE (ValueText::overflowsJuceReader (juceText)) << text;
        ASSERT_EQ (bitsOf (ValueText::toNumber (juceText)), bitsOf (juceText.getDoubleValue())) << text;
    }
}
