// A well-formed VST 3 module whose factory offers no classes at all.
#include "host/ComObject.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <cstring>

namespace
{
using namespace Steinberg;

// Answers every factory query as a valid factory that lists zero classes, so a loader can open the
// module but finds nothing to instantiate.
class EmptyFactory : public brindle::ComObject<IPluginFactory>
{
public:
    // Only a vendor name is given, with no flags set, so the factory does not claim Unicode class
    // information.
    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override
    {
        *info = PFactoryInfo ("Nobody", "", "", PFactoryInfo::kNoFlags);
        return kResultOk;
    }

    int32 PLUGIN_API countClasses() override { return 0; }
    // With a class count of zero, no index is in range, so every request is refused.
    tresult PLUGIN_API getClassInfo (int32, PClassInfo*) override { return kInvalidArgument; }

    // The out pointer is cleared before the refusal, whatever class or interface was asked for.
    tresult PLUGIN_API createInstance (FIDString, FIDString, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
};
} // namespace

// C linkage keeps these names unmangled, so a host's symbol lookup finds them as written.
extern "C"
{
    // Returning true lets loading go on to GetPluginFactory.
    __attribute__ ((visibility ("default"))) bool ModuleEntry (void*)
    {
        return true;
    }
    __attribute__ ((visibility ("default"))) bool ModuleExit()
    {
        return true;
    }
    // Each call hands out a fresh factory object.
    __attribute__ ((visibility ("default"))) IPluginFactory* PLUGIN_API GetPluginFactory()
    {
        return new EmptyFactory();
    }
}
