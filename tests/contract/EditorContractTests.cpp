#include "BundleTest.h"
#include "EditorDisplay.h"

#include "host/EditorWindow.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace Steinberg;
using namespace contract;
using brindle::EditorWindow;

namespace
{
constexpr int minimumWidth = 887, minimumHeight = 330, maximumWidth = 1774, maximumHeight = 660;

// The panel keeps the shape of its 1774 x 660 design at every size, to within a pixel of rounding.
void expectPanelShape (const EditorWindow::Size& size)
{
    EXPECT_GE (size.width, minimumWidth);
    EXPECT_LE (size.width, maximumWidth);
    EXPECT_GE (size.height, minimumHeight);
    EXPECT_LE (size.height, maximumHeight);
    EXPECT_NEAR (size.width * 660.0 / 1774.0, size.height, 1.0);
}
/** A left click at a point of the plug-in's window, as the X server would deliver a user's. */
void clickInside (unsigned long hostWindow, int x, int y)
{
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);

    Window root = 0, parent = 0, *children = nullptr;
    unsigned numChildren = 0;
    XQueryTree (display, hostWindow, &root, &parent, &children, &numChildren);
    ASSERT_GT (numChildren, 0u);
    const auto pluginWindow = children[0];
    XFree (children);

    for (const auto type : {ButtonPress, ButtonRelease})
    {
        XEvent event{};
        event.xbutton.type = type;
        event.xbutton.display = display;
        event.xbutton.window = pluginWindow;
        event.xbutton.root = root;
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.button = Button1;
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        event.xbutton.same_screen = True;
        XSendEvent (display, pluginWindow, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
                    &event);
        XSync (display, False);
    }

    XCloseDisplay (display);
}
} // namespace

class Editor : public BundleTest
{
protected:
    void SetUp() override
    {
        if (const auto unfit = displayUnfitForEditor())
            GTEST_SKIP() << *unfit;

        BundleTest::SetUp();
    }

    std::unique_ptr<EditorWindow> openEditor()
    {
        std::string error;
        auto editor = EditorWindow::open (*instance, error);
        EXPECT_NE (editor, nullptr) << error;
        return editor;
    }
};

TEST_F (Editor, OpensInAnX11WindowAtItsOwnSizeAndUsesTheHostRunLoop)
{
    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);
    editor->pump (std::chrono::milliseconds (200));

    const auto size = editor->getViewSize();
    expectPanelShape (size);
    EXPECT_TRUE (editor->getWindowSize() == size);
    EXPECT_TRUE (editor->getEmbeddedWindowSize() == size);
    EXPECT_EQ (editor->getView().canResize(), kResultTrue);

    // The view tells the frame its size as it attaches, as hosts expect before they show the window.
    ASSERT_FALSE (editor->getResizeRequests().empty());
    EXPECT_EQ (editor->getResizeRequests().back().getWidth(), size.width);
    EXPECT_EQ (editor->getResizeRequests().back().getHeight(), size.height);

    // JUCE's client hands its X connection and message queue to the host's loop.
    EXPECT_GT (editor->getRunLoop().getNumEventHandlers(), 0u);
}

// The three sizes that matter are exact; for the others JUCE's fitting of a proposed size may land a
// pixel either way of the ideal, depending on the size before.
TEST_F (Editor, ResizesWithinItsLimitsAndKeepsItsAspectRatio)
{
    struct Case
    {
        EditorWindow::Size requested, applied;
        bool exactWithScreenshot;
    };

    const Case cases[] = {
        {{887, 330}, {887, 330}, true},     {{1248, 464}, {1248, 464}, true},
        {{1774, 660}, {1774, 660}, true},   {{500, 500}, {887, 330}, false},
        {{3000, 2000}, {1774, 660}, false}, {{2000, 500}, {1344, 500}, false},
        {{1000, 1000}, {1000, 372}, false},
    };

    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);

    for (auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.requested.width) + "x" + std::to_string (c.requested.height));
        const auto applied = editor->resize (c.requested.width, c.requested.height);
        ASSERT_TRUE (applied.has_value());
        editor->pump (std::chrono::milliseconds (150));

        const auto size = editor->getViewSize();
        const auto tolerance = c.exactWithScreenshot ? 0 : 1;
        EXPECT_NEAR (applied->width, c.applied.width, tolerance);
        EXPECT_NEAR (applied->height, c.applied.height, tolerance);
        EXPECT_TRUE (size == *applied) << "the view settled at another size than it agreed to";
        expectPanelShape (size);
        EXPECT_TRUE (editor->getWindowSize() == size);
        EXPECT_TRUE (editor->getEmbeddedWindowSize() == size);

        if (c.exactWithScreenshot)
        {
            EXPECT_TRUE (editor->waitForStillPicture (std::chrono::seconds (5)))
                << "the editor never painted";
            const auto path = std::string (SCREENSHOT_FOLDER) + "/editor-" + std::to_string (size.width) +
                              "x" + std::to_string (size.height) + ".png";
            std::string error;
            EXPECT_TRUE (editor->savePng (path, error)) << error;

            EditorWindow::Size captured;
            const auto pixels = editor->capture (captured);
            EXPECT_TRUE (captured == size);
            EXPECT_EQ (pixels.size(), static_cast<size_t> (captured.width * captured.height * 3));
        }
    }
}

TEST_F (Editor, ClosesAndReopensOnOneInstance)
{
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE (round);
        auto editor = openEditor();
        ASSERT_NE (editor, nullptr);
        IPtr<brindle::RunLoop> runLoop (&editor->getRunLoop());

        // One editor at a time: JUCE's client offers no second view while one is open.
        EXPECT_EQ (instance->createView ("editor"), nullptr);

        editor->resize (1248, 464);
        editor->pump (std::chrono::milliseconds (100));
        expectPanelShape (editor->getViewSize());
        EXPECT_TRUE (editor->getEmbeddedWindowSize() == editor->getViewSize());

        editor = nullptr;
        EXPECT_EQ (runLoop->getNumEventHandlers(), 0u) << "the closed view left handlers in the host's loop";
    }
}

// The power switch at the design size, where design and window pixels are the same: a press there is
// an edit the host hears of at once, without a gesture, and the processor takes it.
TEST_F (Editor, APressOnThePowerSwitchReachesTheHostAsAnEdit)
{
    const auto bypassId = parameterIdFor ("bypass");
    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (editor->resize (1774, 660).has_value());
    ASSERT_TRUE (editor->waitForStillPicture (std::chrono::seconds (5)));
    instance->getComponentHandler().clearCalls();

    clickInside (editor->getWindowId(), 143 + 38, 384 + 38);
    editor->pump (std::chrono::milliseconds (200));

    const auto calls = instance->getComponentHandler().getCalls();
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].kind, brindle::ComponentHandler::Call::Kind::performEdit);
    EXPECT_EQ (calls[0].id, bypassId);
    EXPECT_EQ (calls[0].value, 1.0);
    EXPECT_EQ (instance->getParamNormalized (bypassId), 1.0);
    EXPECT_EQ (readSavedValue (instance->getState(), "bypass"), 1.0);
}

// An editor on the UI thread and audio on an audio thread, as in a DAW: the audio comes out exactly
// as from an instance without an editor.
TEST_F (Editor, AudioRunsUnchangedWhileTheEditorIsOpen)
{
    auto reference = createInstance();
    startProcessing (*reference);
    startProcessing (*instance);
    const auto signal = makeHarshSignal (24000);
    const auto expected = render (*reference, signal);

    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);

    std::atomic<bool> finished{false};
    Signal output;
    std::thread audio (
        [&]
        {
            output = render (*instance, signal);
            finished = true;
        });

    while (!finished)
        editor->pump (std::chrono::milliseconds (10));

    audio.join();
    editor->pump (std::chrono::milliseconds (100));

    EXPECT_TRUE (output == expected);
}
