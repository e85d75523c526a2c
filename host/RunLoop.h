#pragma once

#include "host/ComObject.h"

#include <pluginterfaces/gui/iplugview.h>

#include <chrono>
#include <vector>

namespace brindle
{
/** The host's event loop as a Linux plug-in sees it. An editor view hands it the file descriptors it
    needs watched (its X connection, its own message queue) and the timers it wants; the host's UI
    thread calls dispatch() and the plug-in's handlers run on that thread, which thereby becomes
    the plug-in's message thread. JUCE's client relies on this: without it nothing in the editor
    would paint or tick.
*/
class RunLoop : public ComObject<Steinberg::Linux::IRunLoop>
{
public:
    /** Waits up to maxWait for registered descriptors to become readable or timers to fall due, and
        calls their handlers. Returns the number of handler calls made. */
    int dispatch (std::chrono::milliseconds maxWait);

    size_t getNumEventHandlers() const noexcept { return eventHandlers.size(); }

    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
                                                        Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler,
                                                 Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override;

private:
    using Clock = std::chrono::steady_clock;

    struct EventHandler
    {
        Steinberg::Linux::IEventHandler* handler;
        Steinberg::Linux::FileDescriptor fd;
    };

    struct Timer
    {
        Steinberg::Linux::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        Clock::time_point due;
    };

    bool isRegistered (const EventHandler&) const;
    int fireDueTimers();

    // The plug-in owns its handlers and unregisters them before they go; the loop holds no references.
    std::vector<EventHandler> eventHandlers;
    std::vector<Timer> timers;
};
} // namespace brindle
