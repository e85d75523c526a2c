#include "PreparedProcessor.h"
#include "Signals.h"

#include <gtest/gtest.h>

namespace
{
/** An 18 kHz tone with a quieter 1 kHz tone under it: band 5 stands a fraction of a dB below the
    full-band level, more than 21 dB over its "Air" threshold, so its target stays at the 18 dB limit.
    Were the detector to listen to the corrected output, the cut would take the band back under
    its threshold and the target would back off instead of holding. */
struct HarshTone
{
    explicit HarshTone (PreparedProcessor& p)
        : prepared (p)
    {
        prepared.set ("character", 2.0f);
    }

    void processBlocks (int numBlocks, bool bypassEveryOther = false)
    {
        for (int i = 0; i < numBlocks; ++i)
        {
            if (bypassEveryOther)
                processOne (true);

            processOne (false);
        }
    }

    void processOne (bool bypassed)
    {
        prepared.set ("bypass", bypassed ? 1.0f : 0.0f);
        auto buffer = prepared.makeBuffer();
        Signals::sine (buffer, 18000.0, -6.0, prepared.sampleRate, tonePhase);
        Signals::addSine (buffer, 1000.0, -18.0, prepared.sampleRate, fillerPhase);
        prepared.process (buffer);
    }

    PreparedProcessor& prepared;
    double tonePhase = 0.0, fillerPhase = 0.0;
};

int stepsPerGlide (double sampleRate)
{
    return (int) std::floor (0.05 * sampleRate);
}
} // namespace

// The glide takes one step per processed block, whatever the block's length: a constant target is
// reached after exactly floor(0.05 * rate) blocks, and bypassed blocks do not count.
TEST (GainGlide, HeldAtTheLimitTheCutLandsAfterExactlyOneStepPerBlock)
{
    struct Case
    {
        double sampleRate;
        int blockSize;
        bool bypassEveryOther;
    };

    const Case cases[]{{44100.0, 64, false}, {48000.0, 32, false}, {44100.0, 16, true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, " + juce::String (c.blockSize) + " samples");
        PreparedProcessor prepared (c.sampleRate, c.blockSize, 2);
        HarshTone tone (prepared);
        const auto steps = stepsPerGlide (c.sampleRate);

        tone.processBlocks (steps - 1, c.bypassEveryOther);
        EXPECT_GT (prepared.processor.getBandCutDb (5), -18.0f);
        EXPECT_LT (prepared.processor.getBandCutDb (5), -17.9f);

        tone.processBlocks (1, c.bypassEveryOther);
        EXPECT_EQ (prepared.processor.getBandCutDb (5), -18.0f);
    }
}

TEST (GainGlide, AfterAReleaseTheCutReturnsToZeroAfterExactlyOneStepPerBlock)
{
    for (const auto rate : {22050.0, 44100.0, 96000.0})
    {
        SCOPED_TRACE (rate);
        PreparedProcessor prepared (rate, 32, 1);
        prepared.set ("character", 0.0f);
        double phase = 0.0;

        for (int i = 0; i < 300; ++i)
        {
            auto buffer = prepared.makeBuffer();
            Signals::sine (buffer, 4500.0, -6.0, rate, phase);
            prepared.process (buffer);
        }

        ASSERT_LT (prepared.processor.getBandCutDb (0), -0.1f);
        const auto silence = prepared.makeBuffer();
        prepared.processRepeatedly (silence, stepsPerGlide (rate) - 1);
        EXPECT_LT (prepared.processor.getBandCutDb (0), 0.0f);

        prepared.processRepeatedly (silence, 1);
        EXPECT_EQ (prepared.processor.getBandCutDb (0), 0.0f);
    }
}

TEST (GainGlide, BlocksWithoutSamplesStillTakeAStep)
{
    PreparedProcessor prepared (44100.0, 64, 2);
    HarshTone tone (prepared);
    tone.processBlocks (10);
    const auto before = prepared.processor.getBandCutDb (5);

    auto empty = prepared.makeBuffer (0);
    prepared.process (empty);

    // An empty block releases, so the step heads back toward 0 dB by 1/S of the way.
    const auto expected = before + (0.0f - before) / (float) stepsPerGlide (44100.0);
    EXPECT_NEAR (prepared.processor.getBandCutDb (5), expected, 1.0e-6f);
}

TEST (GainGlide, PreparingAgainSnapsEveryCutBackToZero)
{
    PreparedProcessor prepared (44100.0, 64, 2);
    HarshTone tone (prepared);
    tone.processBlocks (500);
    ASSERT_LT (prepared.processor.getBandCutDb (5), -1.0f);

    prepared.processor.releaseResources();
    EXPECT_LT (prepared.processor.getBandCutDb (5), -1.0f) << "deactivation keeps the cuts";

    prepared.processor.prepareToPlay (48000.0, 128);
    for (int band = 0; band < DuskBrindleAudioProcessor::numBands; ++band)
        EXPECT_EQ (prepared.processor.getBandCutDb (band), 0.0f) << band;
}

// At 0 dB a bell's coefficients are not exactly a wire in single precision (b0 can come out one
// rounding step below 1, and the states round as they go), so "unchanged" means that what six bells
// add stays 100 dB below the signal. The signal stays below the release point, so no cut starts,
// and the check waits for the mixer's first glide, whose gains add up to 1 only to within rounding.
TEST (GainGlide, FreshlyPreparedBellsLeaveTheSignalUnchanged)
{
    for (const auto rate : {44100.0, 48000.0, 96000.0, 192000.0})
    {
        PreparedProcessor prepared (rate, 512, 2);
        juce::Random random (3);
        auto buffer = prepared.makeBuffer();

        for (int i = 0; i <= (int) (0.05 * rate) / 512 + 1; ++i)
        {
            Signals::noise (buffer, -66.0, random);
            prepared.process (buffer);
        }

        Signals::noise (buffer, -66.0, random);
        const auto input = buffer;
        const auto tolerance = 1.0e-5f * Signals::peak (input);
        prepared.process (buffer);

        for (int band = 0; band < DuskBrindleAudioProcessor::numBands; ++band)
            ASSERT_EQ (prepared.processor.getBandCutDb (band), 0.0f);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_NEAR (buffer.getSample (channel, i), input.getSample (channel, i), tolerance)
                    << rate << " Hz, sample " << i;
    }
}
