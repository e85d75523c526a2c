/*
 * Checks the processor's parameter layout as a host sees it: exactly three parameters, in the
 * order blend, character and bypass, with their names, defaults, ranges, step counts and texts.
 * The blend value is held between 0 and 0.25 and shown as a percent of that quarter range. The
 * last two tests check how it is shown at every legal value and how typed text is read back. The
 * fixture owns one processor and reaches each parameter through apvts by ID.
 */
#include "engine/DuskBrindleAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
struct ParameterLayoutTest : ::testing::Test
{
    DuskBrindleAudioProcessor processor;

    // Callers must pass an ID from the layout, because the returned pointer is dereferenced as it
    // is.
    juce::RangedAudioParameter& parameter (const char* id) { return *processor.apvts.getParameter (id); }
};
} // namespace

TEST_F (ParameterLayoutTest, ListsMixCharacterBypassInOrder)
{
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 3);

    const char* ids[]{"blend", "character", "bypass"};
    const char* names[]{"Mix", "Character", "Bypass"};

    for (int i = 0; i < 3; ++i)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->paramID, ids[i]);
        EXPECT_EQ (withId->getName (100), names[i]);
        EXPECT_EQ (withId->getLabel(), juce::String());
        EXPECT_TRUE (withId->isAutomatable());
        EXPECT_FALSE (withId->isMetaParameter());
        EXPECT_EQ (withId->getCategory(), juce::AudioProcessorParameter::genericParameter);
    }
}

TEST_F (ParameterLayoutTest, DefaultsAndTheirTexts)
{
    struct Case
    {
        const char* id;
        float raw, normalised;
        const char* text;
        int numSteps;
    };

    // A raw blend of 0.25 is the top of its range, so its normalised value is 1 and it shows as
    // 100%. Character 1 is the middle of three choices, at normalised 0.5.
    const Case cases[]{
        {"blend", 0.25f, 1.0f, "100%", juce::AudioProcessor::getDefaultNumParameterSteps()},
        {"character", 1.0f, 0.5f, "Dusk", 3},
        {"bypass", 0.0f, 0.0f, "Off", 2},
    };

    for (const auto& c : cases)
    {
        auto& p = parameter (c.id);
        EXPECT_EQ (processor.apvts.getRawParameterValue (c.id)->load(), c.raw) << c.id;
        EXPECT_EQ (p.getDefaultValue(), c.normalised) << c.id;
        EXPECT_EQ (p.getValue(), c.normalised) << c.id;
        EXPECT_EQ (p.getCurrentValueAsText(), c.text) << c.id;
        EXPECT_EQ (p.getNumSteps(), c.numSteps) << c.id;
    }
}

// The range runs linearly from 0 to 0.25 in steps of 0.001, which gives 250 steps.
TEST_F (ParameterLayoutTest, MixRangeIsAQuarterInThousandths)
{
    const auto& range = parameter ("blend").getNormalisableRange();
    EXPECT_EQ (range.start, 0.0f);
    EXPECT_EQ (range.end, 0.25f);
    EXPECT_EQ (range.interval, 0.001f);
    EXPECT_EQ (range.skew, 1.0f);
    EXPECT_FALSE (range.symmetricSkew);
}

TEST_F (ParameterLayoutTest, ChoiceAndSwitchTexts)
{
    auto& character = parameter ("character");
    EXPECT_EQ (character.getText (0.0f, 128), "Silk");
    EXPECT_EQ (character.getText (0.5f, 128), "Dusk");
    EXPECT_EQ (character.getText (1.0f, 128), "Air");

    auto& bypass = parameter ("bypass");
    EXPECT_EQ (bypass.getText (0.0f, 128), "Off");
    EXPECT_EQ (bypass.getText (1.0f, 128), "On");
}

TEST_F (ParameterLayoutTest, MixTextAtKnownValues)
{
    struct Case
    {
        float normalised;
        const char* text;
    };

    // The percent shown is the raw value * 400. For example, 0.004 is raw 0.001, which is 0.4% and
    // shows as "0%", while 0.508 is raw 0.127, which is 50.8% and shows as "51%".
    const Case cases[]{
        {0.0f, "0%"},
        {0.004f, "0%"},
        {0.008f, "1%"},
        {0.012f, "1%"},
        {0.016f, "2%"},
        {0.02f, "2%"},
        {0.024f, "2%"},
        {0.5f, "50%"},
        {0.504f, "50%"},
        {0.508f, "51%"},
        {0.996f, "100%"},
        {1.0f, "100%"},
        // Between grid points the value is snapped before it is shown: 0.0014 becomes 0.001.
        {0.0056f, "0%"},
    };

    auto& blend = parameter ("blend");

    // A maximum length of 0 must give the same text as a maximum length of 128.
    for (const auto& c : cases)
        for (const auto maximumLength : {128, 0})
            EXPECT_EQ (blend.getText (c.normalised, maximumLength), c.text) << c.normalised;
}

TEST_F (ParameterLayoutTest, MixTextAcrossEveryLegalValue)
{
    auto& blend = parameter ("blend");

    for (int step = 0; step <= 250; ++step)
    {
        // step * 0.4 has a fractional part of 0, .2, .4, .6 or .8, so rounding to nearest is exact here.
        const auto expectedPercent = (4 * step + 5) / 10;
        // For example, step 127 is raw 0.127, which is 50.8%, and (508 + 5) / 10 = 51.
        const auto normalised = blend.convertTo0to1 ((float) step * 0.001f);
        EXPECT_EQ (blend.getText (normalised, 128), juce::String (expectedPercent) + "%") << step;
    }
}

// Typed text is read as a raw value, not as a percent: "0.1" becomes 0.1 / 0.25 = 0.4 and shows as
// 40%. A trailing percent sign is ignored, and out-of-range values clamp, so 50 gives 1 and -3
// gives 0.
TEST_F (ParameterLayoutTest, TypedMixTextIsARealValue)
{
    struct Case
    {
        const char* typed;
        float normalised;
        const char* shown;
    };

    const Case cases[]{
        {"0.1", 0.4f, "40%"},  {"0.125", 0.5f, "50%"}, {"50", 1.0f, "100%"},
        {"50%", 1.0f, "100%"}, {"-3", 0.0f, "0%"},
    };

    auto& blend = parameter ("blend");

    for (const auto& c : cases)
    {
        const auto normalised = blend.getValueForText (c.typed);
        EXPECT_NEAR (normalised, c.normalised, 1e-6f) << c.typed;
        EXPECT_EQ (blend.getText (normalised, 128), c.shown) << c.typed;
    }
}
