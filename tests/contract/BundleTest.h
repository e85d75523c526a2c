#pragma once

#include "host/ParameterChanges.h"
#include "host/PluginInstance.h"
#include "host/PluginModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace contract
{
using Signal = std::vector<std::vector<float>>;

/** The host's own bypass switch, which JUCE's client adds: "byps" as a big-endian number. */
constexpr Steinberg::Vst::ParamID hostBypassId = 0x62797073;

/** The VST 3 ID that JUCE's client derives from a parameter's identifier string: 31 x h + c over the
    code points, modulo 2^32, with the top bit cleared. */
Steinberg::Vst::ParamID parameterIdFor (const std::string& identifier);

/** Stereo or mono audio with a steady tone and strong 7.5 to 14 kHz components, loud enough for
    the band detectors to cut. */
Signal makeHarshSignal (size_t numFrames, int numChannels = 2, double sampleRate = 48000.0);

/** The real value that a saved state holds for a parameter, read from the processor's XML; none
    when the state doesn't name it. */
std::optional<double> readSavedValue (const std::vector<uint8_t>& state, const std::string& identifier);

/** The processor's block, framed as the plug-in frames it, around any text; a host hands it over without
    the client's trailer. */
std::vector<uint8_t> processorBlockWithText (const std::string& text);

/** A fresh instance of the real bundle for each test, all made from one module loaded per suite, as
    a DAW keeps one module for many instances. */
class BundleTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<brindle::PluginInstance> createInstance() const;

    /** Stereo (or mono) buses, 32-bit set-up, active and processing. */
    static void startProcessing (brindle::PluginInstance&, int numChannels = 2, double sampleRate = 48000.0,
                                 int maxBlockSize = blockSize);

    /** Plays a signal through in blocks of up to blockLength samples; the given changes go with the
        first block. */
    static Signal render (brindle::PluginInstance&, const Signal& input,
                          Steinberg::Vst::IParameterChanges* firstBlockChanges = nullptr,
                          Steinberg::Vst::IParameterChanges* outputChanges = nullptr,
                          size_t blockLength = blockSize);

    static constexpr int blockSize = 512;

    static std::shared_ptr<brindle::PluginModule> module;
    std::unique_ptr<brindle::PluginInstance> instance;
};
} // namespace contract
