#pragma once

#include "host/ComObject.h"
#include "host/ParameterValueQueue.h"

#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <optional>
#include <vector>

namespace brindle
{
/** The parameter changes that go into one process call, or that the plug-in reports out of one. */
class ParameterChanges : public ComObject<Steinberg::Vst::IParameterChanges>
{
public:
    /** Adds one point to the queue of a parameter, creating the queue on first use. */
    void add (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value,
              Steinberg::int32 sampleOffset = 0);

    /** The last point's value of a parameter's queue, as a plug-in would take it; none without a queue. */
    std::optional<Steinberg::Vst::ParamValue> getLastValue (Steinberg::Vst::ParamID id) const;

    void clear() { queues.clear(); }

    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id,
                                                                   Steinberg::int32& index) override;

private:
    ParameterValueQueue* findQueue (Steinberg::Vst::ParamID id) const;

    std::vector<Steinberg::IPtr<ParameterValueQueue>> queues;
};
} // namespace brindle
