#pragma once

#include <cmath>
#include <juce_audio_basics/juce_audio_basics.h>

// Test signals, written into every channel of a buffer unless a channel is named.
namespace Signals
{
inline float gainForDb (double db)
{
    return (float) std::pow (10.0, db / 20.0);
}

inline double toDb (double gain)
{
    return 20.0 * std::log10 (gain);
}

/** A sine whose peak lies `peakDb` below full scale, continued seamlessly across calls through `phase`. */
inline void sine (juce::AudioBuffer<float>& buffer, double frequency, double peakDb, double sampleRate,
                  double& phase, int onlyChannel = -1)
{
    const auto amplitude = std::pow (10.0, peakDb / 20.0);
    const auto increment = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    const auto startPhase = phase;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        if (onlyChannel >= 0 && channel != onlyChannel)
            continue;

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, (float) (amplitude * std::sin (startPhase + increment * i)));
    }

    phase = std::fmod (startPhase + increment * buffer.getNumSamples(), juce::MathConstants<double>::twoPi);
}

/** Adds a sine to what the buffer holds. */
inline void addSine (juce::AudioBuffer<float>& buffer, double frequency, double peakDb, double sampleRate,
                     double& phase)
{
    juce::AudioBuffer<float> tone (buffer.getNumChannels(), buffer.getNumSamples());
    sine (tone, frequency, peakDb, sampleRate, phase);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        buffer.addFrom (channel, 0, tone, channel, 0, buffer.getNumSamples());
}

/** Uniform white noise with peaks at `peakDb`, different in each channel. */
inline void noise (juce::AudioBuffer<float>& buffer, double peakDb, juce::Random& random)
{
    const auto amplitude = gainForDb (peakDb);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
}

/** Noise with a harsh top: white noise plus its first difference, which rises 6 dB per octave,
    so the upper bands stand well above their thresholds. */
inline void harshNoise (juce::AudioBuffer<float>& buffer, double peakDb, juce::Random& random)
{
    noise (buffer, peakDb - 6.0, random);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        auto previous = 0.0f;

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto current = samples[i];
            samples[i] = current + (current - previous);
            previous = current;
        }
    }
}

inline void silence (juce::AudioBuffer<float>& buffer)
{
    buffer.clear();
}

/** The same value in every sample: a square wave's RMS without its edges. */
inline void constant (juce::AudioBuffer<float>& buffer, float value, int onlyChannel = -1)
{
    buffer.clear();

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        if (onlyChannel < 0 || channel == onlyChannel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), value,
                                               buffer.getNumSamples());
}

inline double rms (const juce::AudioBuffer<float>& buffer, int channel)
{
    auto sum = 0.0;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        sum += (double) buffer.getSample (channel, i) * (double) buffer.getSample (channel, i);

    return std::sqrt (sum / buffer.getNumSamples());
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite (buffer.getSample (channel, i)))
                return false;

    return true;
}

inline float peak (const juce::AudioBuffer<float>& buffer)
{
    auto largest = 0.0f;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        largest = juce::jmax (largest, buffer.getMagnitude (channel, 0, buffer.getNumSamples()));

    return largest;
}
} // namespace Signals
