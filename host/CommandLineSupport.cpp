/*
 * Steps the commands share: opening a plug-in instance from a bundle path, splitting and resolving
 * --param settings, building the stereo demo signal and measuring levels. Errors travel back as a
 * message in an out-parameter beside a null, false or empty result, and fail turns such a message
 * into exit code 1. Parameter settings are gathered as raw text first. They can only be resolved
 * once an instance is open, since both the name lookup and the text conversion are answered by the
 * plug-in.
 */
#include "host/CommandLineSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace brindle::cli
{
using namespace Steinberg;

// Returns 1 so that callers can write "return fail (...)" as their exit path.
int fail (const std::string& message)
{
    std::fprintf (stderr, "brindle-host: %s\n", message.c_str());
    return 1;
}

// Loads the module first. If that fails, load has already set error and no instance is attempted.
std::unique_ptr<PluginInstance> openInstance (const std::string& bundle, std::string& error)
{
    auto module = PluginModule::load (bundle, error);

    if (module == nullptr)
        return nullptr;

    return PluginInstance::create (module, error);
}

// Splits at the first '=', so the value may contain more of them: "A=b=c" gives name "A" and value
// "b=c". An empty name or value passes here and is only judged when resolved.
bool addParameterSetting (const std::string& assignment, std::vector<ParameterSetting>& settings,
                          std::string& error)
{
    const auto equals = assignment.find ('=');

    if (equals == std::string::npos)
    {
        error = "--param needs ID=VALUE, not \"" + assignment + "\"";
        return false;
    }

    settings.push_back ({assignment.substr (0, equals), assignment.substr (equals + 1)});
    return true;
}

std::optional<std::pair<Vst::ParamID, Vst::ParamValue>>
resolveParameter (const PluginInstance& instance, const ParameterSetting& setting, std::string& error)
{
    const auto& name = setting.name;
    const auto& value = setting.value;
    const auto parameter = instance.findParameter (name);

    if (!parameter.has_value())
    {
        error = "The plug-in has no parameter \"" + name + "\"";
        return std::nullopt;
    }

    // A value counts as a number only if strtod consumed all of it. "0.5" is taken as normalized,
    // while "0.5 dB" or "Air" goes to the plug-in's text conversion.
    char* end = nullptr;
    const double number = std::strtod (value.c_str(), &end);

    // An empty value never takes the numeric branch; it is offered to the plug-in as text.
    if (!value.empty() && end != nullptr && *end == 0)
    {
        // Out-of-range numbers are rejected rather than clamped, so "Mix=1.5" is an error.
        if (number < 0.0 || number > 1.0)
        {
            error = "Normalized value " + value + " for \"" + name + "\" is outside 0..1";
            return std::nullopt;
        }

        return std::make_pair (parameter->id, number);
    }

    // Only a leading "text:" is stripped, so "text:0.1" reaches the plug-in as "0.1". Without the
    // prefix the whole value is sent.
    const auto text = value.rfind ("text:", 0) == 0 ? value.substr (5) : value;
    const auto converted = instance.getParamValueForText (parameter->id, text);

    if (!converted.has_value())
    {
        error = "The plug-in reads no value from \"" + text + "\" for \"" + name + "\"";
        return std::nullopt;
    }

    return std::make_pair (parameter->id, *converted);
}

WavFile makeDemoSignal (double sampleRate, double seconds)
{
    constexpr double twoPi = 6.283185307179586;
    // Truncates to whole frames: 8 s at 48000 Hz gives 384000 frames, while a length under one
    // sample period gives empty channels.
    const auto numFrames = static_cast<size_t> (seconds * sampleRate);
    WavFile demo;
    demo.sampleRate = sampleRate;
    demo.channels.assign (2, std::vector<float> (numFrames));

    struct Partial
    {
        double frequency, gain;
    };

    // A low tone with steady partials at the plug-in's six band centres, each loud enough against the
    // whole to stand over its band's threshold in every voicing (by 1.3 dB or more). Whole-hertz
    // frequencies put each partial on one bin of a one-second analysis.
    const Partial partials[] = {{220.0, 0.18},   {440.0, 0.22},   {4500.0, 0.15},  {7000.0, 0.12},
                                {10000.0, 0.10}, {12000.0, 0.08}, {14000.0, 0.08}, {18000.0, 0.06}};

    for (size_t frame = 0; frame < numFrames; ++frame)
    {
        const double t = static_cast<double> (frame) / sampleRate;

        for (size_t channel = 0; channel < 2; ++channel)
        {
            double sample = 0.0;

            // The gains add up to 0.99, so the sum of all eight sines never exceeds 0.99 in
            // magnitude and no sample clips.
            for (auto& partial : partials)
            {
                // The right channel is offset by 0.3 rad, so the two channels differ while keeping
                // the same spectrum.
                const double phase = channel == 0 ? 0.0 : 0.3;
                sample += partial.gain * std::sin (twoPi * partial.frequency * t + phase);
            }

            demo.channels[channel][frame] = static_cast<float> (sample);
        }
    }

    return demo;
}

// The peak is the largest absolute sample over all channels. The RMS pools every sample of every
// channel into one mean, so a silent channel lowers it.
Levels measure (const WavFile& audio)
{
    Levels levels;
    double sumOfSquares = 0.0;
    size_t count = 0;

    for (auto& channel : audio.channels)
    {
        for (float sample : channel)
        {
            levels.peak = std::max (levels.peak, static_cast<double> (std::abs (sample)));
            sumOfSquares += static_cast<double> (sample) * sample;
        }

        count += channel.size();
    }

    // Audio with no samples gives an RMS of 0 instead of dividing by zero.
    levels.rms = count > 0 ? std::sqrt (sumOfSquares / static_cast<double> (count)) : 0.0;
    return levels;
}
// Converts a linear gain to decibels: 0.5 gives about -6.02 dB and 1 gives 0 dB. A gain of zero or
// below gives -infinity instead of a log10 domain error.
double toDecibels (double gain)
{
    return gain > 0.0 ? 20.0 * std::log10 (gain) : -INFINITY;
}
} // namespace brindle::cli
