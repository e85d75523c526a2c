/*
 * Records each IComponentHandler call the plug-in makes into one list guarded by a mutex, so
 * writes from the plug-in's thread and reads from another thread don't race. Every callback
 * reports success. getCalls returns a copy taken under the lock, so a caller can walk it while new
 * calls arrive.
 */
#include "host/ComponentHandler.h"

namespace brindle
{
using namespace Steinberg;

std::vector<ComponentHandler::Call> ComponentHandler::getCalls() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return calls;
}

void ComponentHandler::clearCalls()
{
    const std::lock_guard<std::mutex> guard (lock);
    calls.clear();
}

tresult PLUGIN_API ComponentHandler::beginEdit (Vst::ParamID id)
{
    record ({Call::Kind::beginEdit, id});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit (Vst::ParamID id, Vst::ParamValue valueNormalized)
{
    record ({Call::Kind::performEdit, id, valueNormalized});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit (Vst::ParamID id)
{
    record ({Call::Kind::endEdit, id});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent (int32 flags)
{
    // A restart carries only its flags; id and value stay zero.
    record ({Call::Kind::restartComponent, 0, 0.0, flags});
    return kResultOk;
}

void ComponentHandler::record (const Call& call)
{
    const std::lock_guard<std::mutex> guard (lock);
    calls.push_back (call);
}
} // namespace brindle
