#pragma once

#include "engine/DuskBrindleAudioProcessor.h"

/** A processor set up the way a host leaves it after activation: the given layout, prepared for the
    given sample rate and largest block. */
struct PreparedProcessor
{
    explicit PreparedProcessor (double rate = 44100.0, int largestBlock = 512, int channels = 2)
        : sampleRate (rate)
        , blockSize (largestBlock)
        , numChannels (channels)
    {
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor.setBusesLayout (layout);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    /** Sets a parameter to a real value the way the editor or the host would. */
    void set (const char* parameterID, float value)
    {
        auto* parameter = processor.apvts.getParameter (parameterID);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    juce::AudioBuffer<float> makeBuffer (int numSamples = -1) const
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples < 0 ? blockSize : numSamples);
        buffer.clear();
        return buffer;
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    /** Processes copies of one block again and again, for signals that repeat exactly. */
    void processRepeatedly (const juce::AudioBuffer<float>& block, int numBlocks)
    {
        juce::AudioBuffer<float> scratch (block.getNumChannels(), block.getNumSamples());

        for (int i = 0; i < numBlocks; ++i)
        {
            scratch.makeCopyOf (block, true);
            process (scratch);
        }
    }

    DuskBrindleAudioProcessor processor;
    double sampleRate;
    int blockSize;
    int numChannels;
};
