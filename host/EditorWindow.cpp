/*
 * Embeds a plug-in's editor view in a top-level X11 window of the host's own and reads the window
 * back as pixels. open works in a fixed order: create the view, check the platform type, open the
 * display, map the window and wait for it, make the run loop and frame, then attach. Any failure
 * returns null with the error set, and the destructor undoes whatever was reached. Sizes change
 * through resize when the host proposes one, or resizeWindow when the view asks through its frame.
 * pump keeps X events drained and the run loop turning, and capture feeds waitForStillPicture and
 * savePng.
 */
#include "host/EditorWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace brindle
{
using namespace Steinberg;

// Declared out of line to keep Xlib types out of the header. The window is destroyed before the
// display is closed, since it cannot be destroyed without a display.
struct EditorWindow::XResources
{
    ~XResources()
    {
        if (display == nullptr)
            return;

        if (window != 0)
            XDestroyWindow (display, window);

        XCloseDisplay (display);
    }

    Display* display = nullptr;
    Window window = 0;
};

namespace
{
    // Scales one colour channel of a pixel to 0..255 using its mask. With the 16-bit red mask
    // 0xF800, the shift becomes 11 and the maximum 31, so a raw value of 16 gives 16*255/31 = 131.
    // A zero mask gives 0.
    int channelFromPixel (unsigned long pixel, unsigned long mask)
    {
        if (mask == 0)
            return 0;

        int shift = 0;

        while (((mask >> shift) & 1u) == 0)
            ++shift;

        const auto maximum = mask >> shift;
        return static_cast<int> (((pixel & mask) >> shift) * 255u / maximum);
    }

    // Counted with an atomic because Xlib may call the handler on whatever thread hit the error.
    std::atomic<int> numXErrors{0};

    // A plug-in inside a host relies on the host's X error handler (JUCE installs its own only in
    // stand-alone programs), and Xlib's default one ends the process. Hosts note errors and go on.
    int noteXError (Display*, XErrorEvent*)
    {
        ++numXErrors;
        return 0;
    }

    // Blocks until the server confirms that this window is mapped. This only returns because
    // StructureNotifyMask is selected before XMapWindow; without it the wait would never end.
    void waitForMapping (Display* display, Window window)
    {
        for (XEvent event;
             !(XNextEvent (display, &event) == 0 && event.type == MapNotify && event.xmap.window == window);)
        {
        }
    }
} // namespace

std::unique_ptr<EditorWindow> EditorWindow::open (PluginInstance& instance, std::string& error)
{
    std::unique_ptr<EditorWindow> editor (new EditorWindow());
    editor->view = instance.createView (Vst::ViewType::kEditor);

    if (editor->view == nullptr)
    {
        error = "The plug-in offers no \"editor\" view";
        return nullptr;
    }

    // Checked before any X resource is made, so a view that cannot embed costs no display
    // connection.
    if (editor->view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
    {
        error = "The editor view cannot be embedded in an X11 window";
        return nullptr;
    }

    // Xlib wants XInitThreads before any other call; libX11 1.8 and later make it on their own, which
    // also covers a plug-in that opened its own display before the host's first editor.
    XInitThreads();
    // The handler is process-wide, covering displays the plug-in opens too. Nothing here restores
    // it, so the count keeps growing across editors.
    XSetErrorHandler (noteXError);
    editor->x = std::make_unique<XResources>();
    editor->x->display = XOpenDisplay (nullptr);

    if (editor->x->display == nullptr)
    {
        error = "No X display to open the editor on (is DISPLAY set?)";
        return nullptr;
    }

    ViewRect rect{};
    editor->view->getSize (&rect);
    // The window takes the view's reported size, raised to at least 1x1 because X windows cannot
    // have a zero dimension.
    const auto width = static_cast<unsigned> (std::max (1, rect.getWidth()));
    const auto height = static_cast<unsigned> (std::max (1, rect.getHeight()));

    auto* display = editor->x->display;
    const auto screen = DefaultScreen (display);
    editor->x->window = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, width, height, 0,
                                             BlackPixel (display, screen), BlackPixel (display, screen));
    XStoreName (display, editor->x->window, "brindle-host");
    // Selected before mapping so that the MapNotify awaited next cannot be missed.
    XSelectInput (display, editor->x->window, StructureNotifyMask);
    XMapWindow (display, editor->x->window);
    waitForMapping (display, editor->x->window);

    editor->runLoop = owned (new RunLoop());
    auto* self = editor.get();
    // The lambda keeps a raw pointer to this EditorWindow. The object does not move when the
    // unique_ptr is returned, so the pointer stays valid while the window lives.
    editor->frame =
        owned (new PlugFrame (editor->runLoop, [self] (IPlugView* requestingView, ViewRect& newSize)
                              { return self->resizeWindow (requestingView, newSize); }));

    // The frame first: JUCE's client looks for the run loop through it while it attaches.
    editor->view->setFrame (editor->frame);
    // The view receives the X window ID packed into a pointer-sized value.
    auto* parent = reinterpret_cast<void*> (static_cast<uintptr_t> (editor->x->window));

    if (editor->view->attached (parent, kPlatformTypeX11EmbedWindowID) != kResultTrue)
    {
        // The frame is withdrawn again, so a view that refused to attach holds no reference back
        // to this host window.
        editor->view->setFrame (nullptr);
        error = "The editor view refused to attach to the window";
        return nullptr;
    }

    editor->attached = true;
    // A short first pump lets the view handle its first events and paint before the caller uses
    // it.
    editor->pump (std::chrono::milliseconds (50));
    return editor;
}

int EditorWindow::getNumXErrors()
{
    return numXErrors.load();
}

EditorWindow::~EditorWindow()
{
    if (view != nullptr)
    {
        // removed is called only after a successful attach. The frame is cleared in every case
        // before the view reference is dropped, and the X window goes last with the x member.
        if (attached)
            view->removed();

        view->setFrame (nullptr);
        view = nullptr;
    }
}

// The do-while drains and dispatches at least once, even for a zero duration. The drain after the
// loop handles whatever the last dispatch caused.
void EditorWindow::pump (std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;

    do
    {
        drainHostEvents();
        runLoop->dispatch (std::chrono::milliseconds (5));
    } while (std::chrono::steady_clock::now() < end);

    drainHostEvents();
}

void EditorWindow::drainHostEvents()
{
    // XSync waits until the server has handled all requests so far. Every queued event is then
    // read and dropped, because the host acts on none of them after the mapping.
    XSync (x->display, False);

    for (XEvent event; XPending (x->display) > 0;)
        XNextEvent (x->display, &event);
}

EditorWindow::Size EditorWindow::getViewSize() const
{
    ViewRect rect{};

    // A view that cannot report its size yields 0x0.
    if (view->getSize (&rect) != kResultTrue)
        return {};

    return {rect.getWidth(), rect.getHeight()};
}

EditorWindow::Size EditorWindow::getWindowSize() const
{
    XWindowAttributes attributes{};
    XGetWindowAttributes (x->display, x->window, &attributes);
    return {attributes.width, attributes.height};
}

unsigned long EditorWindow::getWindowId() const
{
    return x->window;
}

EditorWindow::Size EditorWindow::getEmbeddedWindowSize() const
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned numChildren = 0;
    Size size;

    // The first child of the host window is taken as the one the plug-in placed there. With no
    // child the size stays 0x0. The child list is freed on every path where Xlib returned one.
    if (XQueryTree (x->display, x->window, &root, &parent, &children, &numChildren) != 0 && numChildren > 0)
    {
        XWindowAttributes attributes{};
        XGetWindowAttributes (x->display, children[0], &attributes);
        size = {attributes.width, attributes.height};
    }

    if (children != nullptr)
        XFree (children);

    return size;
}

std::optional<EditorWindow::Size> EditorWindow::resize (int width, int height)
{
    ViewRect rect (0, 0, width, height);

    // A resizable view may adjust the proposed rectangle in place, for limits or aspect ratio. If
    // it refuses, nothing is resized.
    if (view->canResize() == kResultTrue && view->checkSizeConstraint (&rect) != kResultTrue)
        return std::nullopt;

    // A fixed-size view has the proposal replaced by its own size. For an 800x600 view, resize
    // (1000, 700) leaves the window at 800x600.
    if (view->canResize() != kResultTrue)
        view->getSize (&rect);

    XResizeWindow (x->display, x->window, static_cast<unsigned> (rect.getWidth()),
                   static_cast<unsigned> (rect.getHeight()));
    XSync (x->display, False);

    // The window is resized and synced first, so the view sees its new parent size when told.
    if (view->onSize (&rect) != kResultTrue)
        return std::nullopt;

    return Size{rect.getWidth(), rect.getHeight()};
}

bool EditorWindow::resizeWindow (IPlugView* requestingView, ViewRect& rect)
{
    // Requests from another view, or arriving once the X resources are gone, are declined so the
    // view keeps its size.
    if (requestingView != view.get() || x == nullptr)
        return false;

    XResizeWindow (x->display, x->window, static_cast<unsigned> (std::max (1, rect.getWidth())),
                   static_cast<unsigned> (std::max (1, rect.getHeight())));
    XSync (x->display, False);

    // The SDK asks the host to confirm a size it accepted by passing it back to the view.
    view->onSize (&rect);
    return true;
}

// The first capture is taken before any pumping, so at least one full 100 ms pump separates the
// two pictures compared.
bool EditorWindow::waitForStillPicture (std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    Size size;
    auto previous = capture (size);

    while (std::chrono::steady_clock::now() < end)
    {
        pump (std::chrono::milliseconds (100));
        auto current = capture (size);

        // A window of one colour is one the view hasn't painted yet.
        const bool painted =
            current.size() > 3 && std::any_of (current.begin() + 3, current.end(),
                                               [&] (uint8_t byte) { return byte != current[0]; });

        // Needs both a painted window and two identical captures in a row. A change of size also
        // counts as a change, because the byte vectors then differ in length.
        if (painted && current == previous)
            return true;

        previous = std::move (current);
    }

    return false;
}

std::vector<uint8_t> EditorWindow::capture (Size& size) const
{
    size = getWindowSize();
    std::vector<uint8_t> rgb;
    // The image is read at the window's current size. Each pixel then goes through the image's own
    // masks, so the RGB bytes do not depend on the screen's depth.
    auto* image = XGetImage (x->display, x->window, 0, 0, static_cast<unsigned> (size.width),
                             static_cast<unsigned> (size.height), AllPlanes, ZPixmap);

    if (image == nullptr)
    {
        // A failed read yields an empty vector and a 0x0 size, which savePng and
        // waitForStillPicture treat as no picture.
        size = {};
        return rgb;
    }

    rgb.reserve (static_cast<size_t> (size.width * size.height * 3));

    for (int row = 0; row < size.height; ++row)
    {
        for (int column = 0; column < size.width; ++column)
        {
            const auto pixel = XGetPixel (image, column, row);
            rgb.push_back (static_cast<uint8_t> (channelFromPixel (pixel, image->red_mask)));
            rgb.push_back (static_cast<uint8_t> (channelFromPixel (pixel, image->green_mask)));
            rgb.push_back (static_cast<uint8_t> (channelFromPixel (pixel, image->blue_mask)));
        }
    }

    XDestroyImage (image);
    return rgb;
}

bool EditorWindow::savePng (const std::string& path, std::string& error) const
{
    Size size;
    // Takes a fresh capture, so the file shows the window at the moment of saving.
    auto rgb = capture (size);

    if (rgb.empty())
    {
        error = "Could not read the window's pixels";
        return false;
    }

    auto* file = std::fopen (path.c_str(), "wb");

    if (file == nullptr)
    {
        error = "Cannot write " + path;
        return false;
    }

    auto* png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    auto* info = png_create_info_struct (png);

    // libpng reports errors by jumping back here.
    if (setjmp (png_jmpbuf (png)) != 0)
    {
        png_destroy_write_struct (&png, &info);
        std::fclose (file);
        error = "libpng failed to write " + path;
        return false;
    }

    png_init_io (png, file);
    png_set_IHDR (png, info, static_cast<png_uint_32> (size.width), static_cast<png_uint_32> (size.height), 8,
                  PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                  PNG_FILTER_TYPE_DEFAULT);
    png_write_info (png, info);

    // Each row is width*3 bytes, matching the 8-bit RGB rows that capture produces with no
    // padding.
    for (int row = 0; row < size.height; ++row)
        png_write_row (png, rgb.data() + static_cast<size_t> (row * size.width * 3));

    png_write_end (png, nullptr);
    png_destroy_write_struct (&png, &info);
    std::fclose (file);
    return true;
}
} // namespace brindle
