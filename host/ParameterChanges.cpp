/*
 * Collects one process call's parameter changes as one queue per parameter ID, kept in the order
 * each ID first appeared. add goes through addParameterData, the same lookup the plug-in uses, so
 * one ID never ends up with two queues.
 */
#include "host/ParameterChanges.h"

namespace brindle
{
using namespace Steinberg;

void ParameterChanges::add (Vst::ParamID id, Vst::ParamValue value, int32 sampleOffset)
{
    int32 index = 0;

    if (auto* queue = addParameterData (id, index))
        queue->addPoint (sampleOffset, value, index);
}

int32 PLUGIN_API ParameterChanges::getParameterCount()
{
    return static_cast<int32> (queues.size());
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData (int32 index)
{
    if (index < 0 || index >= getParameterCount())
        return nullptr;

    return queues[static_cast<size_t> (index)].get();
}

// Linear search by ID; a known ID returns its queue and index, while a new ID is appended, so with
// two queues present a third ID gets index 2.
Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData (const Vst::ParamID& id, int32& index)
{
    for (size_t i = 0; i < queues.size(); ++i)
    {
        if (queues[i]->getParameterId() == id)
        {
            index = static_cast<int32> (i);
            return queues[i].get();
        }
    }

    index = static_cast<int32> (queues.size());
    queues.push_back (owned (new ParameterValueQueue (id)));
    return queues.back().get();
}

} // namespace brindle
