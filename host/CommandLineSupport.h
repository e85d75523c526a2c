#pragma once

#include "host/PluginInstance.h"
#include "host/WavFile.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What the commands of brindle-host share: loading, parameter settings typed on the command line, the
// demo signal and level readings.
namespace brindle::cli
{
/** Prints the message to stderr and gives the exit code for failure. */
int fail (const std::string& message);

std::unique_ptr<PluginInstance> openInstance (const std::string& bundle, std::string& error);

/** One --param ID=VALUE, as typed. */
struct ParameterSetting
{
    std::string name, value;
};

bool addParameterSetting (const std::string& assignment, std::vector<ParameterSetting>& settings,
                          std::string& error);

/** The parameter's ID and the normalized value a setting stands for: a number is taken as normalized,
    other text (or "text:" and a number) goes through the plug-in's own text-to-value conversion. */
std::optional<std::pair<Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue>>
resolveParameter (const PluginInstance& instance, const ParameterSetting& setting, std::string& error);

/** Stereo test signal: a 220/440 Hz tone under steady partials at the six band centres (4.5, 7, 10,
    12, 14 and 18 kHz), strong enough for every band to cut. */
WavFile makeDemoSignal (double sampleRate, double seconds = 8.0);

struct Levels
{
    double peak = 0.0, rms = 0.0;
};

Levels measure (const WavFile& audio);
double toDecibels (double gain);
} // namespace brindle::cli
