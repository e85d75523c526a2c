/*
 * Test fixture support for driving the built plug-in bundle through a VST 3 host layer. One module
 * is loaded per suite, and each test gets a fresh instance from it. Helpers make test audio, read
 * and build state blocks, and derive parameter IDs. A test calls startProcessing before render,
 * because render only feeds blocks to an instance that is already active and processing.
 */
#include "BundleTest.h"

#include <pluginterfaces/vst/vstspeaker.h>

#include <cmath>
#include <cstdlib>

namespace contract
{
using namespace Steinberg;

std::shared_ptr<brindle::PluginModule> BundleTest::module;

Vst::ParamID parameterIdFor (const std::string& identifier)
{
    // Example: "ab" gives 31 × 0 + 97 = 97, then 31 × 97 + 98 = 3105, which the final mask leaves
    // as it is; unsigned arithmetic wraps modulo 2^32 on overflow.
    uint32 hash = 0;

    for (unsigned char c : identifier) // the identifiers are ASCII: one byte, one code point
        hash = 31u * hash + c;

    return hash & 0x7FFFFFFFu;
}

Signal makeHarshSignal (size_t numFrames, int numChannels, double sampleRate)
{
    constexpr double twoPi = 6.283185307179586;
    // Pairs of frequency in hertz and peak amplitude; the peaks sum to 0.72, so a sample never
    // leaves ±0.72.
    const double partials[][2] = {{440.0, 0.3}, {7500.0, 0.15}, {10000.0, 0.15}, {14000.0, 0.12}};
    Signal signal (static_cast<size_t> (numChannels), std::vector<float> (numFrames));

    for (size_t frame = 0; frame < numFrames; ++frame)
    {
        for (size_t channel = 0; channel < signal.size(); ++channel)
        {
            double sample = 0.0;

            // Each channel adds 0.4 rad of phase per channel index to every partial, so the
            // channels differ rather than being copies.
            for (auto& partial : partials)
                sample +=
                    partial[1] * std::sin (twoPi * partial[0] * static_cast<double> (frame) / sampleRate +
                                           0.4 * static_cast<double> (channel));

            signal[channel][frame] = static_cast<float> (sample);
        }
    }

    return signal;
}

std::optional<double> readSavedValue (const std::vector<uint8_t>& state, const std::string& identifier)
{
    // Treats the raw state as text; the search finds only the first match, and strtod stops at the
    // closing quote after the number.
    const std::string text (state.begin(), state.end());
    const auto attribute = "id=\"" + identifier + "\" value=\"";
    const auto position = text.find (attribute);

    if (position == std::string::npos)
        return std::nullopt;

    return std::strtod (text.c_str() + position + attribute.size(), nullptr);
}

std::vector<uint8_t> processorBlockWithText (const std::string& text)
{
    // A fixed four-byte header comes first, then the text length as four little-endian bytes: 300
    // characters gives 0x2C, 0x01, 0x00, 0x00.
    std::vector<uint8_t> block{0x56, 0x43, 0x32, 0x21};
    const auto length = static_cast<uint32_t> (text.size());

    for (int i = 0; i < 4; ++i)
        block.push_back (static_cast<uint8_t> (length >> (8 * i)));

    block.insert (block.end(), text.begin(), text.end());
    block.push_back (0);
    return block;
}

void BundleTest::SetUpTestSuite()
{
    if (module != nullptr)
        return;

    std::string error;
    module = brindle::PluginModule::load (DUSK_BRINDLE_BUNDLE, error);
    // A failed load fails the suite set-up with the loader's message, and SetUp then stops each
    // test at its own check.
    ASSERT_NE (module, nullptr) << error;
}

void BundleTest::TearDownTestSuite()
{
    module = nullptr;
}

void BundleTest::SetUp()
{
    ASSERT_NE (module, nullptr);
    instance = createInstance();
    ASSERT_NE (instance, nullptr);
}

void BundleTest::TearDown()
{
    instance = nullptr;
}

std::unique_ptr<brindle::PluginInstance> BundleTest::createInstance() const
{
    std::string error;
    auto created = brindle::PluginInstance::create (module, error);
    // EXPECT rather than ASSERT, so a null result still reaches the caller, who checks it.
    EXPECT_NE (created, nullptr) << error;
    return created;
}

void BundleTest::startProcessing (brindle::PluginInstance& plugin, int numChannels, double sampleRate,
                                  int maxBlockSize)
{
    const auto arrangement = numChannels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
    ASSERT_EQ (plugin.setBusArrangements (arrangement, arrangement), kResultTrue);
    // JUCE's client treats buses as switched off by the host until it hears otherwise, whatever
    // their default flag says: without these calls the plug-in hears silence.
    ASSERT_EQ (plugin.activateBus (Vst::kInput, 0, true), kResultTrue);
    ASSERT_EQ (plugin.activateBus (Vst::kOutput, 0, true), kResultTrue);
    // The steps run in this order; an ASSERT failure returns at once and leaves the later steps
    // undone.
    ASSERT_EQ (plugin.setupProcessing (sampleRate, maxBlockSize), kResultOk);
    ASSERT_EQ (plugin.setActive (true), kResultOk);
    ASSERT_EQ (plugin.setProcessing (true), kResultOk);
}

Signal BundleTest::render (brindle::PluginInstance& plugin, const Signal& input,
                           Vst::IParameterChanges* firstBlockChanges, Vst::IParameterChanges* outputChanges,
                           size_t blockLength)
{
    Signal output (input.size(), std::vector<float> (input.front().size()));
    // Scratch buffers are sized once; their data pointers stay valid because the vectors are never
    // resized.
    Signal inBlock (input.size(), std::vector<float> (blockLength)), outBlock = inBlock;
    std::vector<float*> inPointers, outPointers;

    for (size_t channel = 0; channel < input.size(); ++channel)
    {
        inPointers.push_back (inBlock[channel].data());
        outPointers.push_back (outBlock[channel].data());
    }

    const auto numChannels = static_cast<int32> (input.size());
    const auto numFrames = input.front().size();

    // blockLength must be above zero, or start never advances. Example: 24000 frames in blocks of
    // 512 run 46 full blocks and a last one of 448.
    for (size_t start = 0; start < numFrames; start += blockLength)
    {
        const auto length = std::min (blockLength, numFrames - start);

        for (size_t channel = 0; channel < input.size(); ++channel)
            std::copy_n (input[channel].begin() + static_cast<std::ptrdiff_t> (start), length,
                         inBlock[channel].begin());

        // Parameter changes go only with the block at frame 0; outputChanges is passed with every
        // block.
        EXPECT_EQ (plugin.process (inPointers.data(), numChannels, outPointers.data(), numChannels,
                                   static_cast<int32> (length), start == 0 ? firstBlockChanges : nullptr,
                                   outputChanges),
                   kResultTrue);

        // Only the frames processed in this block are copied out, so stale samples past length in
        // a short last block never reach the output.
        for (size_t channel = 0; channel < input.size(); ++channel)
            std::copy_n (outBlock[channel].begin(), length,
                         output[channel].begin() + static_cast<std::ptrdiff_t> (start));
    }

    return output;
}
} // namespace contract
