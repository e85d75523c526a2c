/*
 * Implements the screenshot subcommand: it parses the arguments, opens the plug-in, sets the
 * requested parameters through the controller, and starts stereo processing at 48 kHz in
 * 512-sample blocks. It then opens the editor, optionally resizes it, and waits for the editor's
 * picture to settle before saving it as a PNG. With --levels it also plays the demo signal on a
 * second thread while this thread pumps the editor, so the meters show live values in the picture.
 * Processing is running before the editor opens, and the editor is dropped before processing
 * stops. Every failure returns through fail with a message.
 */
#include "host/ScreenshotCommand.h"

#include "host/CommandLineSupport.h"
#include "host/EditorWindow.h"

#include <pluginterfaces/vst/vstspeaker.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace brindle::cli
{
using namespace Steinberg;

namespace
{
    struct ScreenshotOptions
    {
        std::string bundle, output;
        int width = 0, height = 0;
        std::optional<double> levelDb;
        std::vector<ParameterSetting> parameters;
    };

    // argv[0] is the program and argv[1] the subcommand, so parsing starts at 2, and options may
    // come before, between or after the two positional arguments. An option that takes a value is
    // only recognised when another argument follows it, so a trailing "--size" falls through to
    // the unknown-option branch. A --levels value is read with atof, so text that is not a number
    // gives 0 dB.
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
                // "1248x464" yields two conversions; "1248" yields one and fails, as do zero or
                // negative sizes. Text after the height is not checked.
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
                // On a malformed setting, parsing stops with whatever message addParameterSetting
                // left in error.
                if (!addParameterSetting (argv[++i], options.parameters, error))
                    return std::nullopt;
            }
            else if (argument.rfind ("--", 0) == 0)
            {
                // This catches any other "--" argument, including a known option given last with
                // no value.
                error = "Unknown or incomplete option " + argument;
                return std::nullopt;
            }
            else
                positional.push_back (argument);
        }

        // Exactly two non-option arguments are needed, taken in order as bundle and output path.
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
        // The demo is half a second longer than the playback so that the wrapped read offset below
        // still leaves a full block of material.
        auto demo = makeDemoSignal (sampleRate, seconds + 0.5);
        // The gain brings the demo's peak to peakDb. For example, -6 dB is a linear level of
        // 0.501; with a demo peak of 0.8 this gives a gain of 0.627. The floor of 1e-9 keeps a
        // silent demo from dividing by zero.
        const auto gain =
            static_cast<float> (std::pow (10.0, peakDb / 20.0) / std::max (measure (demo).peak, 1e-9));
        std::vector<float> outLeft (blockSize), outRight (blockSize);
        float* outputs[] = {outLeft.data(), outRight.data()};
        // Each block lasts 512 / 48000 s, about 10.7 ms, matching the setupProcessing call in
        // runScreenshot.
        const auto blockDuration = std::chrono::duration<double> (blockSize / sampleRate);
        // The block count truncates: 2.0 s is 187.5 blocks, so 187 are played.
        const auto numBlocks = static_cast<size_t> (seconds * sampleRate / blockSize);
        auto start = std::chrono::steady_clock::now();

        // The gain is applied once to the whole demo, so the block loop only reads from it.
        for (auto& channel : demo.channels)
            for (auto& sample : channel)
                sample *= gain;

        for (size_t block = 0; block < numBlocks; ++block)
        {
            // Taking the offset modulo (frames - blockSize) keeps every 512-sample read inside the
            // demo. For example, with 120000 frames the modulus is 119488, which the last of 187
            // blocks (offset 95232) never reaches.
            const auto offset = (block * blockSize) % (demo.getNumFrames() - blockSize);
            float* inputs[] = {demo.channels[0].data() + offset, demo.channels[1].data() + offset};
            // The output buffers are only scratch space; what the plug-in writes there is
            // discarded.
            instance.process (inputs, 2, outputs, 2, blockSize);
            // Each deadline is measured from start rather than from the previous wake-up, so time
            // spent in process does not pile up into drift over the 187 blocks.
            std::this_thread::sleep_until (start + blockDuration * static_cast<double> (block + 1));
        }
    }
} // namespace

int runScreenshot (int argc, char** argv)
{
    std::string error;
    const auto options = parseScreenshotOptions (argc, argv, error);

    if (!options.has_value())
        return fail (error + "\n(brindle-host --help tells how)");

    auto instance = openInstance (options->bundle, error);

    if (instance == nullptr)
        return fail (error);

    // Settings are applied in command-line order, so a later setting for the same parameter
    // overrides an earlier one.
    for (auto& setting : options->parameters)
    {
        const auto resolved = resolveParameter (*instance, setting, error);

        if (!resolved.has_value())
            return fail (error);

        // Through the controller, as a host's generic parameter list would: with the transport
        // stopped the value reaches the processor at once.
        instance->setParamNormalized (resolved->first, resolved->second);
    }

    // The buses are arranged and activated, then processing is set up, then the instance is
    // activated and processing is started. The rate and block size here match those in
    // playDemoInRealTime.
    instance->setBusArrangements (Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo);
    instance->activateBus (Vst::kInput, 0, true);
    instance->activateBus (Vst::kOutput, 0, true);
    instance->setupProcessing (48000.0, 512);
    instance->setActive (true);
    instance->setProcessing (true);

    auto editor = EditorWindow::open (*instance, error);

    if (editor == nullptr)
        return fail (error);

    // A width above zero only comes from a --size that passed the checks in
    // parseScreenshotOptions.
    if (options->width > 0)
    {
        // The editor may settle on a size other than the one asked for; the size it took is
        // printed.
        const auto applied = editor->resize (options->width, options->height);

        if (!applied.has_value())
            return fail ("The editor refused to be resized");

        std::printf ("Asked for %dx%d, the editor took %dx%d\n", options->width, options->height,
                     applied->width, applied->height);
    }

    if (options->levelDb.has_value())
    {
        // The audio thread captures by reference; this is sound only because instance and options
        // outlive the join below.
        std::thread audio ([&] { playDemoInRealTime (*instance, *options->levelDb, 2.0); });
        // This thread keeps serving the editor for 2.1 s, 100 ms longer than the 2 s of audio, so
        // the last level updates can reach the picture.
        editor->pump (std::chrono::milliseconds (2100));
        audio.join();
    }

    // A picture that never settles within 5 s is not an error; it is saved as it stands.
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

    // The editor is dropped while the instance is still processing; processing is stopped and the
    // instance deactivated only afterwards.
    editor = nullptr;
    instance->setProcessing (false);
    instance->setActive (false);
    return 0;
}
} // namespace brindle::cli
