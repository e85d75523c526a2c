/*
 * Implements a reference signal path from stock JUCE DSP classes, which the processor's output is
 * compared against. prepare must run first: it tunes a band-pass detector and a peak bell at each
 * BandTable centre and starts every bell gain at 0 dB. Each process call updates the input meter
 * and measures the louder of the first two channels. It then either runs every detector on its own
 * copy to set the bell targets, or releases all bands. After that it steps the gains once, runs
 * the six bells in series on the wet path and mixes by blend before updating the output meter.
 */
#pragma once

#include "BandTable.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>

/** The signal path written the plain way, straight from JUCE's classes: a fresh copy of the input per
    band run through ProcessorDuplicators, retuning through heap-allocated coefficient objects, every
    filter over the whole block. Slow, but there is nothing clever in it to get wrong, so the
    processor's results must match it bit for bit. Valid for bands below half the sample rate. */
class PlainSignalPath
{
public:
    using Duplicator =
        juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;
    // This is the number of detector and bell pairs, and also the length of the BandTable arrays
    // indexed by band.
    static constexpr int numBands = 6;

    void prepare (double rate, int blockSize, int numChannels)
    {
        sampleRate = rate;
        const juce::dsp::ProcessSpec spec{rate, (juce::uint32) blockSize, (juce::uint32) numChannels};

        for (size_t band = 0; band < (size_t) numBands; ++band)
        {
            detectors[band].prepare (spec);
            bells[band].prepare (spec);
            // The 50 ms ramp is counted in calls to getNextValue, which runs once per block. At
            // 44100 Hz it therefore takes 2205 blocks to glide from 0 to -18 dB.
            bandGainDb[band].reset (rate, 0.05);
            bandGainDb[band].setCurrentAndTargetValue (0.0f);
        }

        mixer.prepare (spec);
        mixer.setMixingRule (juce::dsp::DryWetMixingRule::linear);

        for (size_t band = 0; band < (size_t) numBands; ++band)
        {
            auto coefficients = juce::dsp::IIR::Coefficients<float>::makeBandPass (
                rate, BandTable::centresHz[band], BandTable::q[band]);
            *detectors[band].state = *coefficients;
        }

        // The bell gains start at 0 dB, so the bells begin as unity filters.
        updateCorrectionFilters();
    }

    void release()
    {
        for (size_t band = 0; band < (size_t) numBands; ++band)
        {
            detectors[band].reset();
            bells[band].reset();
        }

        mixer.reset();
    }

    void process (juce::AudioBuffer<float>& buffer, float blend, int character)
    {
        juce::ScopedNoDenormals noDenormals;
        const auto numChannels = buffer.getNumChannels();
        const auto numSamples = buffer.getNumSamples();
        // This is the same one-pole step as the tests' share of the way. The float round trips are
        // kept because the comparison is bit for bit, and (double) -0.3f is not exactly -0.3.
        const auto alpha =
            (float) (1.0 - std::exp ((double) (float) numSamples / (sampleRate * (double) -0.3f)));
        const auto keep = 1.0f - alpha;
        // With no samples, alpha is 1 - exp(0) = 0 and keep is 1, so both meters stay unchanged.
        // With no channels, alpha is non-zero and zero is fed in, so the meters fall.
        const auto hasAudio = numChannels >= 1 && numSamples >= 1;

        inputLevel = (hasAudio ? combinedRms (buffer) : 0.0f) * alpha + inputLevel * keep;

        auto full = 0.0f;
        if (numChannels >= 1)
            full = larger (full, channelRms (buffer, 0));
        if (numChannels >= 2)
            full = larger (full, channelRms (buffer, 1));

        // At full = 0 this gives minus infinity, which the full > 0 test keeps out of detect. A
        // level of exactly -60 dB still detects, because only values below -60 release the bands.
        const auto fullDb = std::log10 (full) * 20.0f;

        if (numChannels >= 1 && full > 0.0f && !(fullDb < -60.0f))
            detect (buffer, fullDb, character);
        else
            releaseBands();

        juce::dsp::AudioBlock<float> block (buffer);
        mixer.setWetMixProportion (blend);
        // Runs after the new targets are set and even on empty blocks, so every call advances each
        // gain by one step.
        updateCorrectionFilters();

        // JUCE's filters and mixer assert on empty blocks, which would change nothing in them anyway
        // (the filters' states were snapped at the end of the last block already).
        if (numSamples > 0)
        {
            // The dry copy is taken before the bells overwrite the block in place.
            mixer.pushDrySamples (block);

            for (auto& bell : bells)
                bell.process (juce::dsp::ProcessContextReplacing<float> (block));

            mixer.mixWetSamples (block);
        }

        // Measured after mixing, so the output meter follows blend.
        outputLevel = alpha * (hasAudio ? combinedRms (buffer) : 0.0f) + outputLevel * keep;
    }

    float inputLevel = 0.0f, outputLevel = 0.0f;
    bool correctionActive = false;
    std::array<juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>, numBands> bandGainDb;

private:
    // A NaN candidate never replaces the earlier value, because the comparison is false.
    static float larger (float earlier, float candidate) { return candidate > earlier ? candidate : earlier; }

    static float channelRms (const juce::AudioBuffer<float>& buffer, int channel)
    {
        auto sum = 0.0f;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            sum += buffer.getSample (channel, i) * buffer.getSample (channel, i);
        return std::sqrt (sum / (float) buffer.getNumSamples());
    }

    static float combinedRms (const juce::AudioBuffer<float>& buffer)
    {
        // The caller guarantees at least one channel. With three or more channels, only the first
        // two are measured.
        const auto numMeasured = buffer.getNumChannels() == 1 ? 1 : 2;
        auto sum = 0.0f;
        for (int channel = 0; channel < numMeasured; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                sum += buffer.getSample (channel, i) * buffer.getSample (channel, i);
        return std::sqrt (sum / (float) (numMeasured * buffer.getNumSamples()));
    }

    void detect (const juce::AudioBuffer<float>& buffer, float fullDb, int character)
    {
        auto anyOver = false;

        for (size_t band = 0; band < (size_t) numBands; ++band)
        {
            juce::AudioBuffer<float> copy;
            // Each band gets a fresh copy of the input, so no detector sees another detector's
            // output.
            copy.makeCopyOf (buffer);
            juce::dsp::AudioBlock<float> block (copy);
            detectors[band].process (juce::dsp::ProcessContextReplacing<float> (block));

            auto level = 0.0f;
            for (int channel = 0; channel < (copy.getNumChannels() == 1 ? 1 : 2); ++channel)
                level = larger (level, channelRms (copy, channel));

            // The band's level is taken relative to the full level, with silence floored at -80
            // dB. For example, rel -12 against a threshold of -20 gives over -8 and a target of -8
            // dB, while rel -2 against -25 gives -23, which is clamped to -18.
            const auto rel = juce::Decibels::gainToDecibels (level, -80.0f) - fullDb;
            const auto thr = BandTable::thresholdsDb[character][band];
            const auto over = thr < rel ? thr - rel : 0.0f;
            bandGainDb[band].setTargetValue (over < -18.0f ? -18.0f : juce::jmin (0.0f, over));
            // The lamp turns on if any band lies above its threshold.
            anyOver = anyOver || over < 0.0f;
        }

        correctionActive = anyOver;
    }

    // Reached on silent or sub -60 dB blocks: every target returns to 0 dB and the lamp goes off.
    void releaseBands()
    {
        for (auto& gain : bandGainDb)
            gain.setTargetValue (0.0f);

        correctionActive = false;
    }

    void updateCorrectionFilters()
    {
        for (size_t band = 0; band < (size_t) numBands; ++band)
        {
            const auto gain = juce::Decibels::decibelsToGain (bandGainDb[band].getNextValue());
            // Fresh coefficients are computed for each block and copied into the state that all
            // the duplicated channel filters share.
            auto coefficients = juce::dsp::IIR::Coefficients<float>::makePeakFilter (
                sampleRate, BandTable::centresHz[band], BandTable::q[band], gain);
            *bells[band].state = *coefficients;
        }
    }

    double sampleRate = 44100.0;
    std::array<Duplicator, numBands> detectors;
    std::array<Duplicator, numBands> bells;
    juce::dsp::DryWetMixer<float> mixer;
};
