// brindle-host: loads a VST 3 bundle the way a DAW does and shows what it offers, renders audio through
// it, or takes a picture of its editor.

#include "host/CommandLineSupport.h"
#include "host/InfoCommand.h"
#include "host/RenderCommand.h"
#include "host/ScreenshotCommand.h"

#include <cstdio>
#include <string>

namespace
{
// One help text serves both uses: it is printed to stdout for --help, and it is appended to the
// error for an unknown or incomplete command, so both show the same usage.
const char* usage = R"(Usage:
  brindle-host info <bundle>
  brindle-host render <bundle> <in.wav|--demo> <out.wav> [--seconds S] [--rate R] [--block N]
                      [--param ID=VALUE ...] [--report]
  brindle-host screenshot <bundle> <out.png> [--size WxH] [--param ID=VALUE ...] [--levels DBFS]
  brindle-host --help

<bundle> is a .vst3 folder (its Contents/<arch>-linux/*.so is loaded) or a shared object.

info     prints the factory, its classes, the buses, the parameters (with their current text), the
         units and the program lists.

render   plays a WAV file (16/24-bit PCM or 32-bit float, mono or stereo) through the plug-in in blocks
         and writes the result as a 32-bit float WAV file; prints peak and RMS levels in and out.
         --demo       instead of a file: stereo test signal, a 220/440 Hz tone under steady
                      partials at the six band centres, 4.5, 7, 10, 12, 14 and 18 kHz (the kind of
                      upper-band harshness to tame), each strong enough for its band to cut
         --seconds S  length of the demo signal (default 8)
         --rate R     sample rate of the demo signal (default 48000); with a file it must match the
                      file's rate, since nothing is resampled
         --block N    largest block size in samples (default 512)
         --param ID=VALUE
                      set a parameter before the first block (as automation at sample 0). ID is the
                      parameter's VST 3 ID (decimal or 0x hex) or its title or short title, in any
                      letter case ("Mix", "Character", "Bypass"; "Bypass" is the plug-in's own power
                      switch, the host's bypass is 0x62797073). VALUE is a normalized value from 0
                      to 1, or any other text, which the plug-in converts itself as if typed into the
                      host's field ("Character=Air", "Bypass=On"). Prefix "text:" to have a number
                      read that way too: "Mix=text:0.1" is what typing 0.1 gives.
                      Several --param options may be given.
         --report     after the render, say what the plug-in did, measured from the audio alone: RMS
                      levels in and out over the last 0.3 s; at each band centre, over the last
                      second, input and output levels, their ratio and the bell cut it implies once
                      the dry share (set by Mix) is taken out; and whether the overload lamp was lit,
                      inferred from those cuts. The cuts glide one small step per block (about 1/2400
                      of the way per block at 48 kHz), so small blocks show them sooner: the demo
                      script renders 8 s in blocks of 32 samples.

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
} // namespace

// Dispatches on the first argument only. render and screenshot get the whole argv and parse their
// own options. info takes exactly one bundle path. Each branch returns its command's own exit
// code.
int main (int argc, char** argv)
{
    using namespace brindle::cli;
    // With no arguments the command is the empty string. It matches no branch and falls through to
    // the usage error, with exit status 1.
    const std::string command = argc > 1 ? argv[1] : "";

    // Three spellings are accepted. This is the only path that exits with 0 without loading a
    // plug-in.
    if (command == "--help" || command == "-h" || command == "help")
    {
        // The text is passed as an argument, not as the format string, so any '%' in it would be
        // printed as is.
        std::printf ("%s", usage);
        return 0;
    }

    // Needs argc == 3 exactly. "info" with no bundle, or with extra words after it, is not
    // dispatched and ends at the usage error below.
    if (command == "info" && argc == 3)
        return runInfo (argv[2]);

    // Dispatched whatever the argument count. runRender reports a missing bundle, input or output
    // itself.
    if (command == "render")
        return runRender (argc, argv);

    // As with render, the argument count is left to runScreenshot to check.
    if (command == "screenshot")
        return runScreenshot (argc, argv);

    // fail writes to stderr with the program's prefix and returns 1, so a mistyped command such as
    // "infos" prints the usage and fails the shell's status check.
    return fail ("unknown or incomplete command\n" + std::string (usage));
}
