#pragma once

#include "host/ComObject.h"
#include "host/RunLoop.h"

#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/gui/iplugview.h>

#include <functional>
#include <vector>

namespace brindle
{
/** The host window's side of an editor view: the view asks it to resize the window, and on Linux
    asks it for the host's run loop, which it hands out as if it were the frame itself. */
class PlugFrame : public ComObject<Steinberg::IPlugFrame>
{
public:
    using ResizeHandler = std::function<bool (Steinberg::IPlugView*, Steinberg::ViewRect&)>;

    PlugFrame (Steinberg::IPtr<RunLoop> runLoop, ResizeHandler onResizeRequest);

    /** Every size the view asked for, in order. */
    const std::vector<Steinberg::ViewRect>& getResizeRequests() const noexcept { return resizeRequests; }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** object) override;
    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view,
                                              Steinberg::ViewRect* newSize) override;

private:
    Steinberg::IPtr<RunLoop> runLoop;
    ResizeHandler onResizeRequest;
    std::vector<Steinberg::ViewRect> resizeRequests;
};
} // namespace brindle
