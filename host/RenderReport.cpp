/*
 * Measures what a render did from the audio alone and prints it as a table: overall RMS over the
 * last 0.3 s, and at each band centre the level, gain and implied filter cut over the last second.
 * measure fills the fields of a RenderReport; isLampInferredLit and print only read them. Silent
 * or undefined figures are kept as minus infinity or NaN and printed as a dash.
 */
#include "host/RenderReport.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>

namespace brindle::cli
{
namespace
{
    constexpr double twoPi = 6.283185307179586;
    constexpr double silenceDb = -100.0;

    // A zero gain gives minus infinity instead of a log error; 0.5 gives about -6.02 dB.
    double toDb (double gain)
    {
        return gain > 0.0 ? 20.0 * std::log10 (gain) : -INFINITY;
    }

    /** Power-averaged RMS of all channels over their last numFrames frames. */
    double rmsOfTail (const WavFile& audio, size_t numFrames)
    {
        double sumOfSquares = 0.0;
        size_t count = 0;

        for (auto& channel : audio.channels)
        {
            for (size_t frame = channel.size() - numFrames; frame < channel.size(); ++frame)
                sumOfSquares += static_cast<double> (channel[frame]) * channel[frame];

            // numFrames is counted once per channel, so stereo with 14400 frames averages 28800
            // squares; with no channels the result is 0, which is minus infinity in dB.
            count += numFrames;
        }

        return count > 0 ? std::sqrt (sumOfSquares / static_cast<double> (count)) : 0.0;
    }

    /** One DFT bin at exactly this frequency over the channel's last numFrames frames. Over a whole
        second, partials at whole hertz fall exactly on bins and leak nothing into each other. */
    std::complex<double> binOfTail (const std::vector<float>& channel, size_t numFrames, double frequency,
                                    double sampleRate)
    {
        const auto first = channel.size() - numFrames;
        // The phase step per sample: at 48000 Hz and 4500 Hz it is twoPi * 4500 / 48000, so a
        // one-second window holds exactly 4500 cycles.
        const double step = twoPi * frequency / sampleRate;
        std::complex<double> sum;

        for (size_t n = 0; n < numFrames; ++n)
            sum +=
                static_cast<double> (channel[first + n]) * std::polar (1.0, -step * static_cast<double> (n));

        return sum;
    }

    /** Eight characters: the figure, or a dash where there is none to show. */
    std::string formatDb (double db)
    {
        // A negated test, so that NaN, which fails every comparison, also prints as a dash, as
        // does anything at or below -100 dB.
        if (!(db > silenceDb))
            return "       -";

        char text[32];
        std::snprintf (text, sizeof (text), "%8.2f", db);
        return text;
    }
} // namespace

RenderReport RenderReport::measure (const WavFile& input, const WavFile& output, double wetShare)
{
    RenderReport report;
    report.wetShare = wetShare;

    const auto numFrames = std::min (input.getNumFrames(), output.getNumFrames());
    // At 48000 Hz this gives 14400 frames for levels and 48000 for bands, each limited to the
    // shorter file.
    const auto levelFrames = std::min (numFrames, static_cast<size_t> (std::lround (0.3 * input.sampleRate)));
    const auto bandFrames = std::min (numFrames, static_cast<size_t> (std::lround (input.sampleRate)));
    report.inputRmsDb = toDb (rmsOfTail (input, levelFrames));
    report.outputRmsDb = toDb (rmsOfTail (output, levelFrames));
    report.analysedSeconds = static_cast<double> (bandFrames) / input.sampleRate;

    const auto numChannels = std::min (input.channels.size(), output.channels.size());

    for (size_t b = 0; b < bandCentres.size(); ++b)
    {
        auto& band = report.bands[b];
        band.centre = bandCentres[b];

        // The transfer at the centre as the least-squares ratio over the channels.
        std::complex<double> crossSum;
        double inputPower = 0.0, outputPower = 0.0;

        for (size_t c = 0; c < numChannels; ++c)
        {
            const auto in = binOfTail (input.channels[c], bandFrames, band.centre, input.sampleRate);
            const auto out = binOfTail (output.channels[c], bandFrames, band.centre, input.sampleRate);
            // Least squares over the channels: transfer = sum of out * conj(in) divided by the sum
            // of |in| squared, which for one channel is simply out / in.
            crossSum += out * std::conj (in);
            inputPower += std::norm (in);
            outputPower += std::norm (out);
        }

        // A sine of peak amplitude a gives a bin of magnitude a * N / 2.
        const double toAmplitude = 2.0 / static_cast<double> (std::max<size_t> (bandFrames, 1));
        const double channels = static_cast<double> (std::max<size_t> (numChannels, 1));
        // Power-averaged over the channels: a full-scale sine over 48000 frames gives a bin of
        // 24000, which times 2 / 48000 is 1, or 0 dB.
        band.inputDb = toDb (std::sqrt (inputPower / channels) * toAmplitude);
        band.outputDb = toDb (std::sqrt (outputPower / channels) * toAmplitude);

        // With next to nothing at the centre the ratio says nothing about the plug-in.
        if (!(band.inputDb > silenceDb))
        {
            band.changeDb = band.cutDb = NAN;
            continue;
        }

        const auto transfer = crossSum / inputPower;
        band.changeDb = toDb (std::abs (transfer));
        // output = (1 - w) * dry + w * bells * dry, so bells = (transfer - (1 - w)) / w. With w =
        // 0.25 and transfer 0.9, bells = 0.6, about -4.44 dB.
        band.cutDb = wetShare > 0.0 ? toDb (std::abs ((transfer - (1.0 - wetShare)) / wetShare)) : NAN;
    }

    return report;
}

bool RenderReport::isLampInferredLit() const
{
    // NaN cuts compare false and never light the lamp; a cut of -0.6 dB lights it, -0.4 dB does
    // not.
    return std::any_of (bands.begin(), bands.end(),
                        [] (const Band& band) { return band.cutDb < -lampMarginDb; });
}

void RenderReport::print (std::FILE* stream) const
{
    std::fprintf (stream, "\nWhat the plug-in did, measured from the audio (a VST 3 host sees nothing of a "
                          "plug-in's internals):\n");
    std::fprintf (stream, "  Level, last 0.3 s:  in %7.2f dBFS RMS,  out %7.2f dBFS RMS\n", inputRmsDb,
                  outputRmsDb);
    std::fprintf (
        stream, "  Each band centre over the last %.1f s (Mix: %.1f %% of the output is corrected signal):\n",
        analysedSeconds, 100.0 * wetShare);
    std::fprintf (stream, "    band        in (dBFS)  out (dBFS)  out/in (dB)  cut (dB)\n");

    for (auto& band : bands)
        std::fprintf (stream, "    %5.0f Hz    %s    %s     %s  %s\n", band.centre,
                      formatDb (band.inputDb).c_str(), formatDb (band.outputDb).c_str(),
                      formatDb (band.changeDb).c_str(), formatDb (band.cutDb).c_str());

    std::fprintf (stream,
                  "  cut = what out/in implies for the bell filters once the dry share is taken out. The\n"
                  "  bells overlap, so it is the combined correction at that frequency, not one band's.\n");
    std::fprintf (stream,
                  "  Overload lamp: %s (inferred, not read: lit when some cut is deeper than %.1f dB at the\n"
                  "  end, since a band's cut glides back to 0 dB once it falls below its threshold)\n",
                  isLampInferredLit() ? "lit" : "dark", lampMarginDb);
}
} // namespace brindle::cli
