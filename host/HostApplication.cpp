/*
 * Names the host to the plug-in in UTF-16 and declines every createInstance request, clearing the
 * out-pointer when one is given.
 */
#include "host/HostApplication.h"

#include "host/VstText.h"

namespace brindle
{
using namespace Steinberg;

tresult PLUGIN_API HostApplication::getName (Vst::String128 result)
{
    toUtf16 (name, result);
    return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance (TUID, TUID, void** object)
{
    if (object != nullptr)
        *object = nullptr;

    return kResultFalse;
}
} // namespace brindle
