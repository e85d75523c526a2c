/*
 * Checks the plug-in's bus contract: one main stereo audio bus each way and no event buses,
 * acceptance only of matching mono or stereo pairs, 32-bit samples only, and neither latency nor
 * tail.
 */
#include "BundleTest.h"

#include <pluginterfaces/vst/vstspeaker.h>

using namespace Steinberg;
using namespace contract;
namespace SpeakerArr = Vst::SpeakerArr;

using Buses = BundleTest;

TEST_F (Buses, OneStereoMainBusEachWayAndNoEventBuses)
{
    const auto inputs = instance->getBuses (Vst::kAudio, Vst::kInput);
    const auto outputs = instance->getBuses (Vst::kAudio, Vst::kOutput);

    ASSERT_EQ (inputs.size(), 1u);
    ASSERT_EQ (outputs.size(), 1u);
    EXPECT_EQ (inputs[0].name, "Input");
    EXPECT_EQ (outputs[0].name, "Output");

    for (auto& bus : {inputs[0], outputs[0]})
    {
        EXPECT_EQ (bus.channelCount, 2);
        EXPECT_EQ (bus.busType, Vst::kMain);
        // Masking tests the default-active bit alone, whatever other flags the bus sets.
        EXPECT_EQ (bus.flags & Vst::BusInfo::kDefaultActive,
                   static_cast<uint32> (Vst::BusInfo::kDefaultActive));
    }

    EXPECT_EQ (instance->getBusArrangement (Vst::kInput), SpeakerArr::kStereo);
    EXPECT_EQ (instance->getBusArrangement (Vst::kOutput), SpeakerArr::kStereo);
    EXPECT_EQ (instance->getBusCount (Vst::kEvent, Vst::kInput), 0);
    EXPECT_EQ (instance->getBusCount (Vst::kEvent, Vst::kOutput), 0);
}

// A refused request still changes the buses: JUCE's client settles each bus on the closest layout
// the processor accepts, the output bus last, so the output's wish decides a mismatched pair, and a
// request for more than two channels ends in stereo whatever the buses were before.
TEST_F (Buses, AcceptsMatchingMonoOrStereoAndFallsBackToTheClosestForOthers)
{
    constexpr auto mono = SpeakerArr::kMono, stereo = SpeakerArr::kStereo;

    struct Case
    {
        const char* name;
        Vst::SpeakerArrangement start, in, out;
        tresult result;
        Vst::SpeakerArrangement applied;
    };

    // Each case gives the layout to start from, the requested input and output, the expected
    // result, and the layout both buses end on.
    const Case cases[] = {
        {"mono/mono", stereo, mono, mono, kResultTrue, mono},
        {"stereo/stereo", mono, stereo, stereo, kResultTrue, stereo},
        {"mono/stereo", mono, mono, stereo, kResultFalse, stereo},
        {"stereo/mono", stereo, stereo, mono, kResultFalse, mono},
        {"5.1/5.1 from stereo", stereo, SpeakerArr::k51, SpeakerArr::k51, kResultFalse, stereo},
        {"5.1/5.1 from mono", mono, SpeakerArr::k51, SpeakerArr::k51, kResultFalse, stereo},
        {"empty/empty", stereo, SpeakerArr::kEmpty, SpeakerArr::kEmpty, kResultFalse, stereo},
        {"stereo/5.1 from mono", mono, stereo, SpeakerArr::k51, kResultFalse, stereo},
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh instance per case keeps one case's leftover layout from deciding the next.
        auto plugin = createInstance();
        // A matching pair is accepted, so every case starts from a known layout on both buses.
        ASSERT_EQ (plugin->setBusArrangements (c.start, c.start), kResultTrue);

        EXPECT_EQ (plugin->setBusArrangements (c.in, c.out), c.result);
        EXPECT_EQ (plugin->getBusArrangement (Vst::kInput), c.applied);
        EXPECT_EQ (plugin->getBusArrangement (Vst::kOutput), c.applied);

        // The table only ever expects mono or stereo, so any layout but mono means two channels.
        const auto channels = c.applied == mono ? 1 : 2;
        EXPECT_EQ (plugin->getBuses (Vst::kAudio, Vst::kInput).at (0).channelCount, channels);
        EXPECT_EQ (plugin->getBuses (Vst::kAudio, Vst::kOutput).at (0).channelCount, channels);
    }
}

TEST_F (Buses, RefusesSixtyFourBitSamples)
{
    EXPECT_EQ (instance->getAudioProcessor()->canProcessSampleSize (Vst::kSample32), kResultTrue);
    EXPECT_EQ (instance->getAudioProcessor()->canProcessSampleSize (Vst::kSample64), kResultFalse);
    // Refusing the 64-bit set-up must leave the same instance able to set up for 32-bit samples
    // next.
    EXPECT_EQ (instance->setupProcessing (48000.0, 512, Vst::kSample64), kResultFalse);
    EXPECT_EQ (instance->setupProcessing (48000.0, 512, Vst::kSample32), kResultOk);
}

TEST_F (Buses, ReportsNoLatencyAndNoTail)
{
    // Read after the full start-up at the defaults: stereo, 48 kHz and 512-sample blocks.
    startProcessing (*instance);

    EXPECT_EQ (instance->getLatencySamples(), 0u);
    EXPECT_EQ (instance->getTailSamples(), static_cast<uint32> (Vst::kNoTail));
}
