#include "editor/KnobLookAndFeel.h"

KnobLookAndFeel::~KnobLookAndFeel() = default;

void KnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPosProportional, float, float, juce::Slider&)
{
    if (knobStrip.isNull())
        return;

    // roundToInt goes through double and sends exact halves to the even frame; positions just outside
    // 0..1 still show an end frame.
    const auto frame =
        juce::jlimit (0, lastFrame, juce::roundToInt (sliderPosProportional * (float) lastFrame));

    g.drawImage (knobStrip, x, y, width, height, frame * frameSize, 0, frameSize, frameSize, false);
}
