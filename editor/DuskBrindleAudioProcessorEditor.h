#pragma once

#include "editor/KnobLookAndFeel.h"
#include "engine/DuskBrindleAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The front panel: a fixed design drawn from the embedded images, scaled to the window.
class DuskBrindleAudioProcessorEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit DuskBrindleAudioProcessorEditor (DuskBrindleAudioProcessor& p);
    ~DuskBrindleAudioProcessorEditor() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // The panel is drawn on a canvas the size of the background image and scaled from there.
    static constexpr int designWidth = 1774;
    static constexpr int designHeight = 660;

    // Where the needles lie in silence, in radians clockwise from straight up.
    static constexpr float needleRestAngle = -0.62f;

private:
    // Lets the tests take images away and read the needle angles exactly.
    friend struct EditorTestAccess;

    DuskBrindleAudioProcessor& processorRef;
    KnobLookAndFeel knobLookAndFeel;
    juce::Slider blendKnob;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> blendAttachment;

    juce::Image backgroundImage;
    juce::Image vuOnImage;
    juce::Image switchOnImage;
    juce::Image pilotLightOnImage;
    juce::Image vuNeedleImage;

    float needleAngleIn = needleRestAngle;
    float needleAngleOut = needleRestAngle;

    void setupSlider (juce::Slider& slider);
    void drawVuNeedle (juce::Graphics& g, float angle, float cx, float cy, float scale) const;
    juce::Rectangle<int> scaledFromDesign (juce::Rectangle<int> designArea) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DuskBrindleAudioProcessorEditor)
};
