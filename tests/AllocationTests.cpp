/*
 * Checks that the processor's processBlock makes no heap allocation on the detection, release and
 * bypass paths. The checks cover mono and stereo, blocks shorter than the prepared size, and
 * blocks longer than announced. The first test shows that the counter does see new and JUCE
 * buffers, so the zeros elsewhere carry weight. The fixture skips every test when a sanitizer owns
 * the allocator.
 */
#include "AllocationCounter.h"
#include "PreparedProcessor.h"
#include "Signals.h"

#include <gtest/gtest.h>

namespace
{
// Each path is chosen in allocationsWhileProcessing: bypass by the bypass parameter, release by
// noise at -70 dB, and detection by noise at -3 dB.
enum class Path
{
    detection,
    release,
    bypass
};

/** Prepares blocks of signal ahead (making them allocates), then processes them all while
    counting the heap allocations of this thread. */
std::size_t allocationsWhileProcessing (Path path, int numChannels, int blockSize, int numSamplesSent)
{
    PreparedProcessor prepared (44100.0, blockSize, numChannels);
    prepared.set ("character", 2.0f);
    prepared.set ("bypass", path == Path::bypass ? 1.0f : 0.0f);

    juce::Random random (71);
    std::vector<juce::AudioBuffer<float>> blocks;
    // All 300 blocks are built before counting starts, so makeBuffer's own allocations stay out of
    // the count.
    for (int i = 0; i < 300; ++i)
    {
        blocks.push_back (prepared.makeBuffer (numSamplesSent));
        Signals::harshNoise (blocks.back(), path == Path::release ? -70.0 : -3.0, random);
    }

    juce::MidiBuffer midi;
    // The first block runs outside the count; it is processed again inside the loop.
    prepared.processor.processBlock (blocks.front(), midi); // the first block may settle things

    AllocationCounter::ScopedCount count;
    for (auto& block : blocks)
        prepared.processor.processBlock (block, midi);

    return count.getCount();
}
} // namespace

// Lets a pointer escape, so that the compiler cannot leave out an allocation nobody seems to use.
static void escape (const void* pointer)
{
    // The empty asm takes the pointer as an input and clobbers memory, so the allocation has to
    // exist.
    asm volatile("" : : "r"(pointer) : "memory");
}

class Allocation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!AllocationCounter::isAvailable())
            GTEST_SKIP() << "a sanitizer owns the allocator in this build";
    }
};

TEST_F (Allocation, TheCounterSeesHeapAllocations)
{
    std::size_t withNew = 0, withAudioBuffer = 0;
    {
        AllocationCounter::ScopedCount count;
        auto* numbers = new int[100];
        escape (numbers);
        delete[] numbers;
        withNew = count.getCount();
    }
    {
        AllocationCounter::ScopedCount count;
        juce::AudioBuffer<float> buffer (2, 1000);
        escape (buffer.getReadPointer (0));
        withAudioBuffer = count.getCount();
    }

    // new int[100] must count as exactly one, through malloc on glibc or through operator new
    // elsewhere.
    EXPECT_EQ (withNew, 1u);
    // This check is only possible when malloc itself is counted, because HeapBlock does not go
    // through operator new.
    if (AllocationCounter::countsMalloc())
    {
        EXPECT_EQ (withAudioBuffer, 1u) << "JUCE's buffers allocate with malloc";
    }
}

TEST_F (Allocation, ProcessingAllocatesNothingOnAnyPath)
{
    struct Case
    {
        Path path;
        const char* name;
    };

    const Case cases[]{{Path::detection, "detection"}, {Path::release, "release"}, {Path::bypass, "bypass"}};

    for (const auto& c : cases)
    {
        for (const auto numChannels : {1, 2})
        {
            EXPECT_EQ (allocationsWhileProcessing (c.path, numChannels, 512, 512), 0u)
                << c.name << ", " << numChannels;
            // A block of 100 samples is shorter than the 512 prepared.
            EXPECT_EQ (allocationsWhileProcessing (c.path, numChannels, 512, 100), 0u)
                << c.name << ", short blocks";
        }
    }
}

TEST_F (Allocation, BlocksLongerThanAnnouncedAllocateNothingEither)
{
    // The processor is prepared for 64-sample blocks but receives 1000 samples at a time.
    EXPECT_EQ (allocationsWhileProcessing (Path::detection, 2, 64, 1000), 0u);
}
