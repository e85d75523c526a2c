#pragma once

#include "editor/DuskBrindleAudioProcessorEditor.h"

#include <memory>

// The editor's images and needle angles are private; these tests need to swap images out and read
// the angles exactly.
struct EditorTestAccess
{
    static juce::Image& backgroundImage (DuskBrindleAudioProcessorEditor& e) { return e.backgroundImage; }
    static juce::Image& vuOnImage (DuskBrindleAudioProcessorEditor& e) { return e.vuOnImage; }
    static juce::Image& switchOnImage (DuskBrindleAudioProcessorEditor& e) { return e.switchOnImage; }
    static juce::Image& pilotLightOnImage (DuskBrindleAudioProcessorEditor& e) { return e.pilotLightOnImage; }
    static juce::Image& vuNeedleImage (DuskBrindleAudioProcessorEditor& e) { return e.vuNeedleImage; }
    static juce::Image& knobStrip (DuskBrindleAudioProcessorEditor& e) { return e.knobLookAndFeel.knobStrip; }

    static float needleAngleIn (const DuskBrindleAudioProcessorEditor& e) { return e.needleAngleIn; }
    static float needleAngleOut (const DuskBrindleAudioProcessorEditor& e) { return e.needleAngleOut; }
};

// Counts whole-component repaints. A component hands every repaint() to its cached image first, so
// this sees them without a window on screen.
class RepaintCounter : public juce::CachedComponentImage
{
public:
    // The component owns what it is given, so the count lives with the caller.
    static void attachTo (juce::Component& component, int& wholeRepaints)
    {
        component.setVisible (true);
        component.setCachedComponentImage (new RepaintCounter (wholeRepaints));
        wholeRepaints = 0; // attaching repaints once
    }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++count;
        return false;
    }
    bool invalidate (const juce::Rectangle<int>&) override { return false; }
    void releaseResources() override {}

private:
    explicit RepaintCounter (int& c)
        : count (c)
    {
    }
    int& count;
};

// A press on a component at a point in its own coordinates, as JUCE would deliver it.
inline juce::MouseEvent
pressOn (juce::Component& component, juce::Point<int> position,
         juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
         int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    const auto at = position.toFloat();

    return {juce::Desktop::getInstance().getMainMouseSource(),
            at,
            mods,
            juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation,
            juce::MouseInputSource::defaultRotation,
            juce::MouseInputSource::defaultTiltX,
            juce::MouseInputSource::defaultTiltY,
            &component,
            &component,
            now,
            at,
            now,
            clicks,
            false};
}

inline std::unique_ptr<DuskBrindleAudioProcessorEditor>
makeEditorOfSize (DuskBrindleAudioProcessor& processor, int width, int height)
{
    auto editor = std::make_unique<DuskBrindleAudioProcessorEditor> (processor);
    editor->setSize (width, height);
    return editor;
}
