// Feeds arbitrary bytes to the plug-in through JUCE's real VST 3 client, as the state stream of a host's
// project: the bundle, built with the fuzzer's hooks and the sanitizers, is loaded by the stand-in host.
//
// The first byte of an input chooses what follows the rest:
//   0, 1, 2  the client's trailer as the client writes it (host bypass off, on, a tree without "Bypass");
//   3        nothing: the bytes go as they come, so a trailer in them, its length field and its tree
//            are fuzzed in place;
//   4        a trailer around a fuzzed tree with a length field that fits: the input's last byte says
//            how many of the bytes before it form the tree, so the client's tree reader is reached.
// Whatever a project file holds, the client must neither read outside the block nor stall.

#include "host/PluginInstance.h"
#include "host/PluginModule.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

const char clientMarker[] = "JUCEPrivateData";
constexpr size_t markerSize = sizeof (clientMarker) - 1;

[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "\n*** saved-state fault through the client: %s\n", what);
    std::abort();
}

brindle::PluginInstance& instance()
{
    // One module and one instance for the whole run, as a long host session keeps them.
    static auto module = []
    {
        std::string error;
        auto loaded = brindle::PluginModule::load (DUSK_BRINDLE_BUNDLE, error);

        if (loaded == nullptr)
        {
            std::fprintf (stderr, "Cannot load the bundle: %s\n", error.c_str());
            std::exit (1);
        }

        return loaded;
    }();

    static auto created = [&]
    {
        std::string error;
        auto made = brindle::PluginInstance::create (module, error);

        if (made == nullptr)
        {
            std::fprintf (stderr, "Cannot create the plug-in: %s\n", error.c_str());
            std::exit (1);
        }

        return made;
    }();

    return *created;
}

void append (Bytes& bytes, const void* data, size_t size)
{
    const auto* first = static_cast<const std::uint8_t*> (data);
    bytes.insert (bytes.end(), first, first + size);
}

// The client's value tree as the client writes it: host bypass off (form 0), on (1), or no property (2).
Bytes clientTree (int form)
{
    Bytes tree;
    append (tree, clientMarker, markerSize + 1);

    if (form == 2)
    {
        tree.push_back (0x00); // no property
    }
    else
    {
        const std::uint8_t bypassProperty[] = {
            0x01, 0x01, 'B',  'y',  'p',  'a',
            's',  's',  0x00, 0x01, 0x01, static_cast<std::uint8_t> (form == 1 ? 0x02 : 0x03)};
        append (tree, bypassProperty, sizeof (bypassProperty));
    }

    tree.push_back (0x00); // no children
    return tree;
}

// Eight zero bytes, the tree, its length as a little-endian 64-bit number, the marker.
void appendClientTrailer (Bytes& stream, const Bytes& tree)
{
    stream.insert (stream.end(), 8, 0);
    append (stream, tree.data(), tree.size());

    for (int i = 0; i < 8; ++i)
        stream.push_back (static_cast<std::uint8_t> (static_cast<std::uint64_t> (tree.size()) >> (8 * i)));

    append (stream, clientMarker, markerSize);
}

// The controller takes the component's state as a host hands it over, and shows what the parameters hold.
void checkControllerValues (brindle::PluginInstance& plugIn, const Bytes& state)
{
    plugIn.setComponentStateOnController (state);

    for (const auto& parameter : plugIn.getParameters())
    {
        const auto value = plugIn.getParamNormalized (parameter.id);

        if (!std::isfinite (value) || value < 0.0 || value > 1.0)
            fail ("a parameter's normalised value is not finite or outside 0 to 1");
    }
}
} // namespace

// Loading the bundle before the first input lets the fuzzer see the bundle's coverage from the start.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    const auto form = data[0] % 5;
    Bytes stream (data + 1, data + size);

    if (form == 4 && !stream.empty())
    {
        const auto treeSize = std::min<size_t> (stream.back(), stream.size() - 1);
        stream.pop_back();
        const Bytes tree (stream.end() - static_cast<std::ptrdiff_t> (treeSize), stream.end());
        stream.resize (stream.size() - treeSize);
        appendClientTrailer (stream, tree);
    }
    else if (form < 3)
    {
        appendClientTrailer (stream, clientTree (form));
    }

    auto& plugIn = instance();

    if (!stream.empty())
        plugIn.setState (stream);

    const auto first = plugIn.getState();
    checkControllerValues (plugIn, first);

    plugIn.setState (first);

    if (plugIn.getState() != first)
        fail ("saving, restoring and saving again gives another state");

    return 0;
}
