#pragma once

#include <array>
#include <juce_dsp/juce_dsp.h>
#include <vector>

/** Six second-order filters per channel, one per band, that run either side by side over the same
    input (the detectors) or one after another in place (the bells).

    A biquad run alone over a whole block is held up by its own feedback: every sample waits for the
    last. Taking all six filters through each sample instead lets the independent ones overlap, while
    each filter still does exactly what juce::dsp::IIR::Filter<float> does - the same transposed
    direct form II arithmetic in the same order, the same normalised coefficients and the same
    snapping of tiny states to zero at the end of each block - so the results are bit for bit those
    of a chain of JUCE filters.
*/
class BandFilterBank
{
public:
    static constexpr int numBands = 6;
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    /** Sizes the delay states for this many channels and clears them. Allocates. */
    void prepare (int numChannels);

    /** Clears every delay state; the coefficients stay. */
    void reset() noexcept;

    int getNumChannels() const noexcept { return (int) channels.size(); }

    /** Takes the six unnormalised values the JUCE coefficient makers return, normalised exactly as
        JUCE's coefficient objects do. Never allocates. */
    void setCoefficients (int band, const std::array<float, 6>& values) noexcept;

    /** Turns a band into a plain wire, for bands the sample rate cannot carry. */
    void setPassThrough (int band) noexcept;

    const Coefficients& getCoefficients (int band) const noexcept { return coefficients[(size_t) band]; }

    /** Runs every band's filter over one channel of input without changing it, and gives each band's
        sum of squared output, added up in sample order. Ends the channel's block. */
    void measureChannel (int channel, const float* input, int numSamples,
                         std::array<float, numBands>& sumsOfSquares) noexcept;

    /** Runs the bands one after another over part or all of one channel's block, in place. A block
        may be split into several calls; endBlock closes it. */
    void applyInSeries (int channel, float* samples, int numSamples) noexcept;

    /** Closes a channel's block the way a JUCE filter closes each call: tiny states snap to zero.
        States that are no longer finite are cleared too, so one block of bad input cannot silence
        the filters for good. (On Intel, JUCE's snapping already clears a state that is not a number;
        on ARM it does nothing.) */
    void endBlock (int channel) noexcept;

private:
    struct DelayState
    {
        std::array<float, numBands> s1{}, s2{};
    };

    struct Taps
    {
        std::array<float, numBands> b0{}, b1{}, b2{}, a1{}, a2{};
    };

    Taps getTaps() const noexcept;

    std::array<Coefficients, numBands> coefficients;
    std::vector<DelayState> channels;
};
