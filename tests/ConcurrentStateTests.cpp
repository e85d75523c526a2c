/*
 * Runs a processor's blocks on an audio thread while this thread restores and saves state in a
 * loop, then checks two things. Each save must equal the block just restored, and the audio output
 * must stay finite. savedBlockWith makes the reference blocks from separate processors.
 * fillWithHiss keeps the audio thread on a busy path.
 */
#include "engine/DuskBrindleAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
// Each value is mapped through convertTo0to1 first, so plain values such as character 2.0, the
// third choice, reach the parameter in its normalised range.
juce::MemoryBlock savedBlockWith (float blend, float character, float bypass)
{
    DuskBrindleAudioProcessor source;

    for (auto [parameterID, value] :
         {std::pair{"blend", blend}, {"character", character}, {"bypass", bypass}})
    {
        auto* parameter = source.apvts.getParameter (parameterID);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    juce::MemoryBlock block;
    source.getStateInformation (block);
    return block;
}

// Loud enough in the upper bands that the detectors cut, so that the whole block path runs.
void fillWithHiss (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    // Samples fall uniformly in [-0.5, 0.5) on every channel.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, (random.nextFloat() * 2.0f - 1.0f) * 0.5f);
}
} // namespace

// The host restores and saves on its own thread between, and during, the audio thread's blocks; the
// client takes no lock for that. Built with -fsanitize=thread (scripts/tsan.sh) this shows any data race.
TEST (ConcurrentState, RestoringAndSavingWhileAudioRuns)
{
    constexpr int blockSize = 256;

    const std::vector<juce::MemoryBlock> projects{
        savedBlockWith (0.1f, 0.0f, 0.0f), savedBlockWith (0.25f, 2.0f, 0.0f),
        savedBlockWith (0.001f, 1.0f, 1.0f), savedBlockWith (0.0f, 2.0f, 0.0f)};

    DuskBrindleAudioProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);

    std::atomic<bool> hostDone{false};
    std::atomic<int> blocksProcessed{0};
    std::atomic<bool> outputFinite{true};

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            juce::Random random (7);

            // The audio thread stops only when the host loop is done and at least 50 blocks have
            // run, so the final check on 50 blocks holds however fast the host loop finishes.
            while (!hostDone.load() || blocksProcessed.load() < 50)
            {
                fillWithHiss (buffer, random);
                processor.processBlock (buffer, midi);

                // A non-finite sample only ever clears the flag; nothing sets it back.
                for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                    for (int i = 0; i < blockSize; ++i)
                        if (!std::isfinite (buffer.getSample (channel, i)))
                            outputFinite.store (false);

                blocksProcessed.fetch_add (1);
            }
        });

    for (int round = 0; round < 2000; ++round)
    {
        const auto& project = projects[(size_t) round % projects.size()];
        processor.setStateInformation (project.getData(), (int) project.getSize());

        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        // Even with blocks running in between, saving straight after a restore must give back the
        // same bytes.
        EXPECT_EQ (saved, project) << "round " << round;
    }

    hostDone.store (true);
    // The join comes before releaseResources, so no processBlock call is still running when
    // resources are released.
    audio.join();
    processor.releaseResources();

    EXPECT_TRUE (outputFinite.load());
    EXPECT_GE (blocksProcessed.load(), 50);
}
