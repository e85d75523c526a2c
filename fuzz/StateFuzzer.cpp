// Feeds arbitrary bytes to the processor as a saved state, the way a damaged or hostile project would,
// and stops the run on the first input after which the plug-in is in a state it must never reach.
//
// Each input is first split the way JUCE's VST 3 client splits a host's state stream: a stream that ends
// in the client's "JUCEPrivateData" marker loses the client's trailer and the processor gets the rest;
// any other stream goes to the processor whole. The client's own reading of its trailer (the host bypass)
// is not exercised here (DuskBrindleClientStateFuzzer does that).

#include "engine/DuskBrindleAudioProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
struct Session
{
    juce::ScopedJuceInitialiser_GUI juce;

    // Kept for the whole run: a long host session restores many states into one instance, and what an
    // earlier restore left in the parameter state is part of what the next one meets.
    DuskBrindleAudioProcessor processor;
    DuskBrindleAudioProcessor otherInstance;
};

[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "\n*** saved-state fault: %s\n", what);
    std::abort();
}

constexpr char clientMarker[] = "JUCEPrivateData";
constexpr std::uint64_t markerSize = sizeof (clientMarker) - 1;

// The client's rule: a stream that ends in the marker loses the trailer, unless its length field leaves
// no room for the tree and the eight zero bytes before it; then, as without the marker, the processor
// gets the whole stream.
int processorPartSizeOf (const std::uint8_t* data, std::uint64_t size)
{
    constexpr auto trailerOverhead = markerSize + 2 * sizeof (std::uint64_t);

    if (size >= trailerOverhead &&
        std::memcmp (data + size - markerSize, clientMarker, (size_t) markerSize) == 0)
    {
        const auto trailerTreeSize = (std::uint64_t) juce::ByteOrder::littleEndianInt64 (
            data + size - markerSize - sizeof (std::uint64_t));

        if (trailerTreeSize <= size - trailerOverhead)
            size -= trailerTreeSize + trailerOverhead;
    }

    return static_cast<int> (size);
}

void checkParameters (DuskBrindleAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr)
            fail ("a parameter that the parameter state does not own");

        const auto& range = ranged->getNormalisableRange();
        const auto real = processor.apvts.getRawParameterValue (ranged->paramID)->load();
        const auto normalised = ranged->getValue();

        if (!std::isfinite (real) || real < range.start || real > range.end)
            fail ("a parameter's real value is not finite or outside its range");

        if (!std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
            fail ("a parameter's normalised value is not finite or outside 0 to 1");
    }
}

juce::MemoryBlock savedBlockOf (DuskBrindleAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void checkSameSettings (DuskBrindleAudioProcessor& a, DuskBrindleAudioProcessor& b,
                        const juce::MemoryBlock& block)
{
    for (const auto* parameterID : {"blend", "character", "bypass"})
    {
        const auto here = a.apvts.getRawParameterValue (parameterID)->load();
        const auto there = b.apvts.getRawParameterValue (parameterID)->load();

        if (here != there)
        {
            const auto text = juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8,
                                                      (int) block.getSize() - 9);
            std::fprintf (stderr, "\n%s: %g here, %g in the other instance, after restoring:\n%s\n",
                          parameterID, (double) here, (double) there, text.toRawUTF8());
            fail ("a saved block restored into another instance gives other settings");
        }
    }
}
} // namespace

// libFuzzer's entry point; no header of libFuzzer's declares it.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    static Session session;
    auto& processor = session.processor;

    const auto processorPartSize = processorPartSizeOf (data, size);

    if (processorPartSize != 0)
        processor.setStateInformation (data, processorPartSize);

    checkParameters (processor);

    const auto first = savedBlockOf (processor);
    processor.setStateInformation (first.getData(), (int) first.getSize());
    checkParameters (processor);

    if (savedBlockOf (processor) != first)
        fail ("saving, restoring and saving again gives another block");

    session.otherInstance.setStateInformation (first.getData(), (int) first.getSize());
    checkSameSettings (processor, session.otherInstance, first);

    // What an instance saves from a restored block must not depend on the settings it held before.
    if (savedBlockOf (session.otherInstance) != first)
        fail ("a saved block restored into another instance saves another block");

    return 0;
}
