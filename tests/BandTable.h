#pragma once

#include <cmath>
#include <complex>
#include <juce_core/juce_core.h>

/** The six bands as the plug-in is meant to have them, written out here instead of read from the
    engine, so that a centre, a Q or a threshold changed there is a difference here; and the responses
    of the two filters built on them, evaluated in double precision. */
namespace BandTable
{
constexpr int numBands = 6;

constexpr float centresHz[numBands]{4500.0f, 7000.0f, 10000.0f, 12000.0f, 14000.0f, 18000.0f};
constexpr float q[numBands]{1.2f, 1.4f, 1.2f, 1.4f, 1.2f, 1.0f};

// Rows follow the "character" choices: Silk, Dusk, Air.
constexpr float thresholdsDb[3][numBands]{
    {-8.0f, -10.0f, -12.0f, -14.0f, -16.0f, -18.0f},
    {-10.0f, -12.0f, -14.0f, -16.0f, -18.0f, -20.0f},
    {-12.0f, -14.0f, -16.0f, -18.0f, -20.0f, -22.0f},
};

inline std::complex<double> delayAt (double frequency, double sampleRate)
{
    return std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency / sampleRate);
}

/** A band's bell (the peaking filter of the bilinear-transform cookbook, the form JUCE's makePeakFilter
    computes: A is the square root of the gain factor, so the gain at the centre is the factor itself). */
inline std::complex<double> bellResponse (int band, double gainDb, double frequency, double sampleRate)
{
    const auto a = std::pow (10.0, gainDb / 40.0);
    const auto w0 = juce::MathConstants<double>::twoPi * (double) centresHz[band] / sampleRate;
    const auto alpha = std::sin (w0) / (2.0 * (double) q[band]);
    const auto c = -2.0 * std::cos (w0);
    const auto z = delayAt (frequency, sampleRate);
    return ((1.0 + alpha * a) + c * z + (1.0 - alpha * a) * z * z) /
           ((1.0 + alpha / a) + c * z + (1.0 - alpha / a) * z * z);
}

/** A band's detector (the constant-peak band-pass, gain 1 at the centre, which JUCE's makeBandPass
    computes through a prewarped bilinear transform: the same filter). */
inline std::complex<double> bandPassResponse (int band, double frequency, double sampleRate)
{
    const auto w0 = juce::MathConstants<double>::twoPi * (double) centresHz[band] / sampleRate;
    const auto alpha = std::sin (w0) / (2.0 * (double) q[band]);
    const auto z = delayAt (frequency, sampleRate);
    return (alpha - alpha * z * z) / ((1.0 + alpha) - 2.0 * std::cos (w0) * z + (1.0 - alpha) * z * z);
}
} // namespace BandTable
