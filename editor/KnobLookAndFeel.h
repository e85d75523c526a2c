#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Draws a rotary slider as one cell of a strip of pre-rendered knob pictures; everything else is
// LookAndFeel_V4's.
class KnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~KnobLookAndFeel() override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider& slider) override;

    // 17 square cells side by side, from the minimum (cell 0) to the maximum (cell 16).
    juce::Image knobStrip;

    static constexpr int lastFrame = 16;
    static constexpr int frameSize = 111;
};
