/*
 * Checks a freshly built DuskBrindleAudioProcessor without preparing it or running audio: its
 * starting meter and parameter values, its bus setup, which channel layouts it accepts, its fixed
 * answers, its single program, and that it can be destroyed unprepared. Each test builds its own
 * instance, so no state passes between tests, and the layout test feeds hand-built layouts through
 * layoutOf.
 */
#include "engine/DuskBrindleAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

// Builds a layout with exactly one input bus and one output bus, the same shape as the single bus
// each way that the processor declares, so isBusesLayoutSupported sees what a host would offer.
juce::AudioProcessor::BusesLayout layoutOf (const Set& in, const Set& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}
} // namespace

TEST (ProcessorObject, StartsAtRestWithDefaults)
{
    DuskBrindleAudioProcessor processor;

    EXPECT_EQ (processor.inputLevel.load(), 0.0f);
    EXPECT_EQ (processor.outputLevel.load(), 0.0f);
    EXPECT_FALSE (processor.correctionActive.load());
    // Raw parameter values are in the parameters' own units rather than 0 to 1, so these defaults
    // compare exactly as written.
    EXPECT_EQ (processor.apvts.getRawParameterValue ("blend")->load(), 0.25f);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("character")->load(), 1.0f);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("bypass")->load(), 0.0f);
}

TEST (ProcessorObject, HasOneStereoBusEachWay)
{
    DuskBrindleAudioProcessor processor;

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabled());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabled());
}

TEST (ProcessorObject, AcceptsOnlyMatchingMonoOrStereo)
{
    struct Case
    {
        Set in, out;
        bool accepted;
    };

    // Only the two rows with the same mono or stereo set on both sides are accepted. The
    // discreteChannels(2) row shows that a count of two channels alone is not enough.
    const Case cases[]{
        {Set::mono(), Set::mono(), true},
        {Set::stereo(), Set::stereo(), true},
        {Set::mono(), Set::stereo(), false},
        {Set::stereo(), Set::mono(), false},
        {Set::disabled(), Set::disabled(), false},
        {Set::disabled(), Set::mono(), false},
        {Set::disabled(), Set::stereo(), false},
        {Set::createLCR(), Set::createLCR(), false},
        {Set::quadraphonic(), Set::quadraphonic(), false},
        {Set::discreteChannels (2), Set::discreteChannels (2), false},
    };

    DuskBrindleAudioProcessor processor;

    // The streamed descriptions name the failing row, which EXPECT_EQ alone would not say.
    for (const auto& c : cases)
        EXPECT_EQ (processor.isBusesLayoutSupported (layoutOf (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST (ProcessorObject, ReportsItsFixedAnswers)
{
    DuskBrindleAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Dusk Brindle");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
}

TEST (ProcessorObject, HasOneUnnamedProgramThatIgnoresChanges)
{
    DuskBrindleAudioProcessor processor;

    EXPECT_EQ (processor.getNumPrograms(), 1);
    // Program 3 does not exist. The processor still reports program 0 afterwards, and renaming
    // leaves every name empty, out-of-range indices included.
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    processor.changeProgramName (0, "Renamed");

    for (const auto index : {0, 1, -1, 99})
        EXPECT_EQ (processor.getProgramName (index), juce::String());
}

TEST (ProcessorObject, IsDestroyedCleanlyWithoutPreparation)
{
    // Destroyed through reset() without prepareToPlay ever being called. The test passes if
    // teardown does not crash.
    auto processor = std::make_unique<DuskBrindleAudioProcessor>();
    processor.reset();
    SUCCEED();
}
