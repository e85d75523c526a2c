#include "DuskBrindleAudioProcessor.h"
#include "ParameterIDs.h"
#include "ValueText.h"

namespace
{
juce::String blendValueToText (float value, int /*maximumLength*/)
{
    // Multiplying by 4 first keeps the product exact in single precision; roundToInt breaks ties
    // toward even, which the 0.001 grid never actually reaches.
    const auto percent = value * 4.0f * 100.0f;
    return juce::String (juce::roundToInt (percent)) + "%";
}

// A host hands over whatever its user typed; read as JUCE's default reading does, without letting an
// exponent overflow it.
float blendValueFromText (const juce::String& text)
{
    return (float) ValueText::toNumber (text);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout DuskBrindleAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID{ParameterIDs::blend, 0}, "Mix",
        juce::NormalisableRange<float> (0.0f, 0.25f, 0.001f), 0.25f, juce::String(),
        juce::AudioProcessorParameter::genericParameter, blendValueToText, blendValueFromText));

    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID{ParameterIDs::character, 0},
                                                              "Character",
                                                              juce::StringArray{"Silk", "Dusk", "Air"}, 1));

    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID{ParameterIDs::bypass, 0},
                                                            "Bypass", false));

    return layout;
}
