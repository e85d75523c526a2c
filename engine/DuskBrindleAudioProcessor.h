#pragma once

#include "BandFilterBank.h"

#include <array>
#include <atomic>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

class DuskBrindleAudioProcessor : public juce::AudioProcessor
{
public:
    static constexpr int numBands = 6;
    static const std::array<float, numBands> bandCenters;
    static const std::array<float, numBands> bandQ;

    DuskBrindleAudioProcessor();
    ~DuskBrindleAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    void updateCorrectionFilters();
    float getBandThreshold (int band) const;

    /** The cut, in dB, that a band's bell applies at present (0 means none). Not synchronised with the
        audio thread: read it only while no block is being processed. */
    float getBandCutDb (int band) const noexcept;

    juce::AudioProcessorValueTreeState apvts;
    std::atomic<float> inputLevel{0.0f};
    std::atomic<float> outputLevel{0.0f};
    std::atomic<bool> correctionActive{false};

private:
    BandFilterBank detectFilters;
    BandFilterBank correctionFilters;
    juce::dsp::DryWetMixer<float> mixer;
    std::array<juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>, numBands> bandGainDb;
    double currentSampleRate = 44100.0;

    // Looked up once here so that the audio thread never searches parameters by name.
    std::atomic<float>& blendValue;
    std::atomic<float>& characterValue;
    std::atomic<float>& bypassValue;

    // Bands at or above half the sample rate cannot be carried: they stay at unity and go undetected.
    std::array<bool, numBands> bandIsCarried{};

    // The mixer keeps only this many dry samples, so longer blocks are blended in pieces of this size.
    int preparedBlockSize = 0;

    void detectBands (const juce::AudioBuffer<float>& buffer, float fullDb);
    void releaseBands();
    void applyCorrection (juce::AudioBuffer<float>& buffer);
    float getThreshold (int character, int band) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DuskBrindleAudioProcessor)
};
