#pragma once

#include <X11/Xlib.h>
#include <optional>
#include <string>

namespace contract
{
/** Why the X display cannot show the editor whole at its largest size in true colour, or nothing when
    it can. A window reaching past the screen cannot be read back, and a palette display has no red,
    green and blue to compare. */
inline std::optional<std::string> displayUnfitForEditor()
{
    constexpr int neededWidth = 1774, neededHeight = 660, neededDepth = 24;
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return std::nullopt; // opening the editor reports this one

    const auto screen = DefaultScreen (display);
    const int width = DisplayWidth (display, screen), height = DisplayHeight (display, screen),
              depth = DefaultDepth (display, screen);
    XCloseDisplay (display);

    if (width >= neededWidth && height >= neededHeight && depth >= neededDepth)
        return std::nullopt;

    return "the display is " + std::to_string (width) + " x " + std::to_string (height) + " at " +
           std::to_string (depth) + " bits; the editor's pictures need " + std::to_string (neededWidth) +
           " x " + std::to_string (neededHeight) + " at " + std::to_string (neededDepth) +
           " bits (xvfb-run -a -s \"-screen 0 1920x1080x24\")";
}
} // namespace contract
