/*
 * Exercises the plugin editor as a component: how the processor creates it, how its start size
 * follows the primary screen, its resize limits, where the knob and the bypass switch sit at each
 * size, and what mouse presses do to the "bypass" and "blend" parameters. A scoped swap of JUCE's
 * display list lets each case fake a screen, and the fixture owns one processor whose parameters
 * the tests read back after each press. Editors of a given size come from makeEditorOfSize and
 * presses from pressOn, both from the shared test support.
 */
#include "EditorTestSupport.h"

#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

namespace
{
// The editor sizes itself from JUCE's list of displays. That list is JUCE's public data; these
// tests stand in other screens by swapping it for the test's own and putting the real one back.
class ScopedPrimaryDisplay
{
public:
    // With no width the list is left empty, which stages the no-screen case; otherwise one main
    // display is added whose user area is the given width by 1400 and whose total area is 300
    // wider.
    explicit ScopedPrimaryDisplay (std::optional<int> userAreaWidth)
        : saved (displays())
    {
        displays().clear();

        if (userAreaWidth.has_value())
        {
            juce::Displays::Display screen;
            screen.isMain = true;
            screen.totalArea = {0, 0, *userAreaWidth + 300, 1440};
            screen.userArea = {0, 25, *userAreaWidth, 1400};
            displays().add (screen);
        }
    }

    // Restores the saved list so later tests in the run see the real screens again.
    ~ScopedPrimaryDisplay() { displays() = saved; }

private:
    juce::Array<juce::Displays::Display> saved;

    static juce::Array<juce::Displays::Display>& displays()
    {
        // getDisplays hands back a const reference, so the cast is what lets the test write JUCE's
        // public displays array in place.
        return const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()).displays;
    }
};

// Returns the first Slider child of the editor; throws rather than returning a reference to
// nothing, so a missing knob shows up as an error in the test.
juce::Slider& knobOf (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            return *slider;

    throw std::runtime_error ("the editor has no knob");
}

// Returns the first ResizableCornerComponent child, or null so callers can assert on its presence.
juce::Component* resizeCornerOf (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr)
            return child;

    return nullptr;
}

struct EditorWindow : ::testing::Test
{
    DuskBrindleAudioProcessor processor;

    // Both accessors dereference the lookup, so they assume the processor's state declares
    // parameters with exactly these IDs.
    juce::RangedAudioParameter& bypass() { return *processor.apvts.getParameter ("bypass"); }
    juce::RangedAudioParameter& blend() { return *processor.apvts.getParameter ("blend"); }
};

// Counts what the host would hear of a parameter change.
struct HostTraffic : juce::AudioProcessorListener
{
    int valueChanges = 0;
    int gestures = 0;

    // Value changes and gestures are counted apart; begin and end each add one to gestures, so a
    // single drag would count two.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++valueChanges; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestures; }
};
} // namespace

TEST_F (EditorWindow, ProcessorCreatesThisEditor)
{
    EXPECT_TRUE (processor.hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    EXPECT_NE (dynamic_cast<DuskBrindleAudioProcessorEditor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getAudioProcessor(), &processor);

    // A second editor after the first is gone, as when the host reopens the window.
    editor.reset();
    editor.reset (processor.createEditor());
    EXPECT_NE (editor, nullptr);
}

TEST_F (EditorWindow, InitialSizeFollowsThePrimaryScreen)
{
    struct Case
    {
        std::optional<int> userAreaWidth;
        int width, height;
    };

    // The expected sizes agree with 65% of the user-area width, rounded, held between 887 and 1774
    // wide, with height from the 1774:660 ratio: 1920 gives 1248 x 464, 1366 gives 888 (887.9
    // rounded), 1365 and 800 stop at the 887 minimum, 2729 reaches the 1774 maximum, and with no
    // display the editor takes the 1920 size.
    const Case cases[]{
        {1920, 1248, 464}, {1440, 936, 348},  {2560, 1664, 619}, {1366, 888, 330},  {1365, 887, 330},
        {800, 887, 330},   {2728, 1773, 660}, {2729, 1774, 660}, {5120, 1774, 660}, {std::nullopt, 1248, 464},
    };

    for (const auto& c : cases)
    {
        // The display swap must exist before the editor is built, since the size is read at
        // construction; declared first, it is also destroyed last.
        const ScopedPrimaryDisplay screen (c.userAreaWidth);
        const DuskBrindleAudioProcessorEditor editor (processor);

        SCOPED_TRACE (c.userAreaWidth.has_value() ? juce::String (*c.userAreaWidth).toStdString() : "none");
        EXPECT_EQ (editor.getWidth(), c.width);
        EXPECT_EQ (editor.getHeight(), c.height);
    }
}

TEST_F (EditorWindow, ResizesWithinLimitsAtTheDesignAspectRatio)
{
    DuskBrindleAudioProcessorEditor editor (processor);

    EXPECT_TRUE (editor.isResizable());
    auto* limits = editor.getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 887);
    EXPECT_EQ (limits->getMinimumHeight(), 330);
    EXPECT_EQ (limits->getMaximumWidth(), 1774);
    EXPECT_EQ (limits->getMaximumHeight(), 660);
    // The ratio is compared exactly, so the constrainer must carry the design size's 1774/660
    // rather than a rounded value.
    EXPECT_EQ (limits->getFixedAspectRatio(), 1774.0 / 660.0);

    // An oversized request is clamped to the maximum keeping the ratio, and an undersized one
    // below to the minimum.
    editor.setBoundsConstrained ({0, 0, 4000, 4000});
    EXPECT_EQ (editor.getBounds().getWidth(), 1774);
    EXPECT_EQ (editor.getBounds().getHeight(), 660);

    editor.setBoundsConstrained ({0, 0, 100, 100});
    EXPECT_EQ (editor.getWidth(), 887);
    EXPECT_EQ (editor.getHeight(), 330);

    // The user resizes by a corner in the bottom right, at every size.
    for (const auto& [width, height] : {std::pair{887, 330}, {1248, 464}, {1774, 660}})
    {
        editor.setSize (width, height);
        const auto* corner = resizeCornerOf (editor);
        ASSERT_NE (corner, nullptr);
        EXPECT_TRUE (corner->isVisible()) << width;
        // The corner's bottom-right must meet the editor's own bottom-right exactly, so the corner
        // is laid out again on each resize, not only at construction.
        EXPECT_EQ (corner->getBounds().getBottomRight(), juce::Point<int> (width, height)) << width;
        EXPECT_TRUE (editor.getLocalBounds().contains (corner->getBounds())) << width;
    }

    // The panel paints every pixel, but the editor claims neither opacity nor the keyboard: JUCE keeps
    // painting what lies under it, and the host keeps its key commands.
    EXPECT_FALSE (editor.isOpaque());
    EXPECT_FALSE (editor.getWantsKeyboardFocus());

    // The meters follow the levels 30 times a second.
    EXPECT_TRUE (editor.isTimerRunning());
    EXPECT_EQ (editor.getTimerInterval(), 33);
}

TEST_F (EditorWindow, KnobIsPlacedByTheScalingRule)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> knob;
    };

    // The first three sizes keep the design ratio, so each rectangle is the design placement 456,
    // 353, 111, 111 scaled by width/1774; at 1000 x 500 the axes scale apart, by 1000/1774 and
    // 500/660, giving 257, 267, 63, 84, so the knob is stretched rather than kept square.
    const Case cases[]{
        {887, 330, {228, 176, 56, 56}},
        {1248, 464, {321, 248, 78, 78}},
        {1774, 660, {456, 353, 111, 111}},
        {1000, 500, {257, 267, 63, 84}},
    };

    for (const auto& c : cases)
    {
        const auto editor = makeEditorOfSize (processor, c.width, c.height);
        EXPECT_EQ (knobOf (*editor).getBounds(), c.knob) << c.width << " x " << c.height;
    }
}

TEST_F (EditorWindow, SwitchAreaIsPlacedByTheScalingRule)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> switchArea;
    };

    // Same rule for the switch, from its design square 143, 384, 76, 76: at 1000 x 500, 143 x
    // 0.5637 is 80.6 and rounds to 81, 384 x 0.7576 is 290.9 and rounds to 291, and the sides
    // become 43 by 58.
    const Case cases[]{
        {887, 330, {72, 192, 38, 38}},
        {1248, 464, {101, 270, 53, 53}},
        {1774, 660, {143, 384, 76, 76}},
        {1000, 500, {81, 291, 43, 58}},
    };

    for (const auto& c : cases)
    {
        const auto editor = makeEditorOfSize (processor, c.width, c.height);
        const auto r = c.switchArea;

        // Corners inside toggle; one pixel past any edge does not.
        const std::pair<juce::Point<int>, bool> presses[]{
            {r.getTopLeft(), true},
            {{r.getRight() - 1, r.getBottom() - 1}, true},
            {{r.getRight(), r.getY()}, false},
            {{r.getX(), r.getBottom()}, false},
            {{r.getX() - 1, r.getY()}, false},
            {{r.getX(), r.getY() - 1}, false},
        };

        for (const auto& [position, toggles] : presses)
        {
            // Each row compares with the value just before its own press, so a toggle in one row
            // does not upset the next.
            const auto before = bypass().getValue();
            editor->mouseDown (pressOn (*editor, position));
            EXPECT_EQ (bypass().getValue() != before, toggles)
                << c.width << " x " << c.height << " at " << position.toString();
        }
    }
}

TEST_F (EditorWindow, EachSwitchPressSendsOneChangeWithoutGestureAndRepaints)
{
    // At 887 x 330 the switch area is 72, 192, 38, 38, so the first press lands on its top-left
    // corner and the second, at 90, 210, well inside it.
    const auto editor = makeEditorOfSize (processor, 887, 330);
    int repaints = 0;
    RepaintCounter::attachTo (*editor, repaints);
    HostTraffic host;
    // The processor is given the address of a local, so it is removed again before the test ends.
    processor.addListener (&host);

    editor->mouseDown (pressOn (*editor, {72, 192}));
    EXPECT_EQ (bypass().getValue(), 1.0f);
    EXPECT_EQ (host.valueChanges, 1);
    EXPECT_EQ (repaints, 1);

    editor->mouseDown (pressOn (*editor, {90, 210}));
    EXPECT_EQ (bypass().getValue(), 0.0f);
    EXPECT_EQ (host.valueChanges, 2);
    EXPECT_EQ (repaints, 2);

    // Zero gestures means the switch sets the value in one step, without the begin and end pair a
    // drag would send.
    EXPECT_EQ (host.gestures, 0);
    processor.removeListener (&host);
}

TEST_F (EditorWindow, EveryKindOfPressOnTheSwitchToggles)
{
    using Mods = juce::ModifierKeys;
    const auto editor = makeEditorOfSize (processor, 1774, 660);

    // 150, 400 lies inside the design switch square; starting from 0, the right press takes bypass
    // to 1 and the alt press back to 0, then the two presses of a double-click toggle twice, so it
    // ends at 0.
    editor->mouseDown (pressOn (*editor, {150, 400}, Mods (Mods::rightButtonModifier)));
    EXPECT_EQ (bypass().getValue(), 1.0f) << "right button";

    editor->mouseDown (pressOn (*editor, {150, 400}, Mods (Mods::leftButtonModifier | Mods::altModifier)));
    EXPECT_EQ (bypass().getValue(), 0.0f) << "alt";

    // A double-click arrives as two presses, the second counting two clicks.
    editor->mouseDown (pressOn (*editor, {150, 400}));
    editor->mouseDown (pressOn (*editor, {150, 400}, Mods (Mods::leftButtonModifier), 2));
    EXPECT_EQ (bypass().getValue(), 0.0f) << "double-click";
}

TEST_F (EditorWindow, PressElsewhereChangesAndRepaintsNothing)
{
    const auto editor = makeEditorOfSize (processor, 1774, 660);
    int repaints = 0;
    RepaintCounter::attachTo (*editor, repaints);
    HostTraffic host;
    processor.addListener (&host);

    // The last point, 180, 470, is in the switch's column but 10 pixels below its bottom edge at
    // 460.
    for (const juce::Point<int> elsewhere : {juce::Point<int>{10, 10}, {1000, 300}, {180, 470}})
        editor->mouseDown (pressOn (*editor, elsewhere));

    EXPECT_EQ (bypass().getValue(), 0.0f);
    EXPECT_EQ (host.valueChanges, 0);
    EXPECT_EQ (repaints, 0);
    processor.removeListener (&host);
}

TEST_F (EditorWindow, KnobIsBoundToBlend)
{
    const auto editor = makeEditorOfSize (processor, 1774, 660);
    auto& knob = knobOf (*editor);

    // Presses on the knob reach the knob, not the editor.
    editor->setVisible (true);
    // 511, 408 is the centre of the knob's design bounds 456, 353, 111, 111; the editor is made
    // visible first because getComponentAt finds nothing in a hidden component.
    EXPECT_EQ (editor->getComponentAt (511, 408), &knob);

    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (knob.getMinimum(), 0.0);
    // The knob works in the parameter's own units, 0 to 0.25, and its text shows that range as a
    // percentage, so 0.25 reads 100%; it starts at the maximum.
    EXPECT_EQ (knob.getMaximum(), 0.25);
    EXPECT_NEAR (knob.getInterval(), 0.001, 1e-9);
    EXPECT_EQ (knob.getValue(), 0.25);
    EXPECT_EQ (knob.getTextFromValue (0.25), "100%");

    // Setting the parameter moves the knob, and moving the knob with a synchronous notification
    // writes the parameter, so the binding works both ways.
    blend().setValueNotifyingHost (blend().convertTo0to1 (0.1f));
    EXPECT_NEAR (knob.getValue(), 0.1, 1e-6);

    knob.setValue (0.05, juce::sendNotificationSync);
    EXPECT_NEAR (processor.apvts.getRawParameterValue ("blend")->load(), 0.05f, 1e-6f);
}

TEST_F (EditorWindow, DoubleClickOrAltClickReturnsKnobToFull)
{
    using Mods = juce::ModifierKeys;

    struct Case
    {
        const char* name;
        Mods mods;
        bool doubleClick;
        bool returnsToFull;
    };

    const Case cases[]{
        {"double-click", Mods (Mods::leftButtonModifier), true, true},
        {"alt-click", Mods (Mods::leftButtonModifier | Mods::altModifier), false, true},
        {"plain click", Mods (Mods::leftButtonModifier), false, false},
        {"alt-shift-click", Mods (Mods::leftButtonModifier | Mods::altModifier | Mods::shiftModifier), false,
         false},
    };

    for (const auto& c : cases)
    {
        const auto editor = makeEditorOfSize (processor, 1774, 660);
        auto& knob = knobOf (*editor);
        // Normalised 0 is blend 0, so each case starts away from the 0.25 a reset would restore.
        blend().setValueNotifyingHost (0.0f);

        // 55, 55 is the middle of the 111-pixel knob at design size; a double-click case passes a
        // click count of 2 and also calls mouseDoubleClick between press and release.
        const auto press = pressOn (knob, {55, 55}, c.mods, c.doubleClick ? 2 : 1);
        knob.mouseDown (press);
        if (c.doubleClick)
            knob.mouseDoubleClick (press);
        knob.mouseUp (press);

        const auto expected = c.returnsToFull ? 0.25f : 0.0f;
        // Adding shift to alt stops the reset, so the alt reset asks for alt without shift.
        EXPECT_EQ (processor.apvts.getRawParameterValue ("blend")->load(), expected) << c.name;
    }
}

TEST_F (EditorWindow, HoldingTheKnobShowsItsValueInsideTheEditor)
{
    const auto editor = makeEditorOfSize (processor, 1774, 660);
    auto& knob = knobOf (*editor);
    const auto childrenAtRest = editor->getNumChildComponents();

    knob.mouseDown (pressOn (knob, {55, 55}));

    // The value popup is added as a new last child of the editor itself, which is what this count
    // and index check.
    ASSERT_EQ (editor->getNumChildComponents(), childrenAtRest + 1);
    auto* popup = editor->getChildComponent (childrenAtRest);
    EXPECT_TRUE (popup->isVisible());
    EXPECT_EQ (dynamic_cast<juce::Slider*> (popup), nullptr);

    knob.mouseUp (pressOn (knob, {55, 55}));
}
