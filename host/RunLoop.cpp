/*
 * Serves the VST 3 Linux run-loop calls for file-descriptor handlers and repeating timers, and
 * drives them from dispatch, which the host calls again and again. Registering only adds to or
 * removes from two vectors. dispatch polls the registered descriptors, calls the ready handlers
 * and then fires the due timers, and any callback may change the registrations while it runs.
 */
#include "host/RunLoop.h"

#include <poll.h>

#include <algorithm>

namespace brindle
{
using namespace Steinberg;

int RunLoop::dispatch (std::chrono::milliseconds maxWait)
{
    auto wait = maxWait;
    const auto now = Clock::now();

    // The poll timeout shrinks to the nearest timer: a maxWait of 100 ms with a timer due in 30 ms
    // waits 30 ms, and an overdue timer makes it 0.
    for (auto& timer : timers)
        wait = std::min (wait,
                         std::max (std::chrono::milliseconds (0),
                                   std::chrono::duration_cast<std::chrono::milliseconds> (timer.due - now)));

    std::vector<pollfd> descriptors;

    for (auto& entry : eventHandlers)
        descriptors.push_back ({entry.fd, POLLIN, 0});

    int calls = 0;

    // With no handlers, poll just sleeps for the timeout; a timeout or error skips the handlers,
    // but due timers still fire below.
    if (poll (descriptors.data(), descriptors.size(), static_cast<int> (wait.count())) > 0)
    {
        // Handlers may register or unregister others while they run, so work from a copy and skip
        // any that have gone meanwhile.
        const auto snapshot = eventHandlers;

        // descriptors and snapshot were both built from eventHandlers before any handler ran, so
        // index i names the same entry in each.
        for (size_t i = 0; i < descriptors.size(); ++i)
        {
            if ((descriptors[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && isRegistered (snapshot[i]))
            {
                snapshot[i].handler->onFDIsSet (snapshot[i].fd);
                ++calls;
            }
        }
    }

    return calls + fireDueTimers();
}

bool RunLoop::isRegistered (const EventHandler& candidate) const
{
    return std::any_of (eventHandlers.begin(), eventHandlers.end(),
                        [&] (const EventHandler& entry)
                        { return entry.handler == candidate.handler && entry.fd == candidate.fd; });
}

int RunLoop::fireDueTimers()
{
    int calls = 0;
    const auto now = Clock::now();
    std::vector<Linux::ITimerHandler*> due;

    for (auto& timer : timers)
    {
        if (timer.due <= now)
        {
            due.push_back (timer.handler);
            // Rescheduled from now, not from the old due time, so a timer that fell behind fires
            // once instead of catching up.
            timer.due = now + timer.interval;
        }
    }

    for (auto* handler : due)
    {
        // An earlier onTimer in this loop may have unregistered this handler.
        const bool stillRegistered =
            std::any_of (timers.begin(), timers.end(),
                         [handler] (const Timer& timer) { return timer.handler == handler; });

        if (stillRegistered)
        {
            handler->onTimer();
            ++calls;
        }
    }

    return calls;
}

tresult PLUGIN_API RunLoop::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (handler == nullptr || fd < 0)
        return kInvalidArgument;

    // Duplicates are not checked: one handler may hold several descriptors, and
    // unregisterEventHandler removes all of them.
    eventHandlers.push_back ({handler, fd});
    return kResultTrue;
}

tresult PLUGIN_API RunLoop::unregisterEventHandler (Linux::IEventHandler* handler)
{
    if (handler == nullptr)
        return kInvalidArgument;

    eventHandlers.erase (std::remove_if (eventHandlers.begin(), eventHandlers.end(),
                                         [handler] (const EventHandler& entry)
                                         { return entry.handler == handler; }),
                         eventHandlers.end());
    return kResultTrue;
}

tresult PLUGIN_API RunLoop::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    // A zero interval would leave the timer due on every dispatch.
    if (handler == nullptr || milliseconds == 0)
        return kInvalidArgument;

    const std::chrono::milliseconds interval (milliseconds);
    timers.push_back ({handler, interval, Clock::now() + interval});
    return kResultTrue;
}

tresult PLUGIN_API RunLoop::unregisterTimer (Linux::ITimerHandler* handler)
{
    const auto before = timers.size();
    timers.erase (std::remove_if (timers.begin(), timers.end(),
                                  [handler] (const Timer& timer) { return timer.handler == handler; }),
                  timers.end());
    // Every timer of the handler is removed; if none matched, a null handler included, the result
    // is kInvalidArgument.
    return timers.size() < before ? kResultTrue : kInvalidArgument;
}
} // namespace brindle
