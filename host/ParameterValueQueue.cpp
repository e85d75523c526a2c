/*
 * Keeps one parameter's automation points for a process call, sorted by sample offset as they are
 * added, so that getPoint reads them back in order by index.
 */
#include "host/ParameterValueQueue.h"

namespace brindle
{
using namespace Steinberg;

ParameterValueQueue::ParameterValueQueue (Vst::ParamID id)
    : parameterId (id)
{
}

int32 PLUGIN_API ParameterValueQueue::getPointCount()
{
    return static_cast<int32> (points.size());
}

tresult PLUGIN_API ParameterValueQueue::getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
    // An index out of range answers kResultFalse and leaves both outputs untouched.
    if (index < 0 || index >= getPointCount())
        return kResultFalse;

    sampleOffset = points[static_cast<size_t> (index)].sampleOffset;
    value = points[static_cast<size_t> (index)].value;
    return kResultTrue;
}

tresult PLUGIN_API ParameterValueQueue::addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index)
{
    // Points stay in sample order, as the interface promises the plug-in.
    auto position = points.begin();

    // Stepping past equal offsets puts a new point after earlier ones at the same offset: with
    // points at 0 and 64, adding another at 64 lands at index 2.
    while (position != points.end() && position->sampleOffset <= sampleOffset)
        ++position;

    index = static_cast<int32> (position - points.begin());
    points.insert (position, {sampleOffset, value});
    return kResultTrue;
}
} // namespace brindle
