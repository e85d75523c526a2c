#include "BandTable.h"
#include "PreparedProcessor.h"
#include "Signals.h"
#include "engine/BandFilterBank.h"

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
        sampleRate, BandTable::centresHz[band], BandTable::q[band], juce::Decibels::decibelsToGain (gainDb));
}

std::array<float, 6> bandPassValues (int band)
{
    return juce::dsp::IIR::ArrayCoefficients<float>::makeBandPass (sampleRate, BandTable::centresHz[band],
                                                                   BandTable::q[band]);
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
    for (int band = 0; band < numBands; ++band)
        bank.setCoefficients (band, bellValues (band, -12.0f));

    juce::AudioBuffer<float> noise (1, 64);
    juce::Random random (9);
    Signals::noise (noise, -6.0, random);

    auto run = [&]
    {
        auto output = noise;
        bank.applyInSeries (0, output.getWritePointer (0), 64);
        bank.endBlock (0);
        return output;
    };

    auto sameOutput = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    { return std::memcmp (a.getReadPointer (0), b.getReadPointer (0), 64 * sizeof (float)) == 0; };

    const auto first = run();
    ASSERT_GT (Signals::peak (first), 0.1f) << "six tuned bells pass the noise";

    // What a run leaves in the delay states is heard at the start of the next one, unless reset clears it.
    const auto carriedOver = run();
    ASSERT_FALSE (sameOutput (carriedOver, first));

    bank.reset();
    EXPECT_TRUE (sameOutput (run(), first));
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

namespace
{
/** A processor at 96 kHz, where every band and half an octave above it lies below half the rate, whose
    bells have been driven into a cut by a loud tone and are now heard through a faint probe tone. The
    probe stays under the release point, so the detectors only let the cuts glide back, one small step
    per block; each cut is read after the block it shaped. */
struct BellProbe
{
    static constexpr double rate = 96000.0;

    // Whole cycles of every band centre (all multiples of 500 Hz), so that each block's levels are alike.
    static constexpr int driveBlock = 192;

    // Whole cycles of every probe frequency on a 20 Hz grid, so that a block's RMS is exact.
    static constexpr int probeBlock = 4800;

    explicit BellProbe (int band)
    {
        prepared.set ("character", 2.0f);
        double phase = 0.0;

        // One glide's worth of blocks: the cuts come close to where the tone puts them.
        for (int i = 0; i < (int) (0.05 * rate); ++i)
        {
            auto buffer = prepared.makeBuffer (driveBlock);
            Signals::sine (buffer, BandTable::centresHz[band], -6.0, rate, phase);
            prepared.process (buffer);
        }
    }

    /** The six bells' response to a probe tone, in dB, and the cuts that shaped it. */
    double measureDb (double frequency, std::array<float, BandTable::numBands>& cutsDb)
    {
        double phase = 0.0;
        processProbe (frequency, phase); // lets the drive tone ring out of the bells
        const auto responseDb = processProbe (frequency, phase);

        for (int band = 0; band < BandTable::numBands; ++band)
            cutsDb[(size_t) band] = prepared.processor.getBandCutDb (band);

        return responseDb;
    }

    /** One block of the probe; the output less its dry share, over the input. */
    double processProbe (double frequency, double& phase)
    {
        const auto blend = (double) prepared.processor.apvts.getRawParameterValue ("blend")->load();
        auto input = prepared.makeBuffer();
        Signals::sine (input, frequency, -66.0, rate, phase);
        auto wet = input;
        prepared.process (wet);

        for (int i = 0; i < probeBlock; ++i)
            wet.setSample (0, i,
                           (float) ((wet.getSample (0, i) - (1.0 - blend) * input.getSample (0, i)) / blend));

        return Signals::toDb (Signals::rms (wet, 0) / Signals::rms (input, 0));
    }

    PreparedProcessor prepared{rate, probeBlock, 1};
};
} // namespace

// Half an octave either side of its centre, what a bell cuts depends on where the centre lies and how
// wide the bell is: a centre moved by 500 Hz, or a Q swapped with a neighbour's, changes it there by
// most of a dB. At the centre a bell cuts by its gain.
TEST (BandTable, EachBellHasItsWrittenCentreAndQ)
{
    for (int band = 0; band < BandTable::numBands; ++band)
    {
        BellProbe probe (band);

        for (const auto octaves : {-0.5, 0.0, 0.5})
        {
            const auto frequency =
                20.0 * std::round (BandTable::centresHz[band] * std::pow (2.0, octaves) / 20.0);
            std::array<float, BandTable::numBands> cutsDb;
            const auto measuredDb = probe.measureDb (frequency, cutsDb);

            auto expectedDb = 0.0;
            for (int b = 0; b < BandTable::numBands; ++b)
                expectedDb += Signals::toDb (
                    std::abs (BandTable::bellResponse (b, cutsDb[(size_t) b], frequency, BellProbe::rate)));

            ASSERT_LT (cutsDb[(size_t) band], -6.0f) << "band " << band << " was driven into a cut";
            EXPECT_NEAR (measuredDb, expectedDb, 0.01) << "band " << band << ", " << frequency << " Hz";
        }
    }
}
