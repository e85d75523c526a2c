/*
 * Feeds the processor hostile input and checks that its output and published meter values stay
 * finite and bounded. The input covers extreme signals at every rate from 8 kHz to 384 kHz, bands
 * at or above half the rate, and bursts of NaN and infinity. It also covers blocks of 0 to 2
 * samples with rate changes between activations, buffers with more channels than prepared, and a
 * processor that was never prepared. PreparedProcessor provides the setup and Signals the
 * generators.
 */
#include "PreparedProcessor.h"
#include "Signals.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{
constexpr double everyRate[]{8000.0,  11025.0, 22050.0,  32000.0, 44100.0,
                             48000.0, 96000.0, 192000.0, 384000.0};

bool publishedValuesAreFinite (const DuskBrindleAudioProcessor& processor)
{
    // The meters are atomics shared with the editor, read here with load().
    return std::isfinite (processor.inputLevel.load()) && std::isfinite (processor.outputLevel.load());
}

/** A signal that a host might send on a bad day, written into a block. */
struct Abuse
{
    const char* name;
    std::function<void (juce::AudioBuffer<float>&, juce::Random&)> fill;
};

const Abuse abuses[]{
    {"silence", [] (auto& b, auto&) { Signals::silence (b); }},
    {"denormals",
     [] (auto& b, auto&) { Signals::constant (b, std::numeric_limits<float>::denorm_min() * 3.0f); }},
    {"full-scale DC", [] (auto& b, auto&) { Signals::constant (b, 1.0f); }},
    {"full-scale square",
     [] (auto& b, auto&)
     {
         for (int channel = 0; channel < b.getNumChannels(); ++channel)
             for (int i = 0; i < b.getNumSamples(); ++i)
                 b.setSample (channel, i, (i / 8) % 2 == 0 ? 1.0f : -1.0f);
     }},
    {"white noise at +6 dBFS", [] (auto& b, auto& random) { Signals::noise (b, 6.0, random); }},
    {"harsh noise at +6 dBFS", [] (auto& b, auto& random) { Signals::harshNoise (b, 6.0, random); }},
};
} // namespace

// Whatever arrives, at whatever rate, nothing grows without bound: the output stays within a few
// times the largest input (a bell only cuts; the mix adds at most the dry signal).
TEST (BadInput, EverySignalAtEveryRateStaysFiniteAndBounded)
{
    for (const auto rate : everyRate)
    {
        for (const auto& abuse : abuses)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + abuse.name);
            // Each rate and signal pair gets a fresh processor, so no state carries over from one
            // case to the next.
            PreparedProcessor prepared (rate, 512, 2);
            prepared.set ("character", 2.0f);
            juce::Random random (21);

            for (int i = 0; i < 200; ++i)
            {
                auto buffer = prepared.makeBuffer();
                abuse.fill (buffer, random);
                const auto inputPeak = Signals::peak (buffer);
                prepared.process (buffer);

                ASSERT_TRUE (Signals::allFinite (buffer)) << "block " << i;
                // Output may be at most four times the input peak. The extra 1e-30 lets silent
                // input pass only if the output is essentially zero too.
                ASSERT_LE (Signals::peak (buffer), 4.0f * inputPeak + 1.0e-30f) << "block " << i;
                ASSERT_TRUE (publishedValuesAreFinite (prepared.processor));
            }
        }
    }
}

// JUCE's filter formulas break down at and above half the sample rate, so bands the rate cannot
// carry are left out: no detection, no cut, a plain wire.
TEST (BadInput, BandsAboveHalfTheRateAreLeftAlone)
{
    struct Case
    {
        double sampleRate;
        int numCarried;
    };

    // numCarried is how many bands the rate can carry. 36 kHz carries no more than 32 kHz, and 8
    // kHz carries none.
    const Case cases[]{{8000.0, 0}, {11025.0, 1}, {22050.0, 3}, {32000.0, 5}, {36000.0, 5}, {44100.0, 6}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        PreparedProcessor prepared (c.sampleRate, 256, 2);
        prepared.set ("character", 2.0f);
        juce::Random random (8);

        // 400 blocks of noise give detection time to settle before the cuts are read.
        for (int i = 0; i < 400; ++i)
        {
            auto buffer = prepared.makeBuffer();
            Signals::harshNoise (buffer, -3.0, random);
            prepared.process (buffer);
        }

        // Every band from numCarried upward must report exactly 0 dB, not merely a small cut.
        for (int band = c.numCarried; band < DuskBrindleAudioProcessor::numBands; ++band)
            EXPECT_EQ (prepared.processor.getBandCutDb (band), 0.0f) << band;

        // The noise is harshest at the top, so the highest band that is carried is cut.
        if (c.numCarried > 0)
        {
            EXPECT_LT (prepared.processor.getBandCutDb (c.numCarried - 1), 0.0f);
        }
    }
}

TEST (BadInput, NotANumberAndInfinityDoNotPoisonWhatFollows)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    for (const auto bad : {nan, inf, -inf})
    {
        for (const auto burstLength : {1, 100, 512})
        {
            SCOPED_TRACE (juce::String (bad) + " x " + juce::String (burstLength));
            PreparedProcessor prepared (44100.0, 512, 2);
            prepared.set ("character", 2.0f);
            juce::Random random (31);

            auto ordinaryBlock = [&]
            {
                auto buffer = prepared.makeBuffer();
                Signals::harshNoise (buffer, -6.0, random);
                prepared.process (buffer);
                return buffer;
            };

            // Fifty ordinary blocks first bring the processor into its working state before the
            // burst arrives.
            for (int i = 0; i < 50; ++i)
                ordinaryBlock();

            auto poisoned = prepared.makeBuffer();
            Signals::harshNoise (poisoned, -6.0, random);
            // Burst samples alternate between channels at positions (i * 7) % 512. Because 7 and
            // 512 share no factor, a 512-sample burst hits every position exactly once. For
            // example, i = 1 lands on channel 1, sample 7.
            for (int i = 0; i < burstLength; ++i)
                poisoned.setSample (i % 2, (i * 7) % 512, bad);
            prepared.process (poisoned);

            for (int i = 0; i < 50; ++i)
            {
                const auto output = ordinaryBlock();
                ASSERT_TRUE (Signals::allFinite (output)) << "block " << i << " after the burst";
                ASSERT_TRUE (publishedValuesAreFinite (prepared.processor));
            }

            // Once the burst has passed, both meters must show real signal and the correction must
            // be active again.
            EXPECT_GT (prepared.processor.inputLevel.load(), 0.01f) << "the meters recover";
            EXPECT_GT (prepared.processor.outputLevel.load(), 0.01f);
            EXPECT_TRUE (prepared.processor.correctionActive.load());
        }
    }
}

TEST (BadInput, TinyBlocksAndChangingRatesBetweenActivations)
{
    PreparedProcessor prepared (44100.0, 512, 2);
    juce::Random random (41);

    for (const auto rate : {96000.0, 8000.0, 44100.0, 22050.0, 384000.0, 48000.0})
    {
        prepared.processor.releaseResources();
        // Each re-preparation uses a random announced block size from 1 to 1023 samples.
        prepared.processor.prepareToPlay (rate, random.nextInt ({1, 1024}));

        for (int i = 0; i < 300; ++i)
        {
            // Zero-sample blocks exercise the empty case on every rate.
            auto buffer = prepared.makeBuffer (random.nextInt (3)); // 0, 1 or 2 samples
            Signals::harshNoise (buffer, -3.0, random);
            prepared.process (buffer);
            ASSERT_TRUE (Signals::allFinite (buffer)) << rate;
        }

        // A final 512-sample block may be longer than the block size just announced.
        auto buffer = prepared.makeBuffer (512);
        Signals::harshNoise (buffer, -3.0, random);
        prepared.process (buffer);
        ASSERT_TRUE (Signals::allFinite (buffer)) << rate;
        ASSERT_TRUE (publishedValuesAreFinite (prepared.processor));
    }
}

// Hosts offer only mono and stereo, but a buffer wider than what was prepared must not be read or
// written out of bounds: the prepared channels are processed, the others pass untouched.
TEST (BadInput, ChannelsBeyondThosePreparedPassUntouched)
{
    // The processor is prepared for one channel but given four, so only channel 0 is processed.
    PreparedProcessor prepared (48000.0, 256, 1);
    prepared.set ("character", 2.0f);
    juce::Random random (51);

    for (int i = 0; i < 100; ++i)
    {
        juce::AudioBuffer<float> buffer (4, 256);
        Signals::harshNoise (buffer, -3.0, random);
        const auto input = buffer;
        prepared.process (buffer);

        // Channels 1 to 3 must be bit-identical to the input, not merely close.
        for (int channel = 1; channel < 4; ++channel)
            ASSERT_EQ (0, std::memcmp (buffer.getReadPointer (channel), input.getReadPointer (channel),
                                       256 * sizeof (float)));
    }

    EXPECT_LT (prepared.processor.getBandCutDb (5), 0.0f) << "the prepared channel is still corrected";
}

TEST (BadInput, UnpreparedProcessorPassesAudioThrough)
{
    // The processor is never prepared, so processBlock must leave the buffer exactly as it came
    // in.
    DuskBrindleAudioProcessor processor;
    juce::AudioBuffer<float> buffer (2, 128);
    juce::Random random (61);
    Signals::harshNoise (buffer, -3.0, random);
    const auto input = buffer;
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (0, std::memcmp (buffer.getReadPointer (channel), input.getReadPointer (channel),
                                   128 * sizeof (float)));
}
