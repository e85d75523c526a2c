#pragma once

#include "host/ComObject.h"
#include "host/ParameterValueQueue.h"

#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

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

    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id,
                                                                   Steinberg::int32& index) override;

private:
    std::vector<Steinberg::IPtr<ParameterValueQueue>> queues;
};
} // namespace brindle
