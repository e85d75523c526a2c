/*
 * Declares the queue that carries one parameter's automation points within a process call. The
 * parameter ID is fixed at construction, and the points are held in ascending sample order.
 */
#pragma once

#include "host/ComObject.h"

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <vector>

namespace brindle
{
/** The automation points of one parameter within one process call. */
class ParameterValueQueue : public ComObject<Steinberg::Vst::IParamValueQueue>
{
public:
    struct Point
    {
        // Offset within the block in samples, and the key addPoint sorts by.
        Steinberg::int32 sampleOffset;
        Steinberg::Vst::ParamValue value;
    };

    explicit ParameterValueQueue (Steinberg::Vst::ParamID id);

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return parameterId; }
    Steinberg::int32 PLUGIN_API getPointCount() override;
    Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                            Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                            Steinberg::int32& index) override;

private:
    Steinberg::Vst::ParamID parameterId;
    // Kept ascending by sampleOffset through addPoint, which lets getPoint index it directly.
    std::vector<Point> points;
};
} // namespace brindle
