/*
 * Checks how the editor paints the panel by running paint on a graphics context that records each
 * image drawn with its transform, plus fills and state changes. The tests set the processor's
 * bypass value, its correctionActive flag and its input and output levels, run timerCallback to
 * turn levels into needle angles, then check which images are drawn, in what order and where, at
 * several sizes. Images are matched by identity against ImageCache decodes of the same embedded
 * data, and EditorTestAccess reaches the editor's private images and angles.
 */
#include "EditorTestSupport.h"
#include "RecordingGraphicsContext.h"

#include <BinaryData.h>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace
{
using Drawn = RecordingGraphicsContext::DrawnImage;

// ImageCache returns the same cached image for the same memory, so a decode here shares pixel data
// with the editor's own only if the editor also loaded it through the cache.
juce::Image decoded (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

juce::Image background()
{
    return decoded (BinaryData::duskbrindlebg_jpg, BinaryData::duskbrindlebg_jpgSize);
}
juce::Image litFaces()
{
    return decoded (BinaryData::vuon_jpg, BinaryData::vuon_jpgSize);
}
juce::Image switchOn()
{
    return decoded (BinaryData::switchon_jpg, BinaryData::switchon_jpgSize);
}
juce::Image lampOn()
{
    return decoded (BinaryData::pilotlighton_jpg, BinaryData::pilotlighton_jpgSize);
}
juce::Image needle()
{
    return decoded (BinaryData::vuneedle_png, BinaryData::vuneedle_pngSize);
}

bool sameImage (const juce::Image& a, const juce::Image& b)
{
    // Compares which pixel data the two images share, not pixel values, so an equal-looking copy
    // does not count as the same image.
    return a.getPixelData() == b.getPixelData();
}

void expectArea (const Drawn& drawn, juce::Rectangle<float> expected, const char* what)
{
    const auto area = drawn.area();
    EXPECT_NEAR (area.getX(), expected.getX(), 1e-3) << what;
    EXPECT_NEAR (area.getY(), expected.getY(), 1e-3) << what;
    EXPECT_NEAR (area.getWidth(), expected.getWidth(), 1e-3) << what;
    EXPECT_NEAR (area.getHeight(), expected.getHeight(), 1e-3) << what;
}

// The foot of the needle lands on the pivot, the needle keeps its shape at `scale`, and it
// turns clockwise by `angle`.
void expectNeedle (const Drawn& drawn, juce::Point<float> pivot, float scale, float angle, const char* what)
{
    const auto& t = drawn.transform;
    // The needle image is 40 by 282: its foot is the bottom centre, 20, 282, and its tip the top
    // centre, 20, 0, so a clockwise turn by angle puts the tip sin(angle) right of and cos(angle)
    // above the pivot, 282 x scale away.
    const auto foot = juce::Point<float> (20.0f, 282.0f).transformedBy (t);
    EXPECT_NEAR (foot.x, pivot.x, 2e-3) << what;
    EXPECT_NEAR (foot.y, pivot.y, 2e-3) << what;

    const auto tip = juce::Point<float> (20.0f, 0.0f).transformedBy (t);
    EXPECT_NEAR (tip.x, pivot.x + 282.0f * scale * std::sin (angle), 2e-3) << what;
    EXPECT_NEAR (tip.y, pivot.y - 282.0f * scale * std::cos (angle), 2e-3) << what;

    // The foot-to-edge distance checks that the width scales by the same factor as the length, so
    // the needle is not stretched.
    const auto across = juce::Point<float> (40.0f, 282.0f).transformedBy (t);
    EXPECT_NEAR (foot.getDistanceFrom (across), 20.0f * scale, 2e-3) << what;
}

struct FrontPanel : ::testing::Test
{
    DuskBrindleAudioProcessor processor;

    // Storing into the raw atomic bypasses the host and any listeners, so it changes what paint
    // reads without prompting a repaint.
    void setBypassRaw (float value) { processor.apvts.getRawParameterValue ("bypass")->store (value); }

    RecordingGraphicsContext paintOf (DuskBrindleAudioProcessorEditor& editor)
    {
        // paint is called directly, so only the editor's own drawing is recorded; children such as
        // the knob are left out, unlike paintEntireComponent.
        RecordingGraphicsContext recorder;
        juce::Graphics g (recorder);
        editor.paint (g);
        return recorder;
    }
};
} // namespace

TEST_F (FrontPanel, LitPanelIsDrawnInOrderAtEverySize)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<float> faces, lamp, switchArea;
        juce::Point<float> inputPivot, outputPivot;
        float sx;
    };

    // At 887 the placements are half the design values with halves rounded, 95 to 48 and 1011 to
    // 506; at 1248 the width factor is 1248/1774 = 0.70349, so the input pivot 860, 488 becomes
    // 605.0056 by 488 x 464/660 = 343.0788, and the needles take the width factor as their scale.
    const Case cases[]{
        {1774,
         660,
         {622, 95, 1011, 324},
         {160, 224, 76, 76},
         {143, 384, 76, 76},
         {860, 488},
         {1376, 488},
         1.0f},
        {887, 330, {311, 48, 506, 162}, {80, 112, 38, 38}, {72, 192, 38, 38}, {430, 244}, {688, 244}, 0.5f},
        {1248,
         464,
         {438, 67, 711, 228},
         {113, 157, 53, 53},
         {101, 270, 53, 53},
         {605.0056f, 343.0788f},
         {968.0090f, 343.0788f},
         0.7034949f},
    };

    // With the overload flag set and bypass at its default of 0, the full lit panel is drawn with
    // both needles at the rest angle -0.62.
    processor.correctionActive = true;

    for (const auto& c : cases)
    {
        const auto editor = makeEditorOfSize (processor, c.width, c.height);
        const auto drawn = paintOf (*editor);
        SCOPED_TRACE (juce::String (c.width).toStdString());

        ASSERT_EQ (drawn.images.size(), 6u);
        EXPECT_TRUE (drawn.fills.empty());
        // JUCE's defaults stand: images are resampled at its usual quality, drawn fully opaque.
        EXPECT_EQ (drawn.resamplingQualityChanges, 0);
        EXPECT_EQ (drawn.opacityChanges, 0);
        EXPECT_TRUE (sameImage (drawn.images[0].image, background()));
        expectArea (drawn.images[0], {0.0f, 0.0f, (float) c.width, (float) c.height}, "background");
        EXPECT_TRUE (sameImage (drawn.images[1].image, litFaces()));
        expectArea (drawn.images[1], c.faces, "faces");
        EXPECT_TRUE (sameImage (drawn.images[2].image, needle()));
        expectNeedle (drawn.images[2], c.inputPivot, c.sx, -0.62f, "input needle");
        EXPECT_TRUE (sameImage (drawn.images[3].image, needle()));
        expectNeedle (drawn.images[3], c.outputPivot, c.sx, -0.62f, "output needle");
        EXPECT_TRUE (sameImage (drawn.images[4].image, lampOn()));
        expectArea (drawn.images[4], c.lamp, "lamp");
        EXPECT_TRUE (sameImage (drawn.images[5].image, switchOn()));
        expectArea (drawn.images[5], c.switchArea, "switch");
    }
}

TEST_F (FrontPanel, BypassAndOverloadChooseTheOverlays)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        float bypass;
        bool overload;
        bool lit, lamp;
    };

    // The panel counts as bypassed only at 1, not at 0.5 or NaN; the faces and switch overlays
    // follow the lit state, and the lamp needs both lit and overload, so bypass with overload
    // draws no lamp.
    const Case cases[]{
        {0.0f, false, true, false}, {0.0f, true, true, true}, {1.0f, false, false, false},
        {1.0f, true, false, false}, {0.5f, true, true, true}, {nan, true, true, true},
    };

    const auto editor = makeEditorOfSize (processor, 1774, 660);

    for (const auto& c : cases)
    {
        setBypassRaw (c.bypass);
        processor.correctionActive = c.overload;
        const auto drawn = paintOf (*editor);
        SCOPED_TRACE (std::to_string (c.bypass) + (c.overload ? " overload" : ""));

        // Draw order is fixed: background, lit faces, the two needles, the lamp, then the switch
        // overlay.
        std::vector<juce::Image> expected{background()};
        if (c.lit)
            expected.push_back (litFaces());
        expected.push_back (needle());
        expected.push_back (needle());
        if (c.lamp)
            expected.push_back (lampOn());
        if (c.lit)
            expected.push_back (switchOn());

        ASSERT_EQ (drawn.images.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_TRUE (sameImage (drawn.images[i].image, expected[i])) << i;
    }
}

TEST_F (FrontPanel, MissingImagesAreLeftOut)
{
    const auto editor = makeEditorOfSize (processor, 887, 330);
    processor.correctionActive = true;

    // With the background gone the editor fills with a dark colour instead; the fill only has to
    // cover the whole panel, and the other five images still draw.
    EditorTestAccess::backgroundImage (*editor) = {};
    auto drawn = paintOf (*editor);
    ASSERT_EQ (drawn.fills.size(), 1u);
    EXPECT_EQ (drawn.fills[0].colour, juce::Colour (0xff1a1a1a));
    EXPECT_TRUE (drawn.fills[0].area.contains ({0.0f, 0.0f, 887.0f, 330.0f}));
    EXPECT_EQ (drawn.images.size(), 5u) << "everything else as usual";

    // Emptying the needle image drops both needles, leaving faces, lamp and switch in their usual
    // order.
    EditorTestAccess::vuNeedleImage (*editor) = {};
    drawn = paintOf (*editor);
    ASSERT_EQ (drawn.images.size(), 3u);
    EXPECT_TRUE (sameImage (drawn.images[0].image, litFaces()));
    EXPECT_TRUE (sameImage (drawn.images[1].image, lampOn()));
    EXPECT_TRUE (sameImage (drawn.images[2].image, switchOn()));

    // With every overlay also emptied, nothing is drawn but the fallback fill.
    EditorTestAccess::vuOnImage (*editor) = {};
    EditorTestAccess::pilotLightOnImage (*editor) = {};
    EditorTestAccess::switchOnImage (*editor) = {};
    drawn = paintOf (*editor);
    EXPECT_TRUE (drawn.images.empty());
    EXPECT_EQ (drawn.fills.size(), 1u);
}

TEST_F (FrontPanel, NeedlesTurnByTheirOwnAngles)
{
    const auto editor = makeEditorOfSize (processor, 1248, 464);
    // 0.1 gives the input needle an angle of its own while 1.0 pins the output at 0.5, so swapping
    // the two levels would show.
    processor.inputLevel = 0.1f;
    processor.outputLevel = 1.0f;
    // Angles change only in the timer callback, so it must run before painting.
    editor->timerCallback();

    const auto drawn = paintOf (*editor);
    ASSERT_EQ (drawn.images.size(), 5u);
    const auto sx = 1248.0f / 1774.0f;
    // The pivot's y uses the height factor 464/660, while the needle's scale stays the width
    // factor 1248/1774.
    expectNeedle (drawn.images[2], {860.0f * sx, 488.0f * (464.0f / 660.0f)}, sx,
                  EditorTestAccess::needleAngleIn (*editor), "input");
    expectNeedle (drawn.images[3], {1376.0f * sx, 488.0f * (464.0f / 660.0f)}, sx, 0.5f, "output");
}

TEST_F (FrontPanel, UprightNeedleAtDesignSizeCoversItsColumnAbovePivot)
{
    const auto editor = makeEditorOfSize (processor, 1774, 660);
    processor.inputLevel = 0.1f;
    editor->timerCallback();
    const auto drawn = paintOf (*editor);

    // Turned back upright about its pivot, the needle image spans x 840 to 880 and y 206 to 488.
    const auto& inputNeedle = drawn.images[2];
    // Following the drawn transform with the opposite rotation about the pivot leaves only the
    // placement, which at design size is a plain offset to 840, 206.
    const auto rotatedBack = inputNeedle.transform.followedBy (
        juce::AffineTransform::rotation (-EditorTestAccess::needleAngleIn (*editor), 860.0f, 488.0f));
    const auto corner = juce::Point<float> (0.0f, 0.0f).transformedBy (rotatedBack);
    const auto farCorner = juce::Point<float> (40.0f, 282.0f).transformedBy (rotatedBack);
    EXPECT_NEAR (corner.x, 840.0f, 1e-3f);
    EXPECT_NEAR (corner.y, 206.0f, 1e-3f);
    EXPECT_NEAR (farCorner.x, 880.0f, 1e-3f);
    EXPECT_NEAR (farCorner.y, 488.0f, 1e-3f);
}

TEST_F (FrontPanel, RenderedPanelShowsTheImagesInPlace)
{
    const auto editor = makeEditorOfSize (processor, 1774, 660);
    processor.correctionActive = true;

    const auto render = [&editor]
    {
        // A cleared ARGB image at design size puts the background at 1:1, so each overlay's pixel
        // can be read from its source image at the probe minus the overlay's origin.
        juce::Image image (juce::Image::ARGB, 1774, 660, true);
        juce::Graphics g (image);
        editor->paint (g);
        return image;
    };

    // Points clear of the needles: inside the faces, the lamp and the switch.
    struct Probe
    {
        juce::Point<int> at;
        juce::Image overlay;
        juce::Point<int> overlayOrigin;
    };

    const Probe probes[]{
        {{700, 150}, litFaces(), {622, 95}},
        {{1500, 300}, litFaces(), {622, 95}},
        {{198, 262}, lampOn(), {160, 224}},
        {{181, 422}, switchOn(), {143, 384}},
    };

    const auto lit = render();
    for (const auto& p : probes)
        EXPECT_EQ (lit.getPixelAt (p.at.x, p.at.y),
                   p.overlay.getPixelAt (p.at.x - p.overlayOrigin.x, p.at.y - p.overlayOrigin.y))
            << p.at.toString();

    // With bypass at 1 the overlays are gone, so each probe must show the background underneath.
    setBypassRaw (1.0f);
    const auto dark = render();
    for (const auto& p : probes)
        EXPECT_EQ (dark.getPixelAt (p.at.x, p.at.y), background().getPixelAt (p.at.x, p.at.y))
            << p.at.toString();
}

TEST_F (FrontPanel, KnobShowsTheFrameOfBlend)
{
    const auto editor = makeEditorOfSize (processor, 1774, 660);
    // 17 frames of 111 pixels fill the 1887-wide strip; frame n is solid red of n x 15, so the
    // colour at the knob's centre tells which frame was drawn.
    juce::Image strip (juce::Image::ARGB, 1887, 111, true);
    for (int frame = 0; frame < 17; ++frame)
        strip.clear ({frame * 111, 0, 111, 111}, juce::Colour ((juce::uint8) (frame * 15), 0, 0));
    EditorTestAccess::knobStrip (*editor) = strip;

    auto* blend = processor.apvts.getParameter ("blend");

    // The frame is blend/0.25 of the last frame, 16: 0.125 gives 8, and 0.1 gives 6.4, drawn as
    // frame 6.
    for (const auto& [value, frame] : {std::pair{0.0f, 0}, {0.125f, 8}, {0.25f, 16}, {0.1f, 6}})
    {
        blend->setValueNotifyingHost (blend->convertTo0to1 (value));

        RecordingGraphicsContext recorder;
        juce::Graphics g (recorder);
        editor->paintEntireComponent (g, false);

        // The knob paints after the panel (five images here), over it, at its own place.
        ASSERT_EQ (recorder.images.size(), 6u);
        const auto& knob = recorder.images.back();
        expectArea (knob, {456, 353, 111, 111}, "knob");
        // The recorded image is the single frame cut from the strip, so its centre pixel carries
        // that frame's red.
        EXPECT_EQ (knob.image.getPixelAt (55, 55).getRed(), frame * 15) << value;
    }
}

// The needle law, read straight from the stored angles.
TEST_F (FrontPanel, NeedleAngleFollowsLevelInDecibels)
{
    struct Case
    {
        float level;
        float angle;
        bool exact;
    };

    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    // Levels at 0.01 (-40 dB) or below, zero, negative, NaN and minus infinity rest at -0.62
    // exactly; 1.0 (0 dB) and above, infinity included, pin at 0.5; between, 0.1 (-20 dB) gives
    // about -0.0146 and 0.5012 (about -6 dB) about 0.4092.
    const Case cases[]{
        {0.01f, -0.62f, true}, {0.001f, -0.62f, true},  {0.0f, -0.62f, true},      {-1.0f, -0.62f, true},
        {nan, -0.62f, true},   {-inf, -0.62f, true},    {1.0f, 0.5f, true},        {2.0f, 0.5f, true},
        {inf, 0.5f, true},     {0.1f, -0.0146f, false}, {0.5012f, 0.4092f, false},
    };

    for (const auto& c : cases)
    {
        // A fresh editor per case, so no angle carries over from the previous case.
        const auto editor = makeEditorOfSize (processor, 887, 330);
        processor.inputLevel = c.level;
        processor.outputLevel = c.level;
        editor->timerCallback();

        for (const auto angle :
             {EditorTestAccess::needleAngleIn (*editor), EditorTestAccess::needleAngleOut (*editor)})
        {
            if (c.exact)
                EXPECT_EQ (angle, c.angle) << c.level;
            else
                EXPECT_NEAR (angle, c.angle, 1e-4f) << c.level;
        }
    }
}

TEST_F (FrontPanel, TimerRepaintsOnlyWhenAnAngleChanges)
{
    const auto editor = makeEditorOfSize (processor, 887, 330);
    int repaints = 0;
    RepaintCounter::attachTo (*editor, repaints);

    editor->timerCallback();
    editor->timerCallback();
    // The levels start at silence, which matches the rest angle, so neither call repaints.
    EXPECT_EQ (repaints, 0) << "silence from the start";

    processor.outputLevel = 0.1f;
    editor->timerCallback();
    EXPECT_EQ (repaints, 1) << "only the output moved";
    EXPECT_EQ (EditorTestAccess::needleAngleIn (*editor), -0.62f);
    EXPECT_NEAR (EditorTestAccess::needleAngleOut (*editor), -0.0146f, 1e-4f);

    editor->timerCallback();
    EXPECT_EQ (repaints, 1) << "levels held";

    processor.inputLevel = -1.0f;
    editor->timerCallback();
    // -1 maps to the same -0.62 the input already holds, so nothing moves.
    EXPECT_EQ (repaints, 1) << "a negative level is still silence";

    processor.outputLevel = 1.0f;
    editor->timerCallback();
    processor.outputLevel = 2.0f;
    editor->timerCallback();
    // 1.0 moves the output to 0.5 and repaints; 2.0 also maps to 0.5, so the second call adds
    // none.
    EXPECT_EQ (repaints, 2) << "beyond full scale the needle stays pinned";

    processor.inputLevel = 0.05f;
    processor.outputLevel = 0.05f;
    editor->timerCallback();
    // One callback asks for one repaint, however many angles moved in it.
    EXPECT_EQ (repaints, 3) << "both moved, one repaint";

    // With the levels steady, nothing else the panel shows asks for a paint: a change of the overload
    // flag or of "bypass" made elsewhere waits for the next one.
    processor.correctionActive = true;
    editor->timerCallback();
    EXPECT_EQ (repaints, 3) << "overload flag";

    auto* bypass = processor.apvts.getParameter ("bypass");
    bypass->setValueNotifyingHost (1.0f);
    editor->timerCallback();
    bypass->setValueNotifyingHost (0.0f);
    editor->timerCallback();
    EXPECT_EQ (repaints, 3) << "bypass from the host";
}
