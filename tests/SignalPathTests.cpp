#include "PlainSignalPath.h"
#include "PreparedProcessor.h"
#include "Signals.h"

#include <gtest/gtest.h>

namespace
{
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

struct Setting
{
    double sampleRate;
    int numChannels;
    int preparedBlockSize;
    int largestBlockSent;
};

/** Runs the processor and the plain JUCE version side by side over a long mixed programme: loud
    and faint harsh noise, silence, levels either side of the release point, blocks of every size,
    and "blend" and "character" changing as it goes. Everything must agree bit for bit. */
void expectSameAsPlainJuce (const Setting& setting)
{
    PreparedProcessor prepared (setting.sampleRate, setting.preparedBlockSize, setting.numChannels);
    PlainSignalPath plain;
    plain.prepare (setting.sampleRate, juce::jmax (setting.preparedBlockSize, setting.largestBlockSent),
                   setting.numChannels);
    juce::Random random (99);

    for (int blockIndex = 0; blockIndex < 1500; ++blockIndex)
    {
        if (blockIndex % 150 == 0)
        {
            prepared.set ("blend", 0.25f * random.nextFloat());
            prepared.set ("character", (float) random.nextInt (3));
        }

        const auto blend = prepared.processor.apvts.getRawParameterValue ("blend")->load();
        const auto character = (int) prepared.processor.apvts.getRawParameterValue ("character")->load();

        auto input = prepared.makeBuffer (random.nextInt ({0, setting.largestBlockSent + 1}));
        const auto kind = (blockIndex / 40) % 5;
        if (kind == 1)
            Signals::silence (input);
        else
            Signals::harshNoise (input, kind == 2 ? -57.0 : kind == 3 ? -63.0 : -3.0 * kind, random);

        auto expected = input;
        plain.process (expected, blend, character);
        prepared.process (input);

        const auto where = "block " + std::to_string (blockIndex);

        for (int channel = 0; channel < input.getNumChannels(); ++channel)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_TRUE (sameBits (input.getSample (channel, i), expected.getSample (channel, i)))
                    << where << ", channel " << channel << ", sample " << i;

        ASSERT_TRUE (sameBits (prepared.processor.inputLevel.load(), plain.inputLevel)) << where;
        ASSERT_TRUE (sameBits (prepared.processor.outputLevel.load(), plain.outputLevel)) << where;
        ASSERT_EQ (prepared.processor.correctionActive.load(), plain.correctionActive) << where;

        for (int band = 0; band < DuskBrindleAudioProcessor::numBands; ++band)
            ASSERT_TRUE (sameBits (prepared.processor.getBandCutDb (band),
                                   plain.bandGainDb[(size_t) band].getCurrentValue()))
                << where << ", band " << band;
    }
}
} // namespace

TEST (SignalPath, MatchesPlainJuceProcessingBitForBit)
{
    const Setting settings[]{
        {44100.0, 2, 512, 512},
        {48000.0, 1, 512, 512},
        {96000.0, 2, 256, 256},
        {44100.0, 1, 64, 64},
    };

    for (const auto& setting : settings)
    {
        SCOPED_TRACE (juce::String (setting.sampleRate) + " Hz, " + juce::String (setting.numChannels) +
                      " channels");
        expectSameAsPlainJuce (setting);
    }
}

// The mixer keeps only as many dry samples as the block size announced at activation; a host that
// then sends longer blocks must still get every sample blended as if the mixer had room for it all.
TEST (SignalPath, BlocksLongerThanAnnouncedComeOutAsIfAnnounced)
{
    expectSameAsPlainJuce ({48000.0, 2, 64, 1500});
}

TEST (SignalPath, DeactivationClearsTheFiltersButNotTheCuts)
{
    PreparedProcessor prepared (44100.0, 512, 2);
    PlainSignalPath plain;
    plain.prepare (44100.0, 512, 2);
    juce::Random random (5);

    auto runBoth = [&] (int numBlocks)
    {
        for (int i = 0; i < numBlocks; ++i)
        {
            auto input = prepared.makeBuffer();
            Signals::harshNoise (input, -6.0, random);
            auto expected = input;
            plain.process (expected, 0.25f, 1);
            prepared.process (input);

            for (int channel = 0; channel < 2; ++channel)
                for (int s = 0; s < input.getNumSamples(); ++s)
                    ASSERT_TRUE (sameBits (input.getSample (channel, s), expected.getSample (channel, s)));
        }
    };

    runBoth (50);
    const auto cutBefore = prepared.processor.getBandCutDb (5);
    ASSERT_LT (cutBefore, 0.0f);

    prepared.processor.releaseResources();
    plain.release();
    EXPECT_EQ (prepared.processor.getBandCutDb (5), cutBefore);

    runBoth (50);
}
