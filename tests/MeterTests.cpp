/*
 * Tests the processor's published input and output levels. Each level is an RMS of the first two
 * channels, averaged by power, and moves once per block as a one-pole smoother with a 0.3 s time
 * constant. The tests also cover blocks with no samples, blocks with no channels, the plug-in's
 * bypass parameter, the host's bypass and a bypass value of exactly one half. Each test drives a
 * PreparedProcessor with Signals buffers and reads the inputLevel, outputLevel and
 * correctionActive atomics afterwards.
 */
#include "PreparedProcessor.h"
#include "Signals.h"

#include <gtest/gtest.h>

namespace
{
// A one-pole smoother with a 0.3 s time constant, evaluated once per block of n samples: after
// the block it has covered 1 - e^(-t/0.3) of the way, t being the block's duration.
double shareOfTheWay (int numSamples, double sampleRate)
{
    // At 44100 Hz a 512-sample block gives 512 / 13230 = 0.0387 and a share of about 0.038.
    return 1.0 - std::exp (-numSamples / (0.3 * sampleRate));
}
} // namespace

// A mono layout measures its single channel alone, so 0.5 reads as 0.5 and is not averaged with a
// silent second channel.
TEST (Meters, MeasureThePowerAverageOfTheFirstTwoChannels)
{
    struct Case
    {
        int numChannels;
        float left, right;
        double rms;
    };

    // Constant signals: each channel's RMS is its value, and the meters average the power of the two.
    const Case cases[]{
        {1, 0.5f, 0.0f, 0.5},
        {2, 0.5f, 0.5f, 0.5},
        {2, 0.5f, 0.0f, 0.5 / std::sqrt (2.0)},
        {2, 0.0f, 0.25f, 0.25 / std::sqrt (2.0)},
        {2, 0.6f, 0.3f, std::sqrt ((0.36 + 0.09) / 2.0)},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.numChannels) + " channels: " + juce::String (c.left) + ", " +
                      juce::String (c.right));
        PreparedProcessor prepared (44100.0, 512, c.numChannels);
        auto buffer = prepared.makeBuffer();
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), c.left, 512);
        // A mono buffer has no channel 1, so only channel 0 is filled.
        if (c.numChannels == 2)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (1), c.right, 512);

        prepared.process (buffer);

        // The level starts at zero, so one block lifts it by one share of the way: about 0.5 *
        // 0.038 = 0.019 in the first case.
        const auto expected = c.rms * shareOfTheWay (512, 44100.0);
        EXPECT_NEAR (prepared.processor.inputLevel.load(), expected, expected * 1.0e-5);
        // The bells start at unity (to single-precision rounding) and the signal holds nothing in the
        // upper bands, so the output is the input.
        EXPECT_NEAR (prepared.processor.outputLevel.load(), expected, expected * 1.0e-4);
    }
}

TEST (Meters, SmoothWithA300MsTimeConstantWhateverTheBlockSize)
{
    struct Case
    {
        double sampleRate;
        int blockSize;
    };

    const Case cases[]{{44100.0, 512}, {48000.0, 64}, {96000.0, 2048}, {44100.0, 1}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, blocks of " + juce::String (c.blockSize));
        PreparedProcessor prepared (c.sampleRate, c.blockSize, 2);
        auto loud = prepared.makeBuffer();
        Signals::constant (loud, 0.5f);
        const auto share = shareOfTheWay (c.blockSize, c.sampleRate);

        // Rise over 0.3 s of audio, then fall over another 0.3 s.
        const auto numBlocks = (int) std::round (0.3 * c.sampleRate / c.blockSize);
        // At 44100 Hz in 512-sample blocks this is round(25.8) = 26 blocks, and at one sample per
        // block it is 13230 blocks.
        prepared.processRepeatedly (loud, numBlocks);
        // Each block keeps 1 - share of the remaining distance to 0.5, so after n blocks the level
        // has reached 0.5 * (1 - (1 - share)^n).
        const auto risen = 0.5 * (1.0 - std::pow (1.0 - share, numBlocks));
        EXPECT_NEAR (prepared.processor.inputLevel.load(), risen, risen * 1.0e-4);
        // The tolerance is loose because rounding numBlocks makes the rise last only about 0.3 s.
        EXPECT_NEAR (prepared.processor.inputLevel.load() / 0.5, 1.0 - std::exp (-1.0), 0.01)
            << "0.3 s covers 63 % of the way";

        // makeBuffer returns silence, so the level decays toward zero.
        prepared.processRepeatedly (prepared.makeBuffer(), numBlocks);
        const auto fallen = risen * std::pow (1.0 - share, numBlocks);
        // The tolerance is scaled by risen rather than by fallen, since fallen is small.
        EXPECT_NEAR (prepared.processor.inputLevel.load(), fallen, risen * 1.0e-4);
        EXPECT_NEAR (prepared.processor.outputLevel.load(), fallen, risen * 1.0e-4);
    }
}

TEST (Meters, EmptyBlocksKeepTheLevelsAndChannellessBlocksLetThemFall)
{
    PreparedProcessor prepared (44100.0, 512, 2);
    auto loud = prepared.makeBuffer();
    Signals::constant (loud, 0.5f);
    prepared.processRepeatedly (loud, 20);
    const auto inputBefore = prepared.processor.inputLevel.load();
    const auto outputBefore = prepared.processor.outputLevel.load();

    auto empty = prepared.makeBuffer (0);
    // A block with channels but no samples covers no time, so neither level may change.
    prepared.process (empty);
    EXPECT_EQ (prepared.processor.inputLevel.load(), inputBefore);
    EXPECT_EQ (prepared.processor.outputLevel.load(), outputBefore);
    EXPECT_FALSE (prepared.processor.correctionActive.load());

    // A block with no channels still lasts 512 samples, so each level takes one step toward zero.
    juce::AudioBuffer<float> noChannels (0, 512);
    prepared.process (noChannels);
    const auto keep = 1.0 - shareOfTheWay (512, 44100.0);
    EXPECT_NEAR (prepared.processor.inputLevel.load(), inputBefore * keep, 1.0e-6);
    EXPECT_NEAR (prepared.processor.outputLevel.load(), outputBefore * keep, 1.0e-6);
}

TEST (Meters, BypassZeroesThePublishedValuesAndPassesTheAudio)
{
    PreparedProcessor prepared (44100.0, 512, 2);
    // Character 2 together with harsh noise at -3 dB makes the correction engage, which the
    // assertion below confirms before bypass is tested.
    prepared.set ("character", 2.0f);
    juce::Random random (11);
    auto buffer = prepared.makeBuffer();
    Signals::harshNoise (buffer, -3.0, random);
    prepared.process (buffer);
    ASSERT_TRUE (prepared.processor.correctionActive.load());
    const auto cut = prepared.processor.getBandCutDb (5);

    prepared.set ("bypass", 1.0f);
    Signals::harshNoise (buffer, -3.0, random);
    // Copied before processing, so the bypassed output can be compared bit for bit against the
    // input.
    const auto input = buffer;
    prepared.process (buffer);

    EXPECT_EQ (prepared.processor.inputLevel.load(), 0.0f);
    EXPECT_EQ (prepared.processor.outputLevel.load(), 0.0f);
    EXPECT_FALSE (prepared.processor.correctionActive.load());
    // The band 5 cut must stay where it was before bypass, neither released nor moved further.
    EXPECT_EQ (prepared.processor.getBandCutDb (5), cut);
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (0, std::memcmp (buffer.getReadPointer (channel), input.getReadPointer (channel),
                                   512 * sizeof (float)));
}

// The host's own bypass never reaches the plug-in's code: JUCE's default bypassed processing passes
// the audio, and the meters and the lamp stay where the last processed block left them.
TEST (Meters, HostBypassLeavesThePublishedValuesAsTheyWere)
{
    PreparedProcessor prepared (44100.0, 512, 2);
    prepared.set ("character", 2.0f);
    juce::Random random (12);
    auto buffer = prepared.makeBuffer();
    Signals::harshNoise (buffer, -3.0, random);
    prepared.process (buffer);

    const auto input = prepared.processor.inputLevel.load();
    const auto output = prepared.processor.outputLevel.load();
    ASSERT_GT (input, 0.0f);
    ASSERT_TRUE (prepared.processor.correctionActive.load());

    Signals::harshNoise (buffer, -3.0, random);
    const auto original = buffer;
    juce::MidiBuffer midi;
    // Called directly, as a host would call it, so the plug-in's processBlock does not run.
    prepared.processor.processBlockBypassed (buffer, midi);

    EXPECT_EQ (prepared.processor.inputLevel.load(), input);
    EXPECT_EQ (prepared.processor.outputLevel.load(), output);
    EXPECT_TRUE (prepared.processor.correctionActive.load());
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (0, std::memcmp (buffer.getReadPointer (channel), original.getReadPointer (channel),
                                   512 * sizeof (float)));
}

TEST (Meters, ABypassValueOfExactlyOneHalfStillProcesses)
{
    PreparedProcessor prepared (44100.0, 512, 2);
    *prepared.processor.apvts.getRawParameterValue ("bypass") = 0.5f;
    auto buffer = prepared.makeBuffer();
    Signals::constant (buffer, 0.5f);
    prepared.process (buffer);
    EXPECT_GT (prepared.processor.inputLevel.load(), 0.0f);
}
