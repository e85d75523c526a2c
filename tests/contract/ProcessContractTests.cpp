#include "BundleTest.h"

#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Steinberg;
using namespace contract;

namespace
{
const auto mixId = parameterIdFor ("blend");
const auto characterId = parameterIdFor ("character");

Steinberg::IPtr<brindle::ParameterChanges> changes()
{
    return owned (new brindle::ParameterChanges());
}

Signal slice (const Signal& signal, size_t from, size_t to)
{
    Signal result;

    for (auto& channel : signal)
        result.emplace_back (channel.begin() + static_cast<std::ptrdiff_t> (from),
                             channel.begin() + static_cast<std::ptrdiff_t> (to));

    return result;
}

/** However large a block a host announces, the plug-in is prepared for no more samples than this. */
constexpr size_t largestPreparedBlock = 65536;

/** The largest magnitude in the signal; not a number when any sample isn't finite, so that every
    comparison with it fails. */
float peakOf (const Signal& signal)
{
    float peak = 0.0f;

    for (auto& channel : signal)
        for (auto sample : channel)
            peak = std::isfinite (sample) ? std::max (peak, std::abs (sample)) : NAN;

    return peak;
}
} // namespace

using Processing = BundleTest;

// The whole block hears the last point's value, from its first sample: the same audio comes out as
// from a twin that was sent only that point, and other audio from one sent only the first point.
TEST_F (Processing, OnlyTheLastPointOfAQueueCountsAndNothingIsEchoedBack)
{
    auto lastPointOnly = createInstance(), firstPointOnly = createInstance();
    auto in = changes(), out = changes(), last = changes(), first = changes();
    in->add (mixId, 0.2, 0);
    in->add (mixId, 0.9, 100);
    in->add (mixId, 0.4, 200);
    in->add (characterId, 1.0, 0);
    in->add (characterId, 0.0, 10);
    last->add (mixId, 0.4);
    last->add (characterId, 0.0);
    first->add (mixId, 0.2);
    first->add (characterId, 1.0);

    for (auto* plugin : {instance.get(), lastPointOnly.get(), firstPointOnly.get()})
        startProcessing (*plugin);

    instance->getComponentHandler().clearCalls();
    const auto signal = makeHarshSignal (blockSize);
    const auto output = render (*instance, signal, in, out);

    EXPECT_TRUE (output == render (*lastPointOnly, signal, last));
    EXPECT_FALSE (output == render (*firstPointOnly, signal, first));

    const auto state = instance->getState();
    EXPECT_NEAR (readSavedValue (state, "blend").value_or (-1.0), 0.1, 1e-6);
    EXPECT_EQ (readSavedValue (state, "character"), 0.0);

    // Values that came from the host are not reported back to it, neither as output changes nor as edits.
    EXPECT_EQ (out->getParameterCount(), 0);
    EXPECT_TRUE (instance->getComponentHandler().getCalls().empty());
}

TEST_F (Processing, AValueEqualToTheCurrentOneChangesNothing)
{
    startProcessing (*instance);
    const auto stateBefore = instance->getState();
    auto in = changes(), out = changes();
    in->add (mixId, 1.0);
    in->add (characterId, 0.5);
    in->add (hostBypassId, 0.0);
    instance->getComponentHandler().clearCalls();

    EXPECT_EQ (instance->flushParameters (in, out), kResultTrue);

    EXPECT_EQ (instance->getState(), stateBefore);
    EXPECT_EQ (out->getParameterCount(), 0);
    EXPECT_TRUE (instance->getComponentHandler().getCalls().empty());
}

TEST_F (Processing, UnknownParameterIdsAreSkipped)
{
    startProcessing (*instance);
    auto in = changes();
    in->add (12345, 0.7);
    in->add (0xFFFFFFFF, 1.0);
    in->add (0x70727374, 1.0); // the program-change ID, which this plug-in doesn't have
    in->add (mixId, 0.5);

    EXPECT_EQ (instance->flushParameters (in), kResultTrue);
    render (*instance, makeHarshSignal (blockSize), in);

    EXPECT_NEAR (readSavedValue (instance->getState(), "blend").value_or (-1.0), 0.125, 1e-6);
}

// While the transport plays, values set on the controller wait for the host to send them with the
// audio; while it is stopped they reach the processor at once.
TEST_F (Processing, ControllerEditsReachTheProcessorAtOnceOnlyWhileStopped)
{
    startProcessing (*instance);
    Vst::ProcessContext context{};
    context.sampleRate = 48000.0;
    context.state = Vst::ProcessContext::kPlaying;

    Vst::ProcessData playing{};
    playing.processContext = &context;
    ASSERT_EQ (instance->process (playing), kResultTrue);

    EXPECT_EQ (instance->setParamNormalized (mixId, 0.5), kResultTrue);
    EXPECT_EQ (instance->getParamNormalized (mixId), 0.5);
    EXPECT_EQ (readSavedValue (instance->getState(), "blend"), 0.25);

    auto sent = changes();
    sent->add (mixId, 0.5);
    playing.inputParameterChanges = sent;
    ASSERT_EQ (instance->process (playing), kResultTrue);
    EXPECT_NEAR (readSavedValue (instance->getState(), "blend").value_or (-1.0), 0.125, 1e-6);

    context.state = 0;
    playing.inputParameterChanges = nullptr;
    ASSERT_EQ (instance->process (playing), kResultTrue);

    EXPECT_EQ (instance->setParamNormalized (mixId, 0.2), kResultTrue);
    EXPECT_NEAR (readSavedValue (instance->getState(), "blend").value_or (-1.0), 0.05, 1e-6);
}

// The correction gains glide by one step per processed block, so any block the processor sees, even
// one without samples, shows in the audio after it. Three instances hear the same harsh signal; then
// one gets parameter flushes, one the same change with its first block, one calls with buses but no
// samples; then all hear more of the signal.
TEST_F (Processing, AParameterFlushAppliesChangesWithoutProcessingAudio)
{
    auto flushed = createInstance(), direct = createInstance(), empty = createInstance();
    const auto signal = makeHarshSignal (48000);
    const auto warmUp = slice (signal, 0, 24000), rest = slice (signal, 24000, 48000);

    for (auto* plugin : {flushed.get(), direct.get(), empty.get()})
    {
        startProcessing (*plugin);
        render (*plugin, warmUp);
    }

    auto toSilk = changes();
    toSilk->add (characterId, 0.0);

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (flushed->flushParameters (toSilk), kResultTrue);

    EXPECT_EQ (readSavedValue (flushed->getState(), "character"), 0.0);

    for (int i = 0; i < 4; ++i)
    {
        float* none[2] = {nullptr, nullptr};
        EXPECT_EQ (empty->process (none, 2, none, 2, 0, toSilk), kResultTrue);
    }

    const auto afterFlush = render (*flushed, rest);
    const auto afterDirectChange = render (*direct, rest, toSilk);
    const auto afterEmptyBlocks = render (*empty, rest);

    EXPECT_TRUE (afterFlush == afterDirectChange) << "a flush moved the processor's state";
    EXPECT_FALSE (afterEmptyBlocks == afterDirectChange) << "calls with buses but no samples went unseen";
}

TEST_F (Processing, HostBypassPassesAudioUnchangedAndFreezesTheCorrection)
{
    auto bypassedAWhile = createInstance(), neverBypassed = createInstance();
    const auto signal = makeHarshSignal (48000);

    for (auto* plugin : {bypassedAWhile.get(), neverBypassed.get()})
    {
        startProcessing (*plugin);
        EXPECT_FALSE (render (*plugin, signal) == signal) << "the plug-in should change this signal";
    }

    auto on = changes(), off = changes();
    on->add (hostBypassId, 1.0);
    off->add (hostBypassId, 0.0);

    EXPECT_TRUE (render (*bypassedAWhile, signal, on) == signal);

    // Nothing advanced while bypassed: both go on from where the correction stood.
    EXPECT_TRUE (render (*bypassedAWhile, signal, off) == render (*neverBypassed, signal));
}

// A host may announce one largest block in setupProcessing and then send more samples in one call
// (announcing none at all, or a size below zero, is the extreme). The plug-in is prepared for the size
// announced, but as it allocates for that size, never for more than the largest prepared block. A call
// longer than the block prepared for is heard in pieces of that size: it comes out exactly as from a
// twin that was sent those pieces, the call's changes applied to them all.
TEST_F (Processing, ACallLongerThanTheBlockPreparedForIsProcessedInPieces)
{
    struct Case
    {
        int announced;
        size_t sent, twinBlockLength;
    };

    constexpr auto largestInt = std::numeric_limits<int>::max();

    const Case cases[] = {{64, 4096, 64},
                          {64, 1000, 64},
                          {0, 100, 1},
                          {-1, 512, 1},
                          {std::numeric_limits<int>::min(), 100000, 1},
                          // Just inside and just past the largest block the plug-in prepares for.
                          {65536, 65537, 65536},
                          {65537, 65537, 65536},
                          {largestInt, 512, 512},
                          {largestInt, 100000, largestPreparedBlock},
                          {1 << 28, 100000, largestPreparedBlock}};

    for (auto& c : cases)
    {
        SCOPED_TRACE ("announced " + std::to_string (c.announced) + ", sent " + std::to_string (c.sent));
        auto oneCall = createInstance(), twin = createInstance();

        for (auto* plugin : {oneCall.get(), twin.get()})
            startProcessing (*plugin, 2, 48000.0, c.announced);

        auto toSilkHalfMixed = changes();
        toSilkHalfMixed->add (characterId, 0.0);
        toSilkHalfMixed->add (mixId, 0.5);
        const auto signal = makeHarshSignal (c.sent);

        const auto output = render (*oneCall, signal, toSilkHalfMixed, nullptr, c.sent);

        EXPECT_TRUE (output == render (*twin, signal, toSilkHalfMixed, nullptr, c.twinBlockLength));
        EXPECT_FALSE (output == signal) << "the call was passed through, not processed";
        EXPECT_GT (peakOf (output), 0.1f) << "the call came out silent";
        EXPECT_EQ (readSavedValue (oneCall->getState(), "character"), 0.0);
        EXPECT_NEAR (readSavedValue (oneCall->getState(), "blend").value_or (-1.0), 0.125, 1e-6);
    }
}

// A long call whose buses are not the ones the plug-in was prepared for can't be cut into pieces; like
// any call with a layout the client doesn't expect, it comes out silent, and the plug-in goes on.
TEST_F (Processing, ACallLongerThanAnnouncedWithMoreChannelsThanPreparedComesOutSilent)
{
    startProcessing (*instance, 2, 48000.0, 64);
    const auto signal = makeHarshSignal (4096, 8);
    auto out = Signal (8, std::vector<float> (4096, 7.0f));
    std::vector<float*> inPointers, outPointers;

    for (size_t channel = 0; channel < 8; ++channel)
    {
        inPointers.push_back (const_cast<float*> (signal[channel].data()));
        outPointers.push_back (out[channel].data());
    }

    EXPECT_EQ (instance->process (inPointers.data(), 8, outPointers.data(), 8, 4096), kResultTrue);

    EXPECT_TRUE (out == Signal (8, std::vector<float> (4096, 0.0f)));
    EXPECT_GT (peakOf (render (*instance, makeHarshSignal (4096), nullptr, nullptr, 64)), 0.1f);
}

// A sample count below zero names no samples that could be read or written: the call is refused
// whole, and the plug-in goes on working.
TEST_F (Processing, ACallWithANegativeSampleCountIsRefusedAndTouchesNothing)
{
    startProcessing (*instance);
    auto toSilk = changes();
    toSilk->add (characterId, 0.0);
    Signal in (2, std::vector<float> (16, 0.5f)), out (2, std::vector<float> (16, 7.0f));
    float* inPointers[] = {in[0].data(), in[1].data()};
    float* outPointers[] = {out[0].data(), out[1].data()};

    EXPECT_EQ (instance->process (inPointers, 2, outPointers, 2, -1, toSilk), kInvalidArgument);

    EXPECT_TRUE (out == Signal (2, std::vector<float> (16, 7.0f)));
    EXPECT_EQ (readSavedValue (instance->getState(), "character"), 1.0);
    EXPECT_GT (peakOf (render (*instance, makeHarshSignal (blockSize))), 0.1f);
}
