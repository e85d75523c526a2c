#include "DuskBrindleAudioProcessor.h"
#include "BandTarget.h"
#include "ParameterIDs.h"
#include "SavedStateGuard.h"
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

// A block whose level is not a finite number (bad samples from the host) counts as silent, so that
// it cannot freeze a meter at infinity or at "not a number" for good.
void publishLevel (std::atomic<float>& level, float blockRms, float alpha, float keep)
{
    const auto measured = std::isfinite (blockRms) ? blockRms : 0.0f;
    level.store (measured * alpha + level.load() * keep);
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

float DuskBrindleAudioProcessor::getBandCutDb (int band) const noexcept
{
    return bandGainDb[(size_t) juce::jlimit (0, numBands - 1, band)].getCurrentValue();
}

void DuskBrindleAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    currentSampleRate = sampleRate;

    // A host that announces no block size still gets a mixer that can hold one sample at a time.
    preparedBlockSize = juce::jmax (1, samplesPerBlock);

    const auto numChannels = getTotalNumOutputChannels();
    const juce::dsp::ProcessSpec spec{sampleRate, (juce::uint32) preparedBlockSize,
                                      (juce::uint32) numChannels};

    detectFilters.prepare (numChannels);
    correctionFilters.prepare (numChannels);

    for (auto& gain : bandGainDb)
    {
        gain.reset (sampleRate, gainRampSeconds);
        gain.setCurrentAndTargetValue (0.0f);
    }

    mixer.prepare (spec);
    mixer.setMixingRule (juce::dsp::DryWetMixingRule::linear);

    for (int band = 0; band < numBands; ++band)
    {
        // JUCE's filter formulas give unstable filters at and above half the sample rate.
        bandIsCarried[(size_t) band] = bandCenters[(size_t) band] < 0.5 * sampleRate;

        if (bandIsCarried[(size_t) band])
            detectFilters.setCoefficients (band,
                                           juce::dsp::IIR::ArrayCoefficients<float>::makeBandPass (
                                               sampleRate, bandCenters[(size_t) band], bandQ[(size_t) band]));
        else
            detectFilters.setPassThrough (band);
    }

    updateCorrectionFilters();
}

void DuskBrindleAudioProcessor::releaseResources()
{
    detectFilters.reset();
    correctionFilters.reset();
    mixer.reset();
}

void DuskBrindleAudioProcessor::updateCorrectionFilters()
{
    for (int band = 0; band < numBands; ++band)
    {
        const auto gainDb = bandGainDb[(size_t) band].getNextValue();
        const auto gain = juce::Decibels::decibelsToGain (gainDb);

        // The array form retunes the coefficients in place, without touching the heap.
        if (bandIsCarried[(size_t) band])
            correctionFilters.setCoefficients (
                band, juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (
                          currentSampleRate, bandCenters[(size_t) band], bandQ[(size_t) band], gain));
        else
            correctionFilters.setPassThrough (band);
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

    publishLevel (inputLevel, hasAudio ? combinedRms (buffer) : 0.0f, alpha, keep);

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

    publishLevel (outputLevel, hasAudio ? combinedRms (buffer) : 0.0f, alpha, keep);
}

void DuskBrindleAudioProcessor::detectBands (const juce::AudioBuffer<float>& buffer, float fullDb)
{
    // Only channels with detectors of their own can be measured.
    const auto numMeasured =
        juce::jmin (buffer.getNumChannels() == 1 ? 1 : 2, detectFilters.getNumChannels());
    const auto numSamples = buffer.getNumSamples();
    std::array<float, numBands> bandLevels{};

    for (int channel = 0; channel < numMeasured; ++channel)
    {
        std::array<float, numBands> sumsOfSquares;
        detectFilters.measureChannel (channel, buffer.getReadPointer (channel), numSamples, sumsOfSquares);

        for (size_t band = 0; band < (size_t) numBands; ++band)
            bandLevels[band] =
                larger (bandLevels[band], std::sqrt (sumsOfSquares[band] / (float) numSamples));
    }

    auto anyBandOver = false;

    for (int band = 0; band < numBands; ++band)
    {
        auto target = 0.0f;

        if (bandIsCarried[(size_t) band])
        {
            const auto bandDb = juce::Decibels::gainToDecibels (bandLevels[(size_t) band], bandLevelFloorDb);
            const auto verdict =
                BandTarget::judge (bandDb - fullDb, getThreshold ((int) characterValue.load(), band));
            target = verdict.cutDb;
            anyBandOver = anyBandOver || verdict.isOver;
        }

        bandGainDb[(size_t) band].setTargetValue (target);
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
    mixer.setWetMixProportion (blendValue.load());
    updateCorrectionFilters();

    if (preparedBlockSize == 0)
        return;

    // Channels beyond those prepared have no filters and no room in the mixer: they pass untouched.
    const auto numCorrected = juce::jmin (buffer.getNumChannels(), correctionFilters.getNumChannels());
    const auto numSamples = buffer.getNumSamples();
    const juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) numCorrected,
                                              (size_t) numSamples);

    // Blending in pieces no longer than the mixer's dry store gives the same samples as one pass.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const auto length = juce::jmin (preparedBlockSize, numSamples - start);
        const auto piece = block.getSubBlock ((size_t) start, (size_t) length);

        mixer.pushDrySamples (piece);

        for (int channel = 0; channel < numCorrected; ++channel)
            correctionFilters.applyInSeries (channel, piece.getChannelPointer ((size_t) channel), length);

        mixer.mixWetSamples (piece);
    }

    for (int channel = 0; channel < numCorrected; ++channel)
        correctionFilters.endBlock (channel);
}

void DuskBrindleAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = apvts.copyState();
    const auto xml = state.createXml();
    copyXmlToBinary (*xml, destData);
}

void DuskBrindleAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Project files are outside our control; SavedStateGuard turns away the few blocks that JUCE would
    // read to the plug-in's harm, and every other block is read exactly as JUCE reads it. Only the values
    // that JUCE limits or snaps, and those whose text would overflow its number reader, are written into
    // the restored state as they are set, so that the next saved block doesn't depend on what this
    // instance held before.
    if (!SavedStateGuard::isSafeToRead (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || !xml->hasTagName (apvts.state.getType()))
        return;

    auto restored = juce::ValueTree::fromXml (*xml);
    SavedStateGuard::addKeptParameters (restored, apvts);
    SavedStateGuard::settleParameterValues (restored, apvts);

    if (!SavedStateGuard::isSafeToApply (restored, apvts))
        return;

    apvts.replaceState (restored);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new DuskBrindleAudioProcessor();
}
