// brindle-host: loads a VST 3 bundle the way a DAW does and shows what it offers, or renders audio through
// it.

#include "host/EditorWindow.h"
#include "host/ParameterChanges.h"
#include "host/PluginInstance.h"
#include "host/PluginModule.h"
#include "host/VstText.h"
#include "host/WavFile.h"

#include <pluginterfaces/vst/vstspeaker.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace brindle;

namespace
{
const char* usage = R"(Usage:
  brindle-host info <bundle>
  brindle-host render <bundle> <in.wav|--demo> <out.wav> [--rate R] [--block N] [--param ID=VALUE ...]
  brindle-host screenshot <bundle> <out.png> [--size WxH] [--param ID=VALUE ...] [--levels DBFS]
  brindle-host --help

<bundle> is a .vst3 folder (its Contents/<arch>-linux/*.so is loaded) or a shared object.

info     prints the factory, its classes, the buses, the parameters (with their current text), the
         units and the program lists.

render   plays a WAV file (16/24-bit PCM or 32-bit float, mono or stereo) through the plug-in in blocks
         and writes the result as a 32-bit float WAV file; prints peak and RMS levels in and out.
         --demo       instead of a file: 4 s of stereo test signal, a 220/440 Hz tone with strong
                      7.5, 10, 12.5 and 14 kHz components (the kind of upper-band harshness to tame)
         --rate R     sample rate of the demo signal (default 48000); with a file it must match the
                      file's rate, since nothing is resampled
         --block N    largest block size in samples (default 512)
         --param ID=VALUE
                      set a parameter before the first block (as automation at sample 0). ID is the
                      parameter's VST 3 ID (decimal or 0x hex) or its title or short title, in any
                      letter case ("Mix", "Character", "Bypass"). VALUE is a normalized value from 0
                      to 1, or any other text, which the plug-in converts itself as if typed into the
                      host's field ("Character=Air", "Bypass=On"). Prefix "text:" to have a number
                      read that way too: "Mix=text:0.1" is what typing 0.1 gives.
                      Several --param options may be given.

screenshot
         opens the plug-in's editor in an X11 window (needs DISPLAY; under Xvfb: xvfb-run -a) with the
         host's run loop pumping, and writes the window's pixels as a PNG file.
         --size WxH   resize the window first, as dragging its corner would; the editor may adjust
                      the size to its limits and aspect ratio (the size taken is printed)
         --param ID=VALUE
                      as for render, set before the editor opens
         --levels DBFS
                      play the demo signal, scaled to this peak level, through the plug-in on an
                      audio thread for 2 s while the editor is open, so that its meters show it
)";

int fail (const std::string& message)
{
    std::fprintf (stderr, "brindle-host: %s\n", message.c_str());
    return 1;
}

std::unique_ptr<PluginInstance> openInstance (const std::string& bundle, std::string& error)
{
    auto module = PluginModule::load (bundle, error);

    if (module == nullptr)
        return nullptr;

    return PluginInstance::create (module, error);
}

std::string describeFlags (uint32 busFlags)
{
    return (busFlags & Vst::BusInfo::kDefaultActive) != 0 ? "active by default" : "inactive by default";
}

void printBuses (const PluginInstance& instance)
{
    std::printf ("Buses:\n");

    for (auto type : {Vst::kAudio, Vst::kEvent})
    {
        for (auto direction : {Vst::kInput, Vst::kOutput})
        {
            const auto buses = instance.getBuses (type, direction);
            const char* typeName = type == Vst::kAudio ? "audio" : "event";
            const char* directionName = direction == Vst::kInput ? "input" : "output";

            if (buses.empty())
                std::printf ("  %s %s: none\n", typeName, directionName);

            for (size_t i = 0; i < buses.size(); ++i)
                std::printf ("  %s %s %zu: \"%s\", %d channels, %s, %s\n", typeName, directionName, i,
                             buses[i].name.c_str(), buses[i].channelCount,
                             buses[i].busType == Vst::kMain ? "main" : "aux",
                             describeFlags (buses[i].flags).c_str());
        }
    }
}

void printParameters (const PluginInstance& instance)
{
    std::printf ("Parameters:\n");

    for (auto& parameter : instance.getParameters())
    {
        const auto value = instance.getParamNormalized (parameter.id);
        std::printf ("  ID %u (0x%08X) \"%s\", short \"%s\", units \"%s\", default %g, %d steps, flags %d, "
                     "unit %d, now %g \"%s\"\n",
                     parameter.id, parameter.id, parameter.title.c_str(), parameter.shortTitle.c_str(),
                     parameter.units.c_str(), parameter.defaultNormalizedValue, parameter.stepCount,
                     parameter.flags, parameter.unitId, value,
                     instance.getParamText (parameter.id, value).c_str());
    }
}

void printUnitsAndPrograms (const PluginInstance& instance)
{
    std::printf ("Units:\n");

    for (auto& unit : instance.getUnits())
        std::printf ("  ID %d \"%s\", parent %d, program list %d\n", unit.id, unit.name.c_str(),
                     unit.parentId, unit.programListId);

    std::printf ("Program lists:\n");

    for (auto& list : instance.getProgramLists())
    {
        std::printf ("  ID %d \"%s\", %zu programs\n", list.id, list.name.c_str(), list.programNames.size());

        for (size_t i = 0; i < list.programNames.size(); ++i)
            std::printf ("    %zu: \"%s\"\n", i, list.programNames[i].c_str());
    }
}

int runInfo (const std::string& bundle)
{
    std::string error;
    auto module = PluginModule::load (bundle, error);

    if (module == nullptr)
        return fail (error);

    const auto factory = module->getFactoryInfo();
    std::printf ("Module: %s\n", module->getLibraryPath().c_str());
    std::printf ("Factory (IPluginFactory%s): vendor \"%s\", url \"%s\", e-mail \"%s\", flags %d\n",
                 module->getFactoryVersion() > 1 ? std::to_string (module->getFactoryVersion()).c_str() : "",
                 factory.vendor.c_str(), factory.url.c_str(), factory.email.c_str(), factory.flags);

    std::printf ("Classes:\n");
    const auto classes = module->getClasses();

    for (size_t i = 0; i < classes.size(); ++i)
    {
        auto& info = classes[i];
        std::printf (
            "  %zu: %s \"%s\"\n     ID %s\n     sub-categories \"%s\", vendor \"%s\", version \"%s\", "
            "SDK \"%s\", cardinality 0x%X, class flags %u\n",
            i, info.category.c_str(), info.name.c_str(), toHex (info.classId.data()).c_str(),
            info.subCategories.c_str(), info.vendor.c_str(), info.version.c_str(), info.sdkVersion.c_str(),
            static_cast<unsigned> (info.cardinality), info.classFlags);
    }

    auto instance = PluginInstance::create (module, error);

    if (instance == nullptr)
        return fail (error);

    std::printf ("Audio module's controller class: %s\n",
                 toHex (instance->getControllerClassId().data()).c_str());
    printBuses (*instance);
    printParameters (*instance);
    printUnitsAndPrograms (*instance);
    std::printf ("Latency: %u samples, tail: %u samples\n", instance->getLatencySamples(),
                 instance->getTailSamples());
    return 0;
}

//==============================================================================
struct RenderOptions
{
    std::string bundle, input, output;
    bool demo = false;
    double rate = 0.0;
    int blockSize = 512;
    std::vector<std::pair<std::string, std::string>> parameters;
};

WavFile makeDemoSignal (double sampleRate)
{
    constexpr double seconds = 4.0, twoPi = 6.283185307179586;
    const auto numFrames = static_cast<size_t> (seconds * sampleRate);
    WavFile demo;
    demo.sampleRate = sampleRate;
    demo.channels.assign (2, std::vector<float> (numFrames));

    struct Partial
    {
        double frequency, gain;
    };

    // A body of low and mid tone with harsh upper partials well above it.
    const Partial partials[] = {{220.0, 0.20},   {440.0, 0.25},   {7500.0, 0.12},
                                {10000.0, 0.12}, {12500.0, 0.10}, {14000.0, 0.10}};

    for (size_t frame = 0; frame < numFrames; ++frame)
    {
        const double t = static_cast<double> (frame) / sampleRate;
        const double swell = 0.75 + 0.25 * std::sin (twoPi * 0.5 * t);

        for (size_t channel = 0; channel < 2; ++channel)
        {
            double sample = 0.0;

            for (auto& partial : partials)
            {
                const double phase = channel == 0 ? 0.0 : 0.3;
                const double gain = partial.frequency > 5000.0 ? partial.gain * swell : partial.gain;
                sample += gain * std::sin (twoPi * partial.frequency * t + phase);
            }

            demo.channels[channel][frame] = static_cast<float> (sample);
        }
    }

    return demo;
}

struct Levels
{
    double peak = 0.0, rms = 0.0;
};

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

    levels.rms = count > 0 ? std::sqrt (sumOfSquares / static_cast<double> (count)) : 0.0;
    return levels;
}

double toDecibels (double gain)
{
    return gain > 0.0 ? 20.0 * std::log10 (gain) : -INFINITY;
}

std::optional<std::pair<Vst::ParamID, Vst::ParamValue>> resolveParameter (const PluginInstance& instance,
                                                                          const std::string& name,
                                                                          const std::string& value,
                                                                          std::string& error)
{
    const auto parameter = instance.findParameter (name);

    if (!parameter.has_value())
    {
        error = "The plug-in has no parameter \"" + name + "\"";
        return std::nullopt;
    }

    char* end = nullptr;
    const double number = std::strtod (value.c_str(), &end);

    if (!value.empty() && end != nullptr && *end == 0)
    {
        if (number < 0.0 || number > 1.0)
        {
            error = "Normalized value " + value + " for \"" + name + "\" is outside 0..1";
            return std::nullopt;
        }

        return std::make_pair (parameter->id, number);
    }

    const auto text = value.rfind ("text:", 0) == 0 ? value.substr (5) : value;
    const auto converted = instance.getParamValueForText (parameter->id, text);

    if (!converted.has_value())
    {
        error = "The plug-in reads no value from \"" + text + "\" for \"" + name + "\"";
        return std::nullopt;
    }

    return std::make_pair (parameter->id, *converted);
}

std::optional<RenderOptions> parseRenderOptions (int argc, char** argv, std::string& error)
{
    RenderOptions options;
    std::vector<std::string> positional;

    for (int i = 2; i < argc; ++i)
    {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;

        if (argument == "--demo")
            options.demo = true;
        else if (argument == "--rate" && hasValue)
            options.rate = std::atof (argv[++i]);
        else if (argument == "--block" && hasValue)
            options.blockSize = std::atoi (argv[++i]);
        else if (argument == "--param" && hasValue)
        {
            const std::string assignment = argv[++i];
            const auto equals = assignment.find ('=');

            if (equals == std::string::npos)
            {
                error = "--param needs ID=VALUE, not \"" + assignment + "\"";
                return std::nullopt;
            }

            options.parameters.emplace_back (assignment.substr (0, equals), assignment.substr (equals + 1));
        }
        else if (argument.rfind ("--", 0) == 0)
        {
            error = "Unknown or incomplete option " + argument;
            return std::nullopt;
        }
        else
            positional.push_back (argument);
    }

    if (positional.size() != (options.demo ? 2u : 3u))
    {
        error = "render needs <bundle> <in.wav|--demo> <out.wav>";
        return std::nullopt;
    }

    options.bundle = positional[0];
    options.input = options.demo ? std::string() : positional[1];
    options.output = positional.back();

    if (options.blockSize <= 0 || options.rate < 0.0)
    {
        error = "--block and --rate need positive numbers";
        return std::nullopt;
    }

    return options;
}

int runRender (int argc, char** argv)
{
    std::string error;
    const auto options = parseRenderOptions (argc, argv, error);

    if (!options.has_value())
        return fail (error + "\n" + usage);

    std::optional<WavFile> input;

    if (options->demo)
        input = makeDemoSignal (options->rate > 0.0 ? options->rate : 48000.0);
    else if (!(input = WavFile::read (options->input, error)).has_value())
        return fail (error);

    if (!options->demo && options->rate > 0.0 && options->rate != input->sampleRate)
        return fail ("--rate " + std::to_string (options->rate) +
                     " differs from the file's rate; nothing is resampled");

    const auto numChannels = static_cast<int32> (input->channels.size());

    if (numChannels != 1 && numChannels != 2)
        return fail ("Only mono or stereo input can be rendered");

    auto instance = openInstance (options->bundle, error);

    if (instance == nullptr)
        return fail (error);

    const auto arrangement = numChannels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;

    if (instance->setBusArrangements (arrangement, arrangement) != kResultTrue)
        return fail ("The plug-in refused the " + std::string (numChannels == 1 ? "mono" : "stereo") +
                     " layout");

    instance->activateBus (Vst::kInput, 0, true);
    instance->activateBus (Vst::kOutput, 0, true);

    if (instance->setupProcessing (input->sampleRate, options->blockSize, Vst::kSample32, Vst::kOffline) !=
        kResultOk)
        return fail ("The plug-in refused the processing set-up");

    auto firstBlockChanges = owned (new ParameterChanges());

    for (auto& [name, value] : options->parameters)
    {
        const auto resolved = resolveParameter (*instance, name, value, error);

        if (!resolved.has_value())
            return fail (error);

        // Both halves hear of it, as when a DAW's automation lane starts at this value.
        instance->setParamNormalized (resolved->first, resolved->second);
        firstBlockChanges->add (resolved->first, resolved->second);
        std::printf ("Parameter \"%s\" = %g (\"%s\")\n", name.c_str(), resolved->second,
                     instance->getParamText (resolved->first, resolved->second).c_str());
    }

    instance->setActive (true);
    instance->setProcessing (true);

    WavFile output;
    output.sampleRate = input->sampleRate;
    output.channels.assign (input->channels.size(), std::vector<float> (input->getNumFrames()));

    const auto blockSize = static_cast<size_t> (options->blockSize);
    std::vector<std::vector<float>> inBlock (input->channels.size(), std::vector<float> (blockSize));
    std::vector<std::vector<float>> outBlock (input->channels.size(), std::vector<float> (blockSize));
    std::vector<float*> inPointers, outPointers;

    for (size_t channel = 0; channel < inBlock.size(); ++channel)
    {
        inPointers.push_back (inBlock[channel].data());
        outPointers.push_back (outBlock[channel].data());
    }

    auto emptyChanges = owned (new ParameterChanges());
    size_t numBlocks = 0;

    for (size_t start = 0; start < input->getNumFrames(); start += blockSize, ++numBlocks)
    {
        const auto length = std::min (blockSize, input->getNumFrames() - start);

        for (size_t channel = 0; channel < inBlock.size(); ++channel)
            std::copy_n (input->channels[channel].begin() + static_cast<std::ptrdiff_t> (start), length,
                         inBlock[channel].begin());

        auto outputChanges = owned (new ParameterChanges());

        if (instance->process (inPointers.data(), numChannels, outPointers.data(), numChannels,
                               static_cast<int32> (length), start == 0 ? firstBlockChanges : emptyChanges,
                               outputChanges) != kResultOk)
            return fail ("The plug-in failed to process block " + std::to_string (numBlocks));

        for (size_t channel = 0; channel < outBlock.size(); ++channel)
            std::copy_n (outBlock[channel].begin(), length,
                         output.channels[channel].begin() + static_cast<std::ptrdiff_t> (start));
    }

    instance->setProcessing (false);
    instance->setActive (false);

    if (!output.writeFloat (options->output, error))
        return fail (error);

    const auto in = measure (*input), out = measure (output);
    std::printf ("Rendered %s: %zu frames, %d channels, %g Hz, %zu blocks of up to %zu samples\n",
                 options->demo ? "the demo signal" : options->input.c_str(), input->getNumFrames(),
                 numChannels, input->sampleRate, numBlocks, blockSize);
    std::printf ("In:  peak %7.2f dBFS, RMS %7.2f dBFS\n", toDecibels (in.peak), toDecibels (in.rms));
    std::printf ("Out: peak %7.2f dBFS, RMS %7.2f dBFS\n", toDecibels (out.peak), toDecibels (out.rms));
    std::printf ("Wrote %s\n", options->output.c_str());
    return 0;
}
//==============================================================================
struct ScreenshotOptions
{
    std::string bundle, output;
    int width = 0, height = 0;
    std::optional<double> levelDb;
    std::vector<std::pair<std::string, std::string>> parameters;
};

std::optional<ScreenshotOptions> parseScreenshotOptions (int argc, char** argv, std::string& error)
{
    ScreenshotOptions options;
    std::vector<std::string> positional;

    for (int i = 2; i < argc; ++i)
    {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;

        if (argument == "--size" && hasValue)
        {
            if (std::sscanf (argv[++i], "%dx%d", &options.width, &options.height) != 2 ||
                options.width <= 0 || options.height <= 0)
            {
                error = "--size needs WxH, e.g. 1248x464";
                return std::nullopt;
            }
        }
        else if (argument == "--levels" && hasValue)
            options.levelDb = std::atof (argv[++i]);
        else if (argument == "--param" && hasValue)
        {
            const std::string assignment = argv[++i];
            const auto equals = assignment.find ('=');

            if (equals == std::string::npos)
            {
                error = "--param needs ID=VALUE, not \"" + assignment + "\"";
                return std::nullopt;
            }

            options.parameters.emplace_back (assignment.substr (0, equals), assignment.substr (equals + 1));
        }
        else if (argument.rfind ("--", 0) == 0)
        {
            error = "Unknown or incomplete option " + argument;
            return std::nullopt;
        }
        else
            positional.push_back (argument);
    }

    if (positional.size() != 2)
    {
        error = "screenshot needs <bundle> <out.png>";
        return std::nullopt;
    }

    options.bundle = positional[0];
    options.output = positional[1];
    return options;
}

/** Plays the demo signal at the given peak level in real time, as a DAW's audio thread would. */
void playDemoInRealTime (PluginInstance& instance, double peakDb, double seconds)
{
    constexpr int blockSize = 512;
    constexpr double sampleRate = 48000.0;
    auto demo = makeDemoSignal (sampleRate);
    const auto gain =
        static_cast<float> (std::pow (10.0, peakDb / 20.0) / std::max (measure (demo).peak, 1e-9));
    std::vector<float> outLeft (blockSize), outRight (blockSize);
    float* outputs[] = {outLeft.data(), outRight.data()};
    const auto blockDuration = std::chrono::duration<double> (blockSize / sampleRate);
    const auto numBlocks = static_cast<size_t> (seconds * sampleRate / blockSize);
    auto start = std::chrono::steady_clock::now();

    for (auto& channel : demo.channels)
        for (auto& sample : channel)
            sample *= gain;

    for (size_t block = 0; block < numBlocks; ++block)
    {
        const auto offset = (block * blockSize) % (demo.getNumFrames() - blockSize);
        float* inputs[] = {demo.channels[0].data() + offset, demo.channels[1].data() + offset};
        instance.process (inputs, 2, outputs, 2, blockSize);
        std::this_thread::sleep_until (start + blockDuration * static_cast<double> (block + 1));
    }
}

int runScreenshot (int argc, char** argv)
{
    std::string error;
    const auto options = parseScreenshotOptions (argc, argv, error);

    if (!options.has_value())
        return fail (error + "\n" + usage);

    auto instance = openInstance (options->bundle, error);

    if (instance == nullptr)
        return fail (error);

    for (auto& [name, value] : options->parameters)
    {
        const auto resolved = resolveParameter (*instance, name, value, error);

        if (!resolved.has_value())
            return fail (error);

        // Through the controller, as a host's generic parameter list would: with the transport
        // stopped the value reaches the processor at once.
        instance->setParamNormalized (resolved->first, resolved->second);
    }

    instance->setBusArrangements (Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo);
    instance->activateBus (Vst::kInput, 0, true);
    instance->activateBus (Vst::kOutput, 0, true);
    instance->setupProcessing (48000.0, 512);
    instance->setActive (true);
    instance->setProcessing (true);

    auto editor = EditorWindow::open (*instance, error);

    if (editor == nullptr)
        return fail (error);

    if (options->width > 0)
    {
        const auto applied = editor->resize (options->width, options->height);

        if (!applied.has_value())
            return fail ("The editor refused to be resized");

        std::printf ("Asked for %dx%d, the editor took %dx%d\n", options->width, options->height,
                     applied->width, applied->height);
    }

    if (options->levelDb.has_value())
    {
        std::thread audio ([&] { playDemoInRealTime (*instance, *options->levelDb, 2.0); });
        editor->pump (std::chrono::milliseconds (2100));
        audio.join();
    }

    if (!editor->waitForStillPicture (std::chrono::seconds (5)))
        std::printf ("The editor's picture was still changing after 5 s; saving it as it stands\n");

    const auto view = editor->getViewSize(), window = editor->getWindowSize(),
               embedded = editor->getEmbeddedWindowSize();
    std::printf ("View %dx%d, host window %dx%d, plug-in window %dx%d\n", view.width, view.height,
                 window.width, window.height, embedded.width, embedded.height);

    if (!editor->savePng (options->output, error))
        return fail (error);

    std::printf ("Wrote %s\n", options->output.c_str());

    if (EditorWindow::getNumXErrors() > 0)
        std::printf ("X errors passed over, as hosts do: %d\n", EditorWindow::getNumXErrors());

    editor = nullptr;
    instance->setProcessing (false);
    instance->setActive (false);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";

    if (command == "--help" || command == "-h" || command == "help")
    {
        std::printf ("%s", usage);
        return 0;
    }

    if (command == "info" && argc == 3)
        return runInfo (argv[2]);

    if (command == "render")
        return runRender (argc, argv);

    if (command == "screenshot")
        return runScreenshot (argc, argv);

    return fail ("unknown or incomplete command\n" + std::string (usage));
}
