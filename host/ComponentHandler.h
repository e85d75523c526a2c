#pragma once

#include "host/ComObject.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <mutex>
#include <vector>

namespace brindle
{
/** The edit controller's line back to the host. It records every call, so that the host (and the
    tests) can see which edits, gestures and restarts the plug-in reported, in the order they came. */
class ComponentHandler : public ComObject<Steinberg::Vst::IComponentHandler>
{
public:
    struct Call
    {
        enum class Kind
        {
            beginEdit,
            performEdit,
            endEdit,
            restartComponent
        };

        Kind kind;
        Steinberg::Vst::ParamID id = 0;
        Steinberg::Vst::ParamValue value = 0.0;
        Steinberg::int32 restartFlags = 0;
    };

    std::vector<Call> getCalls() const;
    void clearCalls();

    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id,
                                               Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override;

private:
    void record (const Call& call);

    // The plug-in calls in from its message thread, the tests read from theirs.
    mutable std::mutex lock;
    std::vector<Call> calls;
};
} // namespace brindle
