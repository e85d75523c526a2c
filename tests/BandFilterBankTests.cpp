#include "Signals.h"
#include "engine/BandFilterBank.h"
#include "engine/DuskBrindleAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Filter = juce::dsp::IIR::Filter<float>;
using Coefficients = juce::dsp::IIR::Coefficients<float>;
constexpr int numBands = BandFilterBank::numBands;
constexpr double sampleRate = 48000.0;

std::array<float, 6> bellValues (int band, float gainDb)
{
    return juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (
        sampleRate, DuskBrindleAudioProcessor::bandCenters[(size_t) band],
        DuskBrindleAudioProcessor::bandQ[(size_t) band], juce::Decibels::decibelsToGain (gainDb));
}

std::array<float, 6> bandPassValues (int band)
{
    return juce::dsp::IIR::ArrayCoefficients<float>::makeBandPass (
        sampleRate, DuskBrindleAudioProcessor::bandCenters[(size_t) band],
        DuskBrindleAudioProcessor::bandQ[(size_t) band]);
}

// Six JUCE filters of one channel, each run over the whole block in turn: the plain way.
struct PlainFilters
{
    PlainFilters()
    {
        for (auto& filter : filters)
            filter.coefficients = new Coefficients();
    }

    void tune (int band, const std::array<float, 6>& values)
    {
        *filters[(size_t) band].coefficients = values;
    }

    // JUCE's filters assert on empty blocks, which would change nothing in them anyway.
    void runInSeries (float* samples, int numSamples)
    {
        if (numSamples == 0)
            return;

        juce::dsp::AudioBlock<float> block (&samples, 1, (size_t) numSamples);

        for (auto& filter : filters)
            filter.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    std::array<float, numBands> runSideBySide (const float* samples, int numSamples)
    {
        std::array<float, numBands> sums{};
        std::vector<float> copy ((size_t) numSamples);

        if (numSamples == 0)
            return sums;

        for (size_t band = 0; band < (size_t) numBands; ++band)
        {
            std::copy (samples, samples + numSamples, copy.begin());
            auto* data = copy.data();
            juce::dsp::AudioBlock<float> block (&data, 1, (size_t) numSamples);
            filters[band].process (juce::dsp::ProcessContextReplacing<float> (block));

            for (const auto y : copy)
                sums[band] += y * y;
        }

        return sums;
    }

    std::array<Filter, numBands> filters;
};

// Blocks of every size, noise loud and faint (so that states decay into JUCE's snapping range),
// and gains that change at every block.
struct Workload
{
    juce::Random random{1234};

    int nextBlockSize() { return random.nextInt ({0, 700}); }

    juce::AudioBuffer<float> nextBlock (int numSamples)
    {
        juce::AudioBuffer<float> block (1, numSamples);
        const auto kind = random.nextInt (4);

        if (kind == 0)
            block.clear();
        else
            Signals::harshNoise (block, kind == 1 ? -150.0 : -6.0 * kind, random);

        return block;
    }

    float nextGainDb() { return -18.0f * random.nextFloat(); }
};

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}
} // namespace

TEST (BandFilterBank, BellsInSeriesMatchJuceFiltersBitForBit)
{
    juce::ScopedNoDenormals noDenormals;
    BandFilterBank bank;
    bank.prepare (1);
    PlainFilters plain;
    Workload workload;

    for (int blockIndex = 0; blockIndex < 600; ++blockIndex)
    {
        for (int band = 0; band < numBands; ++band)
        {
            const auto values = bellValues (band, workload.nextGainDb());
            bank.setCoefficients (band, values);
            plain.tune (band, values);
        }

        const auto numSamples = workload.nextBlockSize();
        auto expected = workload.nextBlock (numSamples);
        auto actual = expected;
        plain.runInSeries (expected.getWritePointer (0), numSamples);

        // Split the block the way a long host block is split for the mixer: the result must not change.
        const auto split = numSamples / 3;
        bank.applyInSeries (0, actual.getWritePointer (0), split);
        bank.applyInSeries (0, actual.getWritePointer (0) + split, numSamples - split);
        bank.endBlock (0);

        for (int i = 0; i < numSamples; ++i)
            ASSERT_TRUE (sameBits (actual.getSample (0, i), expected.getSample (0, i)))
                << "block " << blockIndex << ", sample " << i << ": " << actual.getSample (0, i) << " vs "
                << expected.getSample (0, i);
    }
}

TEST (BandFilterBank, DetectorsSideBySideMatchJuceFiltersBitForBit)
{
    juce::ScopedNoDenormals noDenormals;
    BandFilterBank bank;
    bank.prepare (2);
    std::array<PlainFilters, 2> plain;
    Workload workload;

    for (int band = 0; band < numBands; ++band)
    {
        bank.setCoefficients (band, bandPassValues (band));
        for (auto& channel : plain)
            channel.tune (band, bandPassValues (band));
    }

    for (int blockIndex = 0; blockIndex < 600; ++blockIndex)
    {
        const auto channel = blockIndex % 2;
        const auto numSamples = workload.nextBlockSize();
        const auto input = workload.nextBlock (numSamples);

        std::array<float, numBands> actual;
        bank.measureChannel (channel, input.getReadPointer (0), numSamples, actual);
        const auto expected = plain[(size_t) channel].runSideBySide (input.getReadPointer (0), numSamples);

        for (size_t band = 0; band < (size_t) numBands; ++band)
            ASSERT_TRUE (sameBits (actual[band], expected[band]))
                << "block " << blockIndex << ", band " << band << ": " << actual[band] << " vs "
                << expected[band];
    }
}

TEST (BandFilterBank, ResetClearsTheDelayStatesButKeepsTheTuning)
{
    BandFilterBank bank;
    bank.prepare (1);
    bank.setCoefficients (2, bellValues (2, -12.0f));

    juce::AudioBuffer<float> impulse (1, 64);
    impulse.clear();
    impulse.setSample (0, 0, 1.0f);
    auto first = impulse;
    bank.applyInSeries (0, first.getWritePointer (0), 64);
    bank.endBlock (0);

    bank.reset();
    auto second = impulse;
    bank.applyInSeries (0, second.getWritePointer (0), 64);

    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (second.getSample (0, i), first.getSample (0, i)) << i;
}

TEST (BandFilterBank, StatesThatAreNoLongerFiniteAreClearedAtTheEndOfTheBlock)
{
    BandFilterBank bank;
    bank.prepare (1);
    for (int band = 0; band < numBands; ++band)
        bank.setCoefficients (band, bellValues (band, -6.0f));

    for (const auto bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        float poisoned[]{0.5f, bad, -0.5f};
        bank.applyInSeries (0, poisoned, 3);
        bank.endBlock (0);

        juce::AudioBuffer<float> ordinary (1, 256);
        juce::Random random (7);
        Signals::noise (ordinary, -6.0, random);
        bank.applyInSeries (0, ordinary.getWritePointer (0), 256);
        bank.endBlock (0);
        EXPECT_TRUE (Signals::allFinite (ordinary)) << bad;
    }
}
