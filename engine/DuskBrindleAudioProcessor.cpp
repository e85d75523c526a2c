#include "DuskBrindleAudioProcessor.h"
#include "ParameterIDs.h"
#include "editor/DuskBrindleAudioProcessorEditor.h"

#include <cmath>

const std::array<float, DuskBrindleAudioProcessor::numBands> DuskBrindleAudioProcessor::bandCenters{
    4500.0f, 7000.0f, 10000.0f, 12000.0f, 14000.0f, 18000.0f};

const std::array<float, DuskBrindleAudioProcessor::numBands> DuskBrindleAudioProcessor::bandQ{
    1.2f, 1.4f, 1.2f, 1.4f, 1.2f, 1.0f};

namespace
{
// Rows follow the "character" choices (Silk, Dusk, Air); each voicing is 2 dB stricter than the last.
const float bandThresholds[3][DuskBrindleAudioProcessor::numBands]{
    {-8.0f, -10.0f, -12.0f, -14.0f, -16.0f, -18.0f},
    {-10.0f, -12.0f, -14.0f, -16.0f, -18.0f, -20.0f},
    {-12.0f, -14.0f, -16.0f, -18.0f, -20.0f, -22.0f},
};

constexpr double gainRampSeconds = 0.05;
constexpr float levelTimeConstantSeconds = -0.3f;
constexpr float releaseBelowDb = -60.0f;
constexpr float bandLevelFloorDb = -80.0f;
constexpr float maximumCutDb = -18.0f;

// A NaN never wins: the earlier value stays unless the new one is strictly greater.
float larger (float earlier, float candidate)
{
    return candidate > earlier ? candidate : earlier;
}

float sumOfSquares (const float* samples, int numSamples, float accumulator)
{
    for (int i = 0; i < numSamples; ++i)
        accumulator += samples[i] * samples[i];
    return accumulator;
}

float channelRms (const juce::AudioBuffer<float>& buffer, int channel)
{
    const auto numSamples = buffer.getNumSamples();
    return std::sqrt (sumOfSquares (buffer.getReadPointer (channel), numSamples, 0.0f) / (float) numSamples);
}

// Power average of the first one or two channels, the way the meters see the signal.
float combinedRms (const juce::AudioBuffer<float>& buffer)
{
    const auto numMeasured = juce::jmin (buffer.getNumChannels(), 2);
    const auto numSamples = buffer.getNumSamples();
    auto accumulator = 0.0f;

    for (int channel = 0; channel < numMeasured; ++channel)
        accumulator = sumOfSquares (buffer.getReadPointer (channel), numSamples, accumulator);

    return std::sqrt (accumulator / (float) (numMeasured * numSamples));
}

float levelInDb (float gain)
{
    return std::log10 (gain) * 20.0f;
}
} // namespace

DuskBrindleAudioProcessor::DuskBrindleAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , apvts (*this, nullptr, juce::Identifier ("DuskBrindle"), createParameterLayout())
    , blendValue (*apvts.getRawParameterValue (ParameterIDs::blend))
    , characterValue (*apvts.getRawParameterValue (ParameterIDs::character))
    , bypassValue (*apvts.getRawParameterValue (ParameterIDs::bypass))
{
}

DuskBrindleAudioProcessor::~DuskBrindleAudioProcessor() = default;

const juce::String DuskBrindleAudioProcessor::getName() const
{
    return "Dusk Brindle";
}

double DuskBrindleAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}
bool DuskBrindleAudioProcessor::acceptsMidi() const
{
    return false;
}
bool DuskBrindleAudioProcessor::producesMidi() const
{
    return false;
}
bool DuskBrindleAudioProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* DuskBrindleAudioProcessor::createEditor()
{
    return new DuskBrindleAudioProcessorEditor (*this);
}
bool DuskBrindleAudioProcessor::hasEditor() const
{
    return true;
}

int DuskBrindleAudioProcessor::getNumPrograms()
{
    return 1;
}
int DuskBrindleAudioProcessor::getCurrentProgram()
{
    return 0;
}
void DuskBrindleAudioProcessor::setCurrentProgram (int) {}
const juce::String DuskBrindleAudioProcessor::getProgramName (int)
{
    return {};
}
void DuskBrindleAudioProcessor::changeProgramName (int, const juce::String&) {}

bool DuskBrindleAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    if (in != out)
        return false;

    return in == juce::AudioChannelSet::stereo() || in == juce::AudioChannelSet::mono();
}

float DuskBrindleAudioProcessor::getThreshold (int character, int band) const
{
    return bandThresholds[juce::jlimit (0, 2, character)][juce::jlimit (0, numBands - 1, band)];
}

float DuskBrindleAudioProcessor::getBandThreshold (int band) const
{
    return getThreshold ((int) characterValue.load(), band);
}

void DuskBrindleAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    currentSampleRate = sampleRate;

    const juce::dsp::ProcessSpec spec{sampleRate, (juce::uint32) samplesPerBlock,
                                      (juce::uint32) getTotalNumOutputChannels()};

    for (int band = 0; band < numBands; ++band)
    {
        detectFilters[(size_t) band].prepare (spec);
        correctionFilters[(size_t) band].prepare (spec);
        bandGainDb[(size_t) band].reset (sampleRate, gainRampSeconds);
        bandGainDb[(size_t) band].setCurrentAndTargetValue (0.0f);
    }

    mixer.prepare (spec);
    mixer.setMixingRule (juce::dsp::DryWetMixingRule::linear);

    for (int band = 0; band < numBands; ++band)
        *detectFilters[(size_t) band].state = juce::dsp::IIR::ArrayCoefficients<float>::makeBandPass (
            sampleRate, bandCenters[(size_t) band], bandQ[(size_t) band]);

    detectionScratch.setSize (getTotalNumOutputChannels(), samplesPerBlock);

    updateCorrectionFilters();
}

void DuskBrindleAudioProcessor::releaseResources()
{
    for (int band = 0; band < numBands; ++band)
    {
        detectFilters[(size_t) band].reset();
        correctionFilters[(size_t) band].reset();
    }

    mixer.reset();
}

void DuskBrindleAudioProcessor::updateCorrectionFilters()
{
    for (int band = 0; band < numBands; ++band)
    {
        const auto gainDb = bandGainDb[(size_t) band].getNextValue();
        const auto gain = juce::Decibels::decibelsToGain (gainDb);

        // The array form retunes the shared coefficients in place, without touching the heap.
        *correctionFilters[(size_t) band].state = juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (
            currentSampleRate, bandCenters[(size_t) band], bandQ[(size_t) band], gain);
    }
}

void DuskBrindleAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    for (auto channel = getTotalNumInputChannels();
         channel < juce::jmin (getTotalNumOutputChannels(), numChannels); ++channel)
        buffer.clear (channel, 0, numSamples);

    if (bypassValue.load() > 0.5f)
    {
        inputLevel.store (0.0f);
        outputLevel.store (0.0f);
        correctionActive.store (false);
        return;
    }

    const auto alpha = (float) (1.0 - std::exp ((double) (float) numSamples /
                                                (currentSampleRate * (double) levelTimeConstantSeconds)));
    const auto keep = 1.0f - alpha;
    const auto hasAudio = numChannels >= 1 && numSamples >= 1;

    const auto inRms = hasAudio ? combinedRms (buffer) : 0.0f;
    inputLevel.store (inRms * alpha + inputLevel.load() * keep);

    auto full = 0.0f;
    if (numChannels >= 1)
    {
        full = larger (full, numSamples > 0 ? channelRms (buffer, 0) : 0.0f);
        if (numChannels >= 2)
            full = larger (full, numSamples > 0 ? channelRms (buffer, 1) : 0.0f);
    }

    const auto fullDb = full > 0.0f ? levelInDb (full) : releaseBelowDb - 1.0f;

    if (full > 0.0f && fullDb >= releaseBelowDb)
        detectBands (buffer, fullDb);
    else
        releaseBands();

    applyCorrection (buffer);

    const auto outRms = hasAudio ? combinedRms (buffer) : 0.0f;
    outputLevel.store (alpha * outRms + outputLevel.load() * keep);
}

void DuskBrindleAudioProcessor::detectBands (const juce::AudioBuffer<float>& buffer, float fullDb)
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    const auto numMeasured = numChannels == 1 ? 1 : 2;
    auto anyBandOver = false;

    for (int band = 0; band < numBands; ++band)
    {
        detectionScratch.makeCopyOf (buffer, true);

        juce::dsp::AudioBlock<float> block (detectionScratch);
        detectFilters[(size_t) band].process (juce::dsp::ProcessContextReplacing<float> (block));

        auto bandLevel = 0.0f;
        for (int channel = 0; channel < numMeasured; ++channel)
            bandLevel = larger (bandLevel, channelRms (detectionScratch, channel));

        const auto bandDb = juce::Decibels::gainToDecibels (bandLevel, bandLevelFloorDb);
        const auto relative = bandDb - fullDb;
        const auto threshold = getThreshold ((int) characterValue.load(), band);
        const auto over = threshold < relative ? threshold - relative : 0.0f;
        const auto target = over < maximumCutDb ? maximumCutDb : juce::jmin (0.0f, over);

        bandGainDb[(size_t) band].setTargetValue (target);
        anyBandOver = anyBandOver || over < 0.0f;
        juce::ignoreUnused (numSamples);
    }

    correctionActive.store (anyBandOver);
}

void DuskBrindleAudioProcessor::releaseBands()
{
    for (auto& gain : bandGainDb)
        gain.setTargetValue (0.0f);

    correctionActive.store (false);
}

void DuskBrindleAudioProcessor::applyCorrection (juce::AudioBuffer<float>& buffer)
{
    juce::dsp::AudioBlock<float> block (buffer);

    mixer.setWetMixProportion (blendValue.load());
    mixer.pushDrySamples (block);

    updateCorrectionFilters();

    for (auto& filter : correctionFilters)
        filter.process (juce::dsp::ProcessContextReplacing<float> (block));

    mixer.mixWetSamples (block);
}

void DuskBrindleAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = apvts.copyState();
    const auto xml = state.createXml();
    copyXmlToBinary (*xml, destData);
}

void DuskBrindleAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml != nullptr && xml->hasTagName (apvts.state.getType()))
        apvts.replaceState (juce::ValueTree::fromXml (*xml));
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new DuskBrindleAudioProcessor();
}
