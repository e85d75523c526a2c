#include "BandTable.h"
#include "PreparedProcessor.h"
#include "Signals.h"
#include "engine/BandTarget.h"

#include <gtest/gtest.h>

namespace
{
constexpr int numBands = DuskBrindleAudioProcessor::numBands;
const char* const voicings[]{"Silk", "Dusk", "Air"};

const auto& expectedThresholds = BandTable::thresholdsDb;

// How much of a tone at `frequency` a band's detector lets through.
double bandPassMagnitude (int band, double frequency, double sampleRate)
{
    return std::abs (BandTable::bandPassResponse (band, frequency, sampleRate));
}

// A glide restarted at every block toward targets that hardly move covers this share of the way.
double shareOfGlide (int numBlocks, int stepsPerGlide)
{
    return 1.0 - std::pow (1.0 - 1.0 / stepsPerGlide, numBlocks);
}

/** Feeds a band-centre tone plus a low filler tone, mixed so that the band's level relative to
    the full-band level is `relativeDb`, and gives the band's cut after `numBlocks` blocks. */
float cutAfterTwoTones (int voicing, int band, double relativeDb, int numBlocks, bool& flagged)
{
    constexpr double rate = 44100.0, fillerHz = 200.0;
    PreparedProcessor prepared (rate, 4096, 2);
    prepared.set ("character", (float) voicing);

    // Band power over full power: (tone + filler * leak^2) / (tone + filler) = r.
    const auto r = std::pow (10.0, relativeDb / 10.0);
    const auto leak = bandPassMagnitude (band, fillerHz, rate);
    const auto toneOverFiller = (r - leak * leak) / (1.0 - r);
    const auto fillerPeakDb = -6.0;
    const auto tonePeakDb = fillerPeakDb + 10.0 * std::log10 (toneOverFiller);

    double tonePhase = 0.0, fillerPhase = 0.0;
    flagged = false;

    for (int i = 0; i < numBlocks; ++i)
    {
        auto buffer = prepared.makeBuffer();
        Signals::sine (buffer, fillerHz, fillerPeakDb, rate, fillerPhase);
        Signals::addSine (buffer, BandTable::centresHz[band], tonePeakDb, rate, tonePhase);
        prepared.process (buffer);
        flagged = prepared.processor.correctionActive.load();
    }

    return prepared.processor.getBandCutDb (band);
}
} // namespace

TEST (BandDetection, CutIsTheExcessOverTheThresholdUpTo18Db)
{
    struct Case
    {
        float relativeDb, thresholdDb, cutDb;
        bool over;
    };

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    const Case cases[]{
        {15.0f, -10.0f, -18.0f, true}, // 25 dB over: limited
        {-2.0f, -20.0f, -18.0f, true}, // exactly 18 dB over
        {-5.0f, -10.0f, -5.0f, true},  // 5 dB over
        {-6.0f, -8.0f, -2.0f, true},   // "Silk" band 0 at -6 dB
        {-6.0f, -12.0f, -6.0f, true},  // "Air" band 0 at -6 dB
        {-10.0f, -10.0f, 0.0f, false}, // at the threshold: not over
        {-14.0f, -10.0f, 0.0f, false}, // under
        {-80.0f, -22.0f, 0.0f, false}, // nothing in the band
        {nan, -10.0f, 0.0f, false},    // a level that is not a number never cuts
        {-inf, -10.0f, 0.0f, false},
    };

    for (const auto& c : cases)
    {
        const auto verdict = BandTarget::judge (c.relativeDb, c.thresholdDb);
        EXPECT_EQ (verdict.cutDb, c.cutDb) << c.relativeDb << " dB against " << c.thresholdDb;
        EXPECT_EQ (verdict.isOver, c.over) << c.relativeDb << " dB against " << c.thresholdDb;
    }
}

TEST (BandDetection, ThresholdsFollowTheVoicing)
{
    PreparedProcessor prepared;

    for (int voicing = 0; voicing < 3; ++voicing)
    {
        prepared.set ("character", (float) voicing);

        for (int band = 0; band < numBands; ++band)
            EXPECT_EQ (prepared.processor.getBandThreshold (band), expectedThresholds[voicing][band])
                << voicings[voicing] << ", band " << band;
    }
}

// A tone just over a band's threshold is cut by about its excess; one just under is not touched.
TEST (BandDetection, EachBandActsAtItsThresholdInEachVoicing)
{
    constexpr int numBlocks = 12;
    constexpr double margin = 1.5;
    const auto share = shareOfGlide (numBlocks, 2205);

    for (int voicing = 0; voicing < 3; ++voicing)
    {
        for (int band = 0; band < numBands; ++band)
        {
            SCOPED_TRACE (juce::String (voicings[voicing]) + ", band " + juce::String (band));
            const auto threshold = (double) expectedThresholds[voicing][band];
            bool flagged = false;

            const auto cutOver = cutAfterTwoTones (voicing, band, threshold + margin, numBlocks, flagged);
            EXPECT_TRUE (flagged);
            EXPECT_NEAR (cutOver / share, -margin, 0.25);

            const auto cutUnder = cutAfterTwoTones (voicing, band, threshold - margin, numBlocks, flagged);
            EXPECT_EQ (cutUnder, 0.0f);
        }
    }
}

// A band-pass never lifts a band above the full-band level, so a pure tone at a band's centre is the
// most a band can exceed its threshold by: the threshold's own size, and the 18 dB limit is reached
// only where the threshold lies at -18 dB or below.
TEST (BandDetection, APureToneIsCutByItsThresholdAtMost18Db)
{
    constexpr double rate = 48000.0;
    constexpr int numBlocks = 10;
    const auto share = shareOfGlide (numBlocks, 2400);

    for (int voicing = 0; voicing < 3; ++voicing)
    {
        for (int band = 0; band < numBands; ++band)
        {
            SCOPED_TRACE (juce::String (voicings[voicing]) + ", band " + juce::String (band));
            PreparedProcessor prepared (rate, 2048, 1);
            prepared.set ("character", (float) voicing);
            double phase = 0.0;

            for (int i = 0; i < numBlocks; ++i)
            {
                auto buffer = prepared.makeBuffer();
                Signals::sine (buffer, BandTable::centresHz[band], -6.0, rate, phase);
                prepared.process (buffer);
            }

            const auto threshold = (double) expectedThresholds[voicing][band];
            const auto expectedTarget = juce::jmax (threshold, -18.0);
            EXPECT_NEAR (prepared.processor.getBandCutDb (band) / share, expectedTarget, 0.1);

            // Where the target holds at the limit the glide is never restarted: it moves in equal steps.
            // (A threshold of exactly -18 dB leaves the target hovering about the limit.)
            if (threshold < -18.0)
            {
                EXPECT_FLOAT_EQ (prepared.processor.getBandCutDb (band), (float) (-18.0 * numBlocks / 2400));
            }
        }
    }
}

// The release point: detection runs while the louder of the first two channels is at -60 dB or more.
// A single sample of value v has the level v exactly (the square root of its square is v again), and
// its band-pass output at 18 kHz sits about 13 dB below it, well over the -22 dB "Air" threshold: so
// the overload flag shows whether detection ran.
TEST (BandDetection, ReleasesBelowMinus60DbAndDetectsFromIt)
{
    auto lowestLevelAtMinus60 = 1.0e-3f;
    while (std::log10 (std::nextafter (lowestLevelAtMinus60, 0.0f)) * 20.0f >= -60.0f)
        lowestLevelAtMinus60 = std::nextafter (lowestLevelAtMinus60, 0.0f);
    while (std::log10 (lowestLevelAtMinus60) * 20.0f < -60.0f)
        lowestLevelAtMinus60 = std::nextafter (lowestLevelAtMinus60, 1.0f);

    struct Case
    {
        float value;
        bool detects;
    };

    const Case cases[]{
        {lowestLevelAtMinus60, true},
        {std::nextafter (lowestLevelAtMinus60, 0.0f), false},
        {0.5f, true},
        {0.0f, false},
    };

    for (const auto& c : cases)
    {
        for (const auto loudChannel : {0, 1})
        {
            PreparedProcessor prepared (44100.0, 512, 2);
            prepared.set ("character", 2.0f);
            auto buffer = prepared.makeBuffer (1);
            buffer.setSample (loudChannel, 0, c.value);
            prepared.process (buffer);

            EXPECT_EQ (prepared.processor.correctionActive.load(), c.detects)
                << c.value << " on " << loudChannel;
            EXPECT_EQ (prepared.processor.getBandCutDb (5) < 0.0f, c.detects)
                << c.value << " on " << loudChannel;
        }
    }
}

// Half an octave either side of a band's centre the tone reaches every detector at a level set by its
// centre and its Q, and each band over its threshold is cut by the excess: a centre moved by 500 Hz or
// a Q swapped with a neighbour's changes that level by half a dB or more.
TEST (BandDetection, EachDetectorHasItsWrittenCentreAndQ)
{
    constexpr double rate = 96000.0;
    constexpr int blockSize = 4800; // whole cycles of any tone on a 20 Hz grid
    constexpr int numBlocks = 10;
    constexpr int silk = 0;
    const auto share = shareOfGlide (numBlocks, 4800);

    for (int band = 0; band < numBands; ++band)
    {
        for (const auto octaves : {-0.5, 0.5})
        {
            const auto frequency =
                20.0 * std::round (BandTable::centresHz[band] * std::pow (2.0, octaves) / 20.0);
            SCOPED_TRACE (juce::String (frequency) + " Hz");
            PreparedProcessor prepared (rate, blockSize, 1);
            prepared.set ("character", (float) silk);
            double phase = 0.0;

            for (int i = 0; i < numBlocks; ++i)
            {
                auto buffer = prepared.makeBuffer();
                Signals::sine (buffer, frequency, -6.0, rate, phase);
                prepared.process (buffer);
            }

            // A pure tone's band level relative to its full level is the detector's response to it.
            for (int b = 0; b < numBands; ++b)
            {
                const auto overDb =
                    Signals::toDb (bandPassMagnitude (b, frequency, rate)) - expectedThresholds[silk][b];
                const auto cutDb = prepared.processor.getBandCutDb (b);

                if (overDb < -0.5)
                {
                    EXPECT_EQ (cutDb, 0.0f) << "band " << b;
                }
                else if (overDb > 0.5)
                {
                    EXPECT_NEAR (cutDb / share, -juce::jmin (overDb, 18.0), 0.05) << "band " << b;
                }
            }
        }
    }
}
