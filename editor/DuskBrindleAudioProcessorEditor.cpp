#include "editor/DuskBrindleAudioProcessorEditor.h"

#include "engine/ParameterIDs.h"

#include <BinaryData.h>
#include <cmath>

namespace
{
// Places on the design canvas, in background-image pixels.
const juce::Rectangle<int> knobArea{456, 353, 111, 111};
const juce::Rectangle<int> switchArea{143, 384, 76, 76};
const juce::Rectangle<int> litFacesArea{622, 95, 1011, 324};
const juce::Rectangle<int> lampArea{160, 224, 76, 76};
const juce::Point<float> inputNeedlePivot{860.0f, 488.0f};
const juce::Point<float> outputNeedlePivot{1376.0f, 488.0f};

// The needle image turns about the middle of its bottom edge.
const juce::Point<float> needleFoot{20.0f, 282.0f};

const juce::Colour missingBackgroundFill{0xff1a1a1a};

constexpr int minimumWidth = 887;
constexpr int minimumHeight = 330;
constexpr int fallbackScreenWidth = 1920;
constexpr float shareOfScreenWidth = 0.65f;
// 1774 / 660 as the nearest float, for the first height; the constrainer gets the ratio as a double.
constexpr float designAspectRatio = 2.6878788f;

int initialWidth()
{
    const auto* primary = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto userWidth = primary != nullptr ? primary->userArea.getWidth() : fallbackScreenWidth;

    const auto width = juce::roundToInt ((float) userWidth * shareOfScreenWidth);
    return juce::jmax (juce::jmin (width, DuskBrindleAudioProcessorEditor::designWidth), minimumWidth);
}

// The meter is linear in decibels from -40 dBFS (rest) to -3 dBFS (full deflection); levels that
// are zero, negative or not a number read as silence.
float needleAngleForLevel (float level)
{
    constexpr float floorDb = -60.0f;
    constexpr float offsetDb = 40.0f;
    constexpr float spanDb = 37.0f;
    constexpr float angleSpan = 1.12f;

    const auto db = level > 0.0f ? juce::jmax (floorDb, 20.0f * std::log10 (level)) : floorDb;
    const auto travel = juce::jlimit (0.0f, 1.0f, (db + offsetDb) / spanDb);
    return travel * angleSpan + DuskBrindleAudioProcessorEditor::needleRestAngle;
}

juce::Image loadImage (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}
} // namespace

DuskBrindleAudioProcessorEditor::DuskBrindleAudioProcessorEditor (DuskBrindleAudioProcessor& p)
    : juce::AudioProcessorEditor (&p)
    , processorRef (p)
{
    const auto width = initialWidth();
    setSize (width, juce::roundToInt ((float) width / designAspectRatio));

    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, designWidth, designHeight);

    if (auto* sizeLimits = getConstrainer())
        sizeLimits->setFixedAspectRatio ((double) designWidth / (double) designHeight);

    backgroundImage = loadImage (BinaryData::duskbrindlebg_jpg, BinaryData::duskbrindlebg_jpgSize);
    vuOnImage = loadImage (BinaryData::vuon_jpg, BinaryData::vuon_jpgSize);
    switchOnImage = loadImage (BinaryData::switchon_jpg, BinaryData::switchon_jpgSize);
    pilotLightOnImage = loadImage (BinaryData::pilotlighton_jpg, BinaryData::pilotlighton_jpgSize);
    vuNeedleImage = loadImage (BinaryData::vuneedle_png, BinaryData::vuneedle_pngSize);
    knobLookAndFeel.knobStrip = loadImage (BinaryData::knobssprite_png, BinaryData::knobssprite_pngSize);

    setupSlider (blendKnob);
    blendKnob.setDoubleClickReturnValue (true, 0.25, juce::ModifierKeys (juce::ModifierKeys::altModifier));

    blendAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        processorRef.apvts, ParameterIDs::blend, blendKnob);

    startTimerHz (30);
}

DuskBrindleAudioProcessorEditor::~DuskBrindleAudioProcessorEditor()
{
    stopTimer();
    blendKnob.setLookAndFeel (nullptr);
}

void DuskBrindleAudioProcessorEditor::setupSlider (juce::Slider& slider)
{
    slider.setLookAndFeel (&knobLookAndFeel);
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The value shows in a bubble inside the editor while the knob is held; 2000 ms only matters for
    // pop-ups on hover, which stay off.
    slider.setPopupDisplayEnabled (true, false, this, 2000);
    addAndMakeVisible (slider);
}

juce::Rectangle<int> DuskBrindleAudioProcessorEditor::scaledFromDesign (juce::Rectangle<int> designArea) const
{
    const auto sx = (float) getWidth() / (float) designWidth;
    const auto sy = (float) getHeight() / (float) designHeight;

    // Each value is rounded on its own (ties to even), so a right edge is x' + w', not (x + w) scaled.
    return {juce::roundToInt ((float) designArea.getX() * sx),
            juce::roundToInt ((float) designArea.getY() * sy),
            juce::roundToInt ((float) designArea.getWidth() * sx),
            juce::roundToInt ((float) designArea.getHeight() * sy)};
}

void DuskBrindleAudioProcessorEditor::resized()
{
    blendKnob.setBounds (scaledFromDesign (knobArea));
}

void DuskBrindleAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    if (!scaledFromDesign (switchArea).contains (event.getPosition()))
        return;

    // A switch flips at once, so it sends one change and no gesture.
    auto* bypass = processorRef.apvts.getParameter (ParameterIDs::bypass);
    bypass->setValueNotifyingHost (0.5f < bypass->getValue() ? 0.0f : 1.0f);
    repaint();
}

void DuskBrindleAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto sx = (float) getWidth() / (float) designWidth;
    const auto sy = (float) getHeight() / (float) designHeight;

    const auto drawOver = [this, &g] (const juce::Image& image, juce::Rectangle<int> designArea)
    {
        g.drawImage (image, scaledFromDesign (designArea).toFloat(), juce::RectanglePlacement::stretchToFit,
                     false);
    };

    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit,
                     false);
    else
        g.fillAll (missingBackgroundFill);

    // One reading serves the faces, the lamp and the switch, so they never disagree within a paint.
    const auto bypassed = processorRef.apvts.getRawParameterValue (ParameterIDs::bypass)->load() > 0.5f;

    if (!bypassed && vuOnImage.isValid())
        drawOver (vuOnImage, litFacesArea);

    if (vuNeedleImage.isValid())
    {
        drawVuNeedle (g, needleAngleIn, inputNeedlePivot.x * sx, inputNeedlePivot.y * sy, sx);
        drawVuNeedle (g, needleAngleOut, outputNeedlePivot.x * sx, outputNeedlePivot.y * sy, sx);
    }

    if (!bypassed && processorRef.correctionActive.load() && pilotLightOnImage.isValid())
        drawOver (pilotLightOnImage, lampArea);

    if (!bypassed && switchOnImage.isValid())
        drawOver (switchOnImage, switchArea);
}

void DuskBrindleAudioProcessorEditor::drawVuNeedle (juce::Graphics& g, float angle, float cx, float cy,
                                                    float scale) const
{
    if (!vuNeedleImage.isValid())
        return;

    // Scaled evenly by the horizontal factor so the needle keeps its shape; its foot lands on the pivot.
    const auto transform = juce::AffineTransform::scale (scale)
                               .translated (cx - needleFoot.x * scale, cy - needleFoot.y * scale)
                               .rotated (angle, cx, cy);

    g.drawImageTransformed (vuNeedleImage, transform, false);
}

void DuskBrindleAudioProcessorEditor::timerCallback()
{
    const auto newAngleIn = needleAngleForLevel (processorRef.inputLevel.load());
    const auto newAngleOut = needleAngleForLevel (processorRef.outputLevel.load());

    if (newAngleIn == needleAngleIn && newAngleOut == needleAngleOut)
        return;

    needleAngleIn = newAngleIn;
    needleAngleOut = newAngleOut;
    repaint();
}
