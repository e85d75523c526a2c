/*
 * Tests the rotary knob look, which draws one 111-pixel cell cut from a 17-frame horizontal film
 * strip, and checks that every other kind of slider is drawn as LookAndFeel_V4 draws it. The look
 * gets a synthetic strip whose pixels encode their own frame, column and row. The fixture's draw
 * helper calls drawRotarySlider straight into a RecordingGraphicsContext, and showsFrame compares
 * each recorded image pixel for pixel against the strip. The last two tests paint real sliders
 * into images, so the chosen frame is also checked end to end.
 */
#include "RecordingGraphicsContext.h"
#include "editor/KnobLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
// Side of one square frame in pixels; the synthetic strip is 17 cells wide, so frames run from 0
// to 16.
constexpr int cell = 111;

// Every pixel tells its frame, column and row, so a drawn cell shows exactly where it was cut from.
juce::Colour stripPixel (int x, int y)
{
    // For example, pixel (230, 5) lies in frame 2, so red is 30, green is (230 - 222) * 2 = 16 and
    // blue is 10. The largest values are 16 * 15 = 240, 110 * 2 = 220 and 110 * 2 = 220, so every
    // channel fits a byte without wrapping.
    return juce::Colour ((juce::uint8) (x / cell * 15), (juce::uint8) (x % cell * 2), (juce::uint8) (y * 2));
}

juce::Image makeSyntheticStrip()
{
    juce::Image strip (juce::Image::ARGB, cell * 17, cell, false);

    for (int y = 0; y < strip.getHeight(); ++y)
        for (int x = 0; x < strip.getWidth(); ++x)
            strip.setPixelAt (x, y, stripPixel (x, y));

    return strip;
}

bool showsFrame (const juce::Image& drawn, int frame)
{
    // The recorded image must be the unscaled 111-pixel cell; any stretch to the destination
    // appears in the recorded area, not in the image.
    if (drawn.getWidth() != cell || drawn.getHeight() != cell)
        return false;

    for (int y = 0; y < cell; ++y)
        for (int x = 0; x < cell; ++x)
            if (drawn.getPixelAt (x, y) != stripPixel (frame * cell + x, y))
                return false;

    return true;
}

struct KnobLook : ::testing::Test
{
    KnobLookAndFeel look;
    juce::Slider slider;
    RecordingGraphicsContext recorder;
    // The recorder is declared before g, so it is constructed first and every drawing call made
    // through g lands in it.
    juce::Graphics g{recorder};

    // Replaces the look's strip before any test draws, so each test sees the synthetic pixels.
    KnobLook() { look.knobStrip = makeSyntheticStrip(); }

    void draw (juce::Rectangle<int> area, float position, float startAngle = 0.0f, float endAngle = 5.0f)
    {
        look.drawRotarySlider (g, area.getX(), area.getY(), area.getWidth(), area.getHeight(), position,
                               startAngle, endAngle, slider);
    }
};
} // namespace

// The frame is position * 16 rounded to the nearest integer, with ties going to the even frame and
// results clamped to 0 to 16. For example, 0.03125 gives 0.5 and frame 0, 0.09375 gives 1.5 and
// frame 2, 0.15625 gives 2.5 and frame 2, and -50 gives frame 0.
TEST_F (KnobLook, PositionChoosesTheNearestFrameWithHalvesToEven)
{
    struct Case
    {
        float position;
        int frame;
    };

    const Case cases[]{
        {0.0f, 0},     {0.5f, 8},      {1.0f, 16},   {0.03125f, 0}, {0.09375f, 2},
        {0.15625f, 2}, {0.96875f, 16}, {0.04f, 1},   {-0.1f, 0},    {1.1f, 16},
        {0.40625f, 6}, {0.46875f, 8},  {0.5625f, 9}, {-50.0f, 0},   {50.0f, 16},
    };

    for (const auto& c : cases)
    {
        // Cleared for each case, so the single-image assertion counts only this case's drawing.
        recorder.images.clear();
        draw ({10, 20, cell, cell}, c.position);

        ASSERT_EQ (recorder.images.size(), 1u) << c.position;
        EXPECT_TRUE (showsFrame (recorder.images[0].image, c.frame)) << c.position;
        EXPECT_EQ (recorder.images[0].area(), juce::Rectangle<float> (10.0f, 20.0f, 111.0f, 111.0f))
            << c.position;
    }
}

TEST_F (KnobLook, CellIsStretchedToTheDestinationAsGiven)
{
    // A non-square 58 by 59 area at position 0.5 must still show frame 8, stretched to the area
    // exactly as given.
    draw ({7, 9, 58, 59}, 0.5f);

    ASSERT_EQ (recorder.images.size(), 1u);
    EXPECT_TRUE (showsFrame (recorder.images[0].image, 8));
    const auto area = recorder.images[0].area();
    EXPECT_FLOAT_EQ (area.getX(), 7.0f);
    EXPECT_FLOAT_EQ (area.getY(), 9.0f);
    EXPECT_FLOAT_EQ (area.getWidth(), 58.0f);
    EXPECT_FLOAT_EQ (area.getHeight(), 59.0f);
}

TEST_F (KnobLook, RotaryAnglesDoNotChangeThePicture)
{
    draw ({0, 0, cell, cell}, 0.25f, 0.0f, 1.0f);
    draw ({0, 0, cell, cell}, 0.25f, -2.5f, 2.5f);

    ASSERT_EQ (recorder.images.size(), 2u);
    EXPECT_TRUE (showsFrame (recorder.images[0].image, 4));
    EXPECT_TRUE (showsFrame (recorder.images[1].image, 4));
    // Equal transforms show that neither angle range rotates the drawn cell.
    EXPECT_TRUE (recorder.images[0].transform == recorder.images[1].transform);
}

TEST_F (KnobLook, NullStripDrawsNothing)
{
    // An empty image stands for no strip; nothing at all may be drawn, neither a fill nor any
    // other call.
    look.knobStrip = {};
    draw ({0, 0, cell, cell}, 0.5f);

    EXPECT_TRUE (recorder.images.empty());
    EXPECT_TRUE (recorder.fills.empty());
    EXPECT_EQ (recorder.otherDrawingCalls, 0);
}

// The range 0 to 0.25 makes value 0.1 a proportion of 0.4, which gives 6.4 and frame 6, while
// 0.125 gives 0.5 and frame 8.
TEST_F (KnobLook, RotarySliderPaintsTheFrameOfItsValue)
{
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (0.0, 0.25, 0.001);
    slider.setLookAndFeel (&look);
    slider.setBounds (0, 0, 58, 59);

    for (const auto& [value, frame] : {std::pair{0.0, 0}, {0.125, 8}, {0.25, 16}, {0.1, 6}})
    {
        slider.setValue (value, juce::dontSendNotification);
        juce::Image rendered (juce::Image::ARGB, 58, 59, true);
        {
            juce::Graphics into (rendered);
            slider.paintEntireComponent (into, false);
        }

        // Stretched cells blend neighbouring pixels, but the red channel is the frame's alone.
        EXPECT_EQ (rendered.getPixelAt (29, 29).getRed(), frame * 15) << value;
    }

    // Detaches the look so the slider no longer refers to it.
    slider.setLookAndFeel (nullptr);
}

// Renders a linear slider with a text box both ways and requires identical pixels, so the rotary
// override changes nothing else.
TEST_F (KnobLook, EverythingElseIsDrawnAsLookAndFeelV4Draws)
{
    juce::LookAndFeel_V4 plain;

    const auto render = [] (juce::LookAndFeel& lf)
    {
        juce::Slider linear (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
        linear.setLookAndFeel (&lf);
        linear.setBounds (0, 0, 200, 40);
        linear.setValue (3.0);

        juce::Image image (juce::Image::ARGB, 200, 40, true);
        juce::Graphics into (image);
        linear.paintEntireComponent (into, false);
        linear.setLookAndFeel (nullptr);
        return image;
    };

    const auto ours = render (look);
    const auto theirs = render (plain);

    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ (ours.getPixelAt (x, y), theirs.getPixelAt (x, y)) << x << ", " << y;
}
