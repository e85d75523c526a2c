#include "BandTable.h"
#include "PreparedProcessor.h"
#include "Signals.h"

#include <gtest/gtest.h>

namespace
{
constexpr int numBands = DuskBrindleAudioProcessor::numBands;

double mixedGainDb (double blend, std::complex<double> wetResponse)
{
    return Signals::toDb (std::abs ((1.0 - blend) + blend * wetResponse));
}

/** Drives an 18 kHz tone through the processor until the band 5 cut has landed on the 18 dB limit
    and the mixer has finished gliding, then measures how much the tone loses. */
struct ToneThroughTheBells
{
    ToneThroughTheBells (float blend)
    {
        prepared.set ("character", 2.0f);
        prepared.set ("blend", blend);
        run (2205);
    }

    double run (int numBlocks)
    {
        double inputPower = 0.0, outputPower = 0.0;

        for (int i = 0; i < numBlocks; ++i)
        {
            auto buffer = prepared.makeBuffer();
            Signals::sine (buffer, 18000.0, -6.0, 44100.0, phase);
            const auto input = buffer;
            prepared.process (buffer);
            inputPower += std::pow (Signals::rms (input, 0), 2.0);
            outputPower += std::pow (Signals::rms (buffer, 0), 2.0);
        }

        return 10.0 * std::log10 (outputPower / inputPower);
    }

    PreparedProcessor prepared{44100.0, 64, 2};
    double phase = 0.0;
};
} // namespace

TEST (Mix, TheFullCutAtABandCentreCostsAbout2DbAtFullBlend)
{
    ToneThroughTheBells tone (0.25f);
    ASSERT_EQ (tone.prepared.processor.getBandCutDb (5), -18.0f);

    // An 18 kHz tone also lies in the skirts of the 12 and 14 kHz bands, which cut too; the wet signal
    // is the tone through all six bells as they now stand.
    std::complex<double> wet = 1.0;
    for (int band = 0; band < numBands; ++band)
        wet *= BandTable::bellResponse (band, tone.prepared.processor.getBandCutDb (band), 18000.0, 44100.0);

    EXPECT_NEAR (std::abs (BandTable::bellResponse (5, -18.0, 18000.0, 44100.0)),
                 std::pow (10.0, -18.0 / 20.0), 1.0e-12)
        << "at its centre a bell's response is its gain";

    const auto measuredDb = tone.run (200);
    EXPECT_NEAR (measuredDb, mixedGainDb (0.25, wet), 0.02);

    // Band 5's full cut alone would cost 2.1 dB and the other bands' skirts add a little; with no wet
    // signal at all, the three quarters of dry signal would still be left: 2.5 dB down.
    const auto oneBandDb = mixedGainDb (0.25, std::pow (10.0, -18.0 / 20.0));
    EXPECT_LT (measuredDb, oneBandDb);
    EXPECT_GT (measuredDb, Signals::toDb (0.75));
}

TEST (Mix, NoBlendReturnsTheInputOnceTheMixerHasGlided)
{
    ToneThroughTheBells tone (0.0f);
    EXPECT_EQ (tone.prepared.processor.getBandCutDb (5), -18.0f) << "detection and smoothing go on";
    EXPECT_TRUE (tone.prepared.processor.correctionActive.load());

    juce::Random random (4);
    for (int i = 0; i < 20; ++i)
    {
        auto buffer = tone.prepared.makeBuffer();
        Signals::harshNoise (buffer, -3.0, random);
        const auto input = buffer;
        tone.prepared.process (buffer);

        for (int channel = 0; channel < 2; ++channel)
            for (int s = 0; s < buffer.getNumSamples(); ++s)
                ASSERT_EQ (buffer.getSample (channel, s), input.getSample (channel, s)) << i << ", " << s;
    }
}
