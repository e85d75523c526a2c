/*
 * Implements the frame an editor view talks to: each resize request is recorded before the handler
 * decides it, and queries for the Linux run loop are answered by the shared run loop object.
 */
#include "host/PlugFrame.h"

namespace brindle
{
using namespace Steinberg;

PlugFrame::PlugFrame (IPtr<RunLoop> loop, ResizeHandler resizeHandler)
    : runLoop (std::move (loop))
    , onResizeRequest (std::move (resizeHandler))
{
}

tresult PLUGIN_API PlugFrame::queryInterface (const TUID interfaceId, void** object)
{
    if (object != nullptr && FUnknownPrivate::iidEqual (interfaceId, Linux::IRunLoop::iid))
        return runLoop->queryInterface (interfaceId, object);

    return ComObject::queryInterface (interfaceId, object);
}

tresult PLUGIN_API PlugFrame::resizeView (IPlugView* view, ViewRect* newSize)
{
    if (view == nullptr || newSize == nullptr)
        return kInvalidArgument;

    resizeRequests.push_back (*newSize);
    // The request is recorded even when it is refused; with no handler set the answer is always
    // kResultFalse.
    return onResizeRequest != nullptr && onResizeRequest (view, *newSize) ? kResultTrue : kResultFalse;
}
} // namespace brindle
