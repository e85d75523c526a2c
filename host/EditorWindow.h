#pragma once

#include "host/PlugFrame.h"
#include "host/PluginInstance.h"
#include "host/RunLoop.h"

#include <pluginterfaces/gui/iplugview.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brindle
{
/** The plug-in's "editor" view, embedded in an X11 window of the host's own as Linux DAWs do it:
    the host creates a top-level window of the view's size, gives the view a frame (which also
    serves the host's run loop) and attaches it with the window's ID. The calling thread is the
    host's UI thread from then on: call pump() on it regularly, or nothing in the view moves.

    The view can be resized by the host (checkSizeConstraint, then onSize) or ask for a size itself
    (the frame's resizeView); either way the window follows. Closing removes the view, releases it
    and destroys the window; the instance may open another.
*/
class EditorWindow
{
public:
    struct Size
    {
        int width = 0, height = 0;
        bool operator== (const Size& other) const { return width == other.width && height == other.height; }
    };

    /** Opens the instance's editor; on failure returns null and sets error. Needs an X display. */
    static std::unique_ptr<EditorWindow> open (PluginInstance& instance, std::string& error);

    ~EditorWindow();

    /** X errors noted (and passed over) in this process since the first editor opened. */
    static int getNumXErrors();

    EditorWindow (const EditorWindow&) = delete;
    EditorWindow& operator= (const EditorWindow&) = delete;

    /** Runs the host's event loop for about this long: the view paints, its timers tick. */
    void pump (std::chrono::milliseconds duration);

    Steinberg::IPlugView& getView() const noexcept { return *view; }
    RunLoop& getRunLoop() const noexcept { return *runLoop; }
    const std::vector<Steinberg::ViewRect>& getResizeRequests() const { return frame->getResizeRequests(); }

    /** What the view reports as its size. */
    Size getViewSize() const;

    /** The size of the host's window, and of the window the plug-in placed inside it. */
    Size getWindowSize() const;
    Size getEmbeddedWindowSize() const;

    /** The X11 ID of the host's window, the parent the view was attached to. */
    unsigned long getWindowId() const;

    /** Resizes as a host does when the user drags the window's corner: the view may adjust the
        proposed size (limits, aspect ratio), then the window takes the adjusted size and the view is
        told. Returns the size applied, or nothing when the view refused. */
    std::optional<Size> resize (int width, int height);

    /** Pumps until the window shows a picture that has stopped changing (the view paints
        asynchronously after it opens or resizes), or until the timeout; says which. */
    bool waitForStillPicture (std::chrono::milliseconds timeout);

    /** The window's pixels as 8-bit RGB rows, and as a PNG file. */
    std::vector<uint8_t> capture (Size& size) const;
    bool savePng (const std::string& path, std::string& error) const;

private:
    EditorWindow() = default;
    bool resizeWindow (Steinberg::IPlugView* requestingView, Steinberg::ViewRect& rect);
    void drainHostEvents();

    struct XResources;
    std::unique_ptr<XResources> x;
    Steinberg::IPtr<Steinberg::IPlugView> view;
    Steinberg::IPtr<RunLoop> runLoop;
    Steinberg::IPtr<PlugFrame> frame;
    bool attached = false;
};
} // namespace brindle
