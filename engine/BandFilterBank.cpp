/*
 * Holds one set of six biquad coefficients shared by every channel and one delay state per
 * channel. Both running methods copy the coefficients into plain tap arrays, work on a local copy
 * of the channel's state sample by sample, and store it back at the end. prepare must size the
 * states before any channel is run. measureChannel closes its block itself, while applyInSeries
 * leaves that to an endBlock call.
 */
#include "BandFilterBank.h"

#include <cmath>

void BandFilterBank::prepare (int numChannels)
{
    // A negative channel count gives an empty bank rather than a huge size_t.
    channels.assign ((size_t) juce::jmax (0, numChannels), DelayState{});
}

void BandFilterBank::reset() noexcept
{
    for (auto& channel : channels)
        channel = DelayState{};
}

void BandFilterBank::setCoefficients (int band, const std::array<float, 6>& values) noexcept
{
    // The coefficient object keeps room for eight values from its construction, so this only rewrites.
    coefficients[(size_t) band] = values;
}

void BandFilterBank::setPassThrough (int band) noexcept
{
    // With b0 = a0 = 1 and every other term zero, y equals x and both states stay at zero.
    setCoefficients (band, {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f});
}

BandFilterBank::Taps BandFilterBank::getTaps() const noexcept
{
    Taps taps;

    for (size_t band = 0; band < (size_t) numBands; ++band)
    {
        const auto* c = coefficients[band].getRawCoefficients();
        taps.b0[band] = c[0];
        taps.b1[band] = c[1];
        taps.b2[band] = c[2];
        // JUCE stores the normalised coefficients without a0, so index 3 holds a1 and index 4
        // holds a2.
        taps.a1[band] = c[3];
        taps.a2[band] = c[4];
    }

    return taps;
}

// The per-sample arithmetic below is juce::dsp::IIR::Filter's second-order case, term for term; any
// change of order or grouping changes the rounding and so the results.

void BandFilterBank::measureChannel (int channel, const float* input, int numSamples,
                                     std::array<float, numBands>& sumsOfSquares) noexcept
{
    const auto taps = getTaps();
    // The state is written back only after the whole block has been run.
    auto state = channels[(size_t) channel];
    std::array<float, numBands> sums{};

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = input[i];

        for (size_t b = 0; b < (size_t) numBands; ++b)
        {
            const auto y = (x * taps.b0[b]) + state.s1[b];
            state.s1[b] = (x * taps.b1[b]) - (y * taps.a1[b]) + state.s2[b];
            state.s2[b] = (x * taps.b2[b]) - (y * taps.a2[b]);
            sums[b] += y * y;
        }
    }

    channels[(size_t) channel] = state;
    sumsOfSquares = sums;
    endBlock (channel);
}

void BandFilterBank::applyInSeries (int channel, float* samples, int numSamples) noexcept
{
    const auto taps = getTaps();
    auto state = channels[(size_t) channel];

    for (int i = 0; i < numSamples; ++i)
    {
        auto x = samples[i];

        for (size_t b = 0; b < (size_t) numBands; ++b)
        {
            const auto y = (x * taps.b0[b]) + state.s1[b];
            state.s1[b] = (x * taps.b1[b]) - (y * taps.a1[b]) + state.s2[b];
            state.s2[b] = (x * taps.b2[b]) - (y * taps.a2[b]);
            // Each band's output is the input of the next band.
            x = y;
        }

        samples[i] = x;
    }

    // The block is not closed here, because later pieces of the same block may still follow.
    channels[(size_t) channel] = state;
}

void BandFilterBank::endBlock (int channel) noexcept
{
    auto& state = channels[(size_t) channel];

    for (auto* values : {&state.s1, &state.s2})
    {
        for (auto& value : *values)
        {
            juce::dsp::util::snapToZero (value);

            // A state of infinity or not-a-number would otherwise feed back into every later
            // sample.
            if (!std::isfinite (value))
                value = 0.0f;
        }
    }
}
