#include "BundleTest.h"

#include <string>

using namespace Steinberg;
using namespace contract;

namespace
{
using Bytes = std::vector<uint8_t>;

const auto mixId = parameterIdFor ("blend");

// The processor's part of a state, as text: the plug-in's block, before the client's trailer of 60 bytes.
std::string processorPart (const Bytes& state)
{
    return std::string (state.begin(), state.end() - 60);
}

Bytes blockWithMix (const std::string& text)
{
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <DuskBrindle><PARAM id=\"blend\" value=\"";
    return processorBlockWithText (head + text + "\"/></DuskBrindle>");
}

std::string withZeros (const char* head, size_t zeros, const char* tail)
{
    return head + std::string (zeros, '0') + tail;
}

/*  Mix as a project file or a user's typing gives it, and the normalized value it must set. A text that
    overflows JUCE's number reader read as a wrapped exponent: before the mend, a saved or typed
    "0.2e4294967296" gave Mix 80 %, "1e2187483647" 0 % and "0.2e-4294967296" 80 %.
*/
struct Case
{
    std::string text;
    double normalized;
    bool overflowsJuce;
};

const Case cases[]{
    {"0.2e4294967296", 1.0, true},
    {"1e2187483647", 1.0, true},
    {"0.2e-4294967296", 0.0, true},
    {"1e999999999", 1.0, false},
    {"0.2e-999999999", 0.0, false},
    {"1e2147483647", 1.0, false},
    {"1e2147483648", 1.0, true},
    {"0.2e-2147483648", 0.0, true},
    {"0.0125e0000000000001", 0.5, false},
    {"0.2e000000000004294967296", 1.0, true},
    {"-0.2e+4294967296", 0.0, true},
    {"+0.2e+4294967296", 1.0, true},
    // 100 whole digits raise the exponent by 82; 3000 digits only fit in a project file.
    {withZeros ("1", 99, "e2147483565"), 1.0, false},
    {withZeros ("1", 99, "e2147483566"), 1.0, true},
    {withZeros ("-1", 2999, "e2147481000"), 0.0, true},
    {withZeros ("1", 2999, "e-2147483647"), 0.0, false},
    // JUCE's own reading, as before.
    {"0.125", 0.5, false},
    {"50%", 1.0, false},
    {"-3", 0.0, false},
};

// The longest text a host's String128 carries.
constexpr size_t longestTypedText = 127;
} // namespace

class LongExponents : public BundleTest
{
protected:
    static void setMixFromHost (brindle::PluginInstance& plugin, double normalized)
    {
        auto in = owned (new brindle::ParameterChanges());
        in->add (mixId, normalized);
        ASSERT_EQ (plugin.flushParameters (in), kResultTrue);
    }
};

TEST_F (LongExponents, SavedMixIsReadAsTheNumberItIsAndSavedAsJuceWritesIt)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text.substr (0, 60));

        auto plugin = createInstance();
        setMixFromHost (*plugin, 0.4);
        plugin->getState();

        ASSERT_EQ (plugin->setState (blockWithMix (c.text)), kResultTrue);
        const auto state = plugin->getState();
        EXPECT_DOUBLE_EQ (readSavedValue (state, "blend").value_or (-1.0), 0.25 * c.normalized);

        // A text that JUCE's reader would overflow is written as the value set, as any host setting is.
        if (c.overflowsJuce)
        {
            auto setByHost = createInstance();
            setMixFromHost (*setByHost, c.normalized);
            EXPECT_EQ (processorPart (state), processorPart (setByHost->getState()));
        }

        auto reopened = createInstance();
        ASSERT_EQ (reopened->setState (state), kResultTrue);
        EXPECT_EQ (reopened->getState(), state);
    }
}

TEST_F (LongExponents, TypedMixIsReadAsTheNumberItIs)
{
    for (const auto& c : cases)
    {
        if (c.text.size() > longestTypedText)
            continue;

        SCOPED_TRACE (c.text);
        const auto value = instance->getParamValueForText (mixId, c.text);

        ASSERT_TRUE (value.has_value());
        EXPECT_DOUBLE_EQ (*value, c.normalized);
    }
}
