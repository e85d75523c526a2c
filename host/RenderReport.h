#pragma once

#include "host/WavFile.h"

#include <array>
#include <cstdio>

namespace brindle::cli
{
/** What the plug-in did to a render, read from the audio alone: VST 3 shows a host nothing of a
    processor's internals, so levels, band cuts and the overload lamp are measured or inferred from
    the input and the output, never read from the plug-in.

    At each band centre the output is compared with the input over the last second, as a complex
    ratio of one DFT bin each. The plug-in adds a share of corrected signal (at most one quarter, at
    full Mix) to the rest of the dry signal, so taking the dry share out of that ratio leaves the
    response of the bell filters at that frequency: the cut. The bells overlap, so it is the combined
    correction of all six there, not one band's alone.
*/
struct RenderReport
{
    static constexpr std::array<double, 6> bandCentres{4500.0, 7000.0, 10000.0, 12000.0, 14000.0, 18000.0};

    /** A cut shallower than this counts as none: the lamp is said to be lit only beyond it. */
    static constexpr double lampMarginDb = 0.5;

    struct Band
    {
        double centre = 0.0;
        double inputDb = 0.0, outputDb = 0.0; ///< level of the band centre's bin, dBFS (sine peak)
        double changeDb = 0.0;                ///< output over input at the centre
        double cutDb = 0.0;                   ///< the bells' response there; NaN without a wet share
    };

    double inputRmsDb = 0.0, outputRmsDb = 0.0; ///< over the last 0.3 s, power-averaged over the channels
    double wetShare = 0.0;
    double analysedSeconds = 0.0;
    std::array<Band, 6> bands{};

    /** wetShare: the part of the output that is corrected signal (0.25 at full Mix). */
    static RenderReport measure (const WavFile& input, const WavFile& output, double wetShare);

    /** Any band cut beyond the margin: the plug-in was still correcting as the render ended. */
    bool isLampInferredLit() const;

    void print (std::FILE* stream) const;
};
} // namespace brindle::cli
