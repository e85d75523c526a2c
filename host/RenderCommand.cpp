/*
 * Implements the render command. It parses options, reads a WAV file or makes a demo signal, opens
 * the plug-in, sets its buses and processing, runs the audio through it block by block, writes the
 * result as a float WAV and prints levels before and after. runRender keeps a fixed order: bus
 * layout and setupProcessing, then parameter settings, then setActive and setProcessing only
 * around renderInBlocks. Every failure returns through fail with the text that the failing step
 * left in error.
 */
#include "host/RenderCommand.h"

#include "host/CommandLineSupport.h"
#include "host/ParameterChanges.h"
#include "host/RenderReport.h"

#include <pluginterfaces/vst/vstspeaker.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace brindle::cli
{
using namespace Steinberg;

namespace
{
    // A rate of 0 means none was given: the file's own rate is used, or 48000 Hz for the demo.
    struct RenderOptions
    {
        std::string bundle, input, output;
        bool demo = false, report = false;
        double rate = 0.0, demoSeconds = 8.0;
        int blockSize = 512;
        std::vector<ParameterSetting> parameters;
    };

    std::optional<RenderOptions> parseRenderOptions (int argc, char** argv, std::string& error)
    {
        RenderOptions options;
        std::vector<std::string> positional;

        // Starts at index 2, past the program name and the render word.
        for (int i = 2; i < argc; ++i)
        {
            const std::string argument = argv[i];
            // An option that needs a value but comes last fails this test and falls through to the
            // "--" branch, so a trailing "--block" is reported as incomplete.
            const bool hasValue = i + 1 < argc;

            if (argument == "--demo")
                options.demo = true;
            else if (argument == "--report")
                options.report = true;
            else if (argument == "--seconds" && hasValue)
                options.demoSeconds = std::atof (argv[++i]);
            else if (argument == "--rate" && hasValue)
                options.rate = std::atof (argv[++i]);
            else if (argument == "--block" && hasValue)
                options.blockSize = std::atoi (argv[++i]);
            else if (argument == "--param" && hasValue)
            {
                if (!addParameterSetting (argv[++i], options.parameters, error))
                    return std::nullopt;
            }
            else if (argument.rfind ("--", 0) == 0)
            {
                error = "Unknown or incomplete option " + argument;
                return std::nullopt;
            }
            else
                positional.push_back (argument);
        }

        // The demo takes no input file, so only bundle and output remain, and the output is always
        // the last positional argument, as in "a.vst3 in.wav out.wav" or "a.vst3 --demo out.wav".
        if (positional.size() != (options.demo ? 2u : 3u))
        {
            error = "render needs <bundle> <in.wav|--demo> <out.wav>";
            return std::nullopt;
        }

        options.bundle = positional[0];
        options.input = options.demo ? std::string() : positional[1];
        options.output = positional.back();

        // atof and atoi give 0 for text that is not a number, so "--block x" and "--seconds x" are
        // caught here, while "--rate x" reads as 0, which means no rate.
        if (options.blockSize <= 0 || options.rate < 0.0 || options.demoSeconds <= 0.0)
        {
            error = "--block, --rate and --seconds need positive numbers";
            return std::nullopt;
        }

        return options;
    }
    std::optional<WavFile> readInput (const RenderOptions& options, std::string& error)
    {
        // The demo runs at --rate if given, else 48000 Hz, and lasts --seconds (8 by default).
        if (options.demo)
            return makeDemoSignal (options.rate > 0.0 ? options.rate : 48000.0, options.demoSeconds);

        auto input = WavFile::read (options.input, error);

        // Nothing is resampled, so a --rate that disagrees with the file is refused rather than
        // ignored.
        if (input.has_value() && options.rate > 0.0 && options.rate != input->sampleRate)
        {
            error = "--rate " + std::to_string (options.rate) +
                    " differs from the file's rate; nothing is resampled";
            return std::nullopt;
        }

        // Only these two counts map onto the kMono and kStereo layouts that prepare requests.
        if (input.has_value() && input->channels.size() != 1 && input->channels.size() != 2)
        {
            error = "Only mono or stereo input can be rendered";
            return std::nullopt;
        }

        return input;
    }

    /** Buses to match the input, both switched on, offline processing at the input's rate. */
    bool prepare (PluginInstance& instance, const WavFile& input, int blockSize, std::string& error)
    {
        const bool mono = input.channels.size() == 1;
        const auto arrangement = mono ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;

        // The same layout on input and output; a refusal ends the render before any processing
        // set-up.
        if (instance.setBusArrangements (arrangement, arrangement) != kResultTrue)
        {
            error = std::string ("The plug-in refused the ") + (mono ? "mono" : "stereo") + " layout";
            return false;
        }

        instance.activateBus (Vst::kInput, 0, true);
        instance.activateBus (Vst::kOutput, 0, true);

        // 32-bit float samples in offline mode at the input's rate, with blockSize as the largest
        // block renderInBlocks will ever pass.
        if (instance.setupProcessing (input.sampleRate, blockSize, Vst::kSample32, Vst::kOffline) !=
            kResultOk)
        {
            error = "The plug-in refused the processing set-up";
            return false;
        }

        return true;
    }

    /** The settings as automation at the first sample; the controller hears of them too, as when a DAW's
        automation lane starts at these values. */
    IPtr<ParameterChanges> applySettings (PluginInstance& instance,
                                          const std::vector<ParameterSetting>& settings, std::string& error)
    {
        // Starts empty, so with no --param a non-null empty set comes back, and nullptr only ever
        // signals a setting that could not be resolved.
        auto changes = owned (new ParameterChanges());

        for (auto& setting : settings)
        {
            const auto resolved = resolveParameter (instance, setting, error);

            if (!resolved.has_value())
                return nullptr;

            // The instance takes the value directly as well as through the queued change, which
            // the processor sees only in its first block, so getParamText below describes the
            // value just set.
            instance.setParamNormalized (resolved->first, resolved->second);
            changes->add (resolved->first, resolved->second);
            std::printf ("Parameter \"%s\" = %g (\"%s\")\n", setting.name.c_str(), resolved->second,
                         instance.getParamText (resolved->first, resolved->second).c_str());
        }

        return changes;
    }

    std::optional<WavFile> renderInBlocks (PluginInstance& instance, const WavFile& input, size_t blockSize,
                                           Vst::IParameterChanges* firstBlockChanges, std::string& error)
    {
        WavFile output;
        output.sampleRate = input.sampleRate;
        // Sized to the whole input up front, so each block is copied in at its own offset.
        output.channels.assign (input.channels.size(), std::vector<float> (input.getNumFrames()));

        const auto numChannels = static_cast<int32> (input.channels.size());
        // Block buffers are sized for the largest block and made once; the pointer arrays filled
        // below stay valid because these vectors are never resized.
        std::vector<std::vector<float>> inBlock (input.channels.size(), std::vector<float> (blockSize));
        auto outBlock = inBlock;
        std::vector<float*> inPointers, outPointers;

        for (size_t channel = 0; channel < inBlock.size(); ++channel)
        {
            inPointers.push_back (inBlock[channel].data());
            outPointers.push_back (outBlock[channel].data());
        }

        for (size_t start = 0; start < input.getNumFrames(); start += blockSize)
        {
            // The last block may be shorter: 1000 frames in blocks of 512 gives 512, then 488.
            const auto length = std::min (blockSize, input.getNumFrames() - start);
            const auto offset = static_cast<std::ptrdiff_t> (start);

            for (size_t channel = 0; channel < inBlock.size(); ++channel)
                std::copy_n (input.channels[channel].begin() + offset, length, inBlock[channel].begin());

            // The changes go with the first block only, so they apply from sample 0 and later
            // blocks carry none; the input and output channel counts are equal, as prepare set
            // them.
            if (instance.process (inPointers.data(), numChannels, outPointers.data(), numChannels,
                                  static_cast<int32> (length),
                                  start == 0 ? firstBlockChanges : nullptr) != kResultOk)
            {
                error = "The plug-in failed to process the block at frame " + std::to_string (start);
                return std::nullopt;
            }

            for (size_t channel = 0; channel < outBlock.size(); ++channel)
                std::copy_n (outBlock[channel].begin(), length, output.channels[channel].begin() + offset);
        }

        return output;
    }

    /** The share of corrected signal in the output: Mix's full setting blends in one quarter. */
    double readWetShare (const PluginInstance& instance)
    {
        const auto mix = instance.findParameter ("Mix");
        // Mix at its full normalised value of 1 gives 0.25. With no parameter named Mix the share
        // is 0, and the report then shows no cut.
        return mix.has_value() ? 0.25 * instance.getParamNormalized (mix->id) : 0.0;
    }
} // namespace

int runRender (int argc, char** argv)
{
    std::string error;
    const auto options = parseRenderOptions (argc, argv, error);

    if (!options.has_value())
        return fail (error + "\n(brindle-host --help tells how)");

    const auto input = readInput (*options, error);

    if (!input.has_value())
        return fail (error);

    auto instance = openInstance (options->bundle, error);

    if (instance == nullptr || !prepare (*instance, *input, options->blockSize, error))
        return fail (error);

    const auto firstBlockChanges = applySettings (*instance, options->parameters, error);

    if (firstBlockChanges == nullptr)
        return fail (error);

    // Switched on just before the first process call and off again before the render result is
    // checked, so a failed render still leaves the plug-in inactive.
    instance->setActive (true);
    instance->setProcessing (true);
    const auto blockSize = static_cast<size_t> (options->blockSize);
    const auto output = renderInBlocks (*instance, *input, blockSize, firstBlockChanges, error);
    instance->setProcessing (false);
    instance->setActive (false);

    if (!output.has_value() || !output->writeFloat (options->output, error))
        return fail (error);

    const auto in = measure (*input), out = measure (*output);
    std::printf ("Rendered %s: %zu frames, %zu channels, %g Hz, in blocks of up to %zu samples\n",
                 options->demo ? "the demo signal" : options->input.c_str(), input->getNumFrames(),
                 input->channels.size(), input->sampleRate, blockSize);
    std::printf ("In:  peak %7.2f dBFS, RMS %7.2f dBFS\n", toDecibels (in.peak), toDecibels (in.rms));
    std::printf ("Out: peak %7.2f dBFS, RMS %7.2f dBFS\n", toDecibels (out.peak), toDecibels (out.rms));
    std::printf ("Wrote %s\n", options->output.c_str());

    // The wet share comes from the Mix value the instance reports after rendering.
    if (options->report)
        RenderReport::measure (*input, *output, readWetShare (*instance)).print (stdout);

    return 0;
}
} // namespace brindle::cli
