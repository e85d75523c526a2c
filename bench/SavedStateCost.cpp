// What a saved block costs the plug-in through the real bundle, loaded by the stand-in host as a DAW loads
// it: hostile shapes of a project file, and the largest blocks of each kind that the plug-in accepts. Run by
// hand:
//     build/bench/DuskBrindleStateCost [bundle] [--limit seconds] [--only part-of-a-shape's-name]
// Each shape runs in a process of its own, so that its peak memory is its own: the time the host's
// setState takes, the time of the next getState, how far the process's resident memory peaked above what
// it held before (the block itself included), and whether the block was applied. A shape that takes longer
// than the limit (120 s unless given) is stopped and reported as such.

#include "host/PluginInstance.h"
#include "host/PluginModule.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
const std::string parameters = "<PARAM id=\"blend\" value=\"0.2\"/><PARAM id=\"bypass\" value=\"1\"/>"
                               "<PARAM id=\"character\" value=\"2\"/>";

std::string repeated (const std::string& item, size_t count)
{
    std::string all;
    all.reserve (item.size() * count);

    for (size_t i = 0; i < count; ++i)
        all += item;

    return all;
}

std::string distinctAttributes (int count)
{
    std::string attributes;

    for (int i = 0; i < count; ++i)
        attributes += " z" + std::to_string (i) + "=\"\"";

    return attributes;
}

std::string document (const std::string& rootAttributes, const std::string& content = {})
{
    return declaration + "<DuskBrindle" + rootAttributes + ">" + content + parameters + "</DuskBrindle>";
}

// The processor's block as the plug-in frames it; the host hands it over without the client's trailer.
Bytes framed (const std::string& text)
{
    Bytes block (8 + text.size() + 1, 0);
    const auto magic = 0x21324356u, length = static_cast<std::uint32_t> (text.size());

    for (int i = 0; i < 4; ++i)
    {
        block[(size_t) i] = static_cast<std::uint8_t> (magic >> (8 * i));
        block[(size_t) i + 4] = static_cast<std::uint8_t> (length >> (8 * i));
    }

    std::memcpy (block.data() + 8, text.data(), text.size());
    return block;
}

struct Shape
{
    const char* name;
    std::function<std::string()> text;
};

const Shape shapes[]{
    {"a real block", [] { return document ({}); }},
    {"hostile: 20 000 distinct attributes", [] { return document (distinctAttributes (20000)); }},
    {"hostile: 50 000 distinct attributes", [] { return document (distinctAttributes (50000)); }},
    {"hostile: 200 000 distinct attributes", [] { return document (distinctAttributes (200000)); }},
    {"hostile: 2 000 000 repeated attributes", [] { return document (repeated (" a=\"\"", 2000000)); }},
    {"hostile: one value of 10 MB",
     [] { return document (" note=\"" + std::string (10 << 20, 'x') + "\""); }},
    {"hostile: 10 MB of text, 250 elements deep",
     [] { return document ({}, repeated ("<d>" + std::string (40000, 't'), 250) + repeated ("</d>", 250)); }},
    {"hostile: 5 000 distinct attributes in 45 KB", [] { return document (distinctAttributes (5000)); }},
    {"hostile: 60 000 references without their ';'",
     [] { return document ({}, std::string (60000, '&') + " "); }},
    {"hostile: a subset of 30 000 words, 1 000 references, 63 KB",
     []
     {
         return "<!DOCTYPE d [" + repeated (" w", 30000) + " ]>" +
                document (" note=\"" + repeated ("&w;", 1000) + "\"");
     }},
    // The largest of each kind that the plug-in hands to JUCE's reader.
    {"within bounds: one value, 64 KB in all",
     [] { return document (" note=\"" + std::string (65536 - 300, 'x') + "\""); }},
    {"within bounds: 1 016 distinct attributes", [] { return document (distinctAttributes (1016)); }},
    {"within bounds: 1 024 references without ';', 64 KB",
     [] { return document ({}, std::string (1024, '&') + std::string (65536 - 1400, 't')); }},
    {"within bounds: 125 elements deep with text, 64 KB",
     [] { return document ({}, repeated ("<d>" + std::string (500, 't'), 125) + repeated ("</d>", 125)); }},
};

// A field of /proc/self/status in kilobytes: "VmRSS" (resident now) or "VmHWM" (the peak).
long statusKilobytes (const char* field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind (field, 0) == 0 && line[std::strlen (field)] == ':')
            return std::atol (line.c_str() + std::strlen (field) + 1);

    return 0;
}

// From here on the peak counts from what the process holds now (Linux 4.0 and later).
void resetPeakMemory()
{
    std::ofstream ("/proc/self/clear_refs") << "5";
}

[[noreturn]] void measure (const char* bundle, const Shape& shape)
{
    std::string error;
    auto module = brindle::PluginModule::load (bundle, error);
    auto instance = module != nullptr ? brindle::PluginInstance::create (module, error) : nullptr;

    if (instance == nullptr)
    {
        std::printf ("%-55s cannot load the plug-in: %s\n", shape.name, error.c_str());
        std::exit (1);
    }

    const auto block = framed (shape.text());
    const auto before = instance->getState();
    resetPeakMemory();
    const auto baseline = statusKilobytes ("VmRSS");

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    instance->setState (block);
    const auto restored = Clock::now();
    const auto after = instance->getState();
    const auto saved = Clock::now();

    auto milliseconds = [] (Clock::duration d)
    { return std::chrono::duration<double, std::milli> (d).count(); };

    std::printf ("%-55s %8.2f MB %12.1f ms %12.1f ms %10.1f MB   %s\n", shape.name,
                 (double) block.size() / (1024.0 * 1024.0), milliseconds (restored - start),
                 milliseconds (saved - restored), (double) (statusKilobytes ("VmHWM") - baseline) / 1024.0,
                 after == before ? "refused" : "applied");
    std::fflush (stdout);
    std::_Exit (0);
}
} // namespace

int main (int argc, char** argv)
{
    const char* bundle = DUSK_BRINDLE_BUNDLE;
    unsigned limitSeconds = 120;

    std::string only;

    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--limit") == 0 && i + 1 < argc)
            limitSeconds = (unsigned) std::atoi (argv[++i]);
        else if (std::strcmp (argv[i], "--only") == 0 && i + 1 < argc)
            only = argv[++i];
        else
            bundle = argv[i];
    }

    std::printf ("Bundle: %s\n", bundle);
    std::printf ("%-55s %11s %15s %15s %13s   %s\n", "shape", "block", "setState", "next getState",
                 "peak memory", "");
    std::fflush (stdout);

    for (const auto& shape : shapes)
    {
        if (std::string (shape.name).find (only) == std::string::npos)
            continue;

        const auto child = fork();

        if (child == 0)
        {
            alarm (limitSeconds);
            measure (bundle, shape);
        }

        int status = 0;
        waitpid (child, &status, 0);

        if (WIFSIGNALED (status) && WTERMSIG (status) == SIGALRM)
            std::printf ("%-55s stopped after %u s\n", shape.name, limitSeconds);
        else if (!WIFEXITED (status) || WEXITSTATUS (status) != 0)
            std::printf ("%-55s failed\n", shape.name);

        std::fflush (stdout);
    }

    return 0;
}
