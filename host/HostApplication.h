#pragma once

#include "host/ComObject.h"

#include <pluginterfaces/vst/ivsthostapplication.h>

namespace brindle
{
/** The host context handed to the factory, the audio module and the edit controller. It names the
    host and creates no objects: the audio module and the edit controller are connected directly,
    so no messages need to travel between them. */
class HostApplication : public ComObject<Steinberg::Vst::IHostApplication>
{
public:
    static constexpr const char* name = "Brindle Host";

    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 result) override;
    Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID classId, Steinberg::TUID interfaceId,
                                                  void** object) override;
};
} // namespace brindle
