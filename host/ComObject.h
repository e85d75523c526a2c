#pragma once

#include <pluginterfaces/base/funknown.h>

#include <atomic>

namespace brindle
{
/** Reference counting and interface lookup for the host's own objects that the plug-in holds.

    Objects start with one reference, owned by whoever called new; hand them to Steinberg::owned()
    or release them. The plug-in may keep further references past the host's own, so nothing the
    host lends out may live on the stack.
*/
template <typename FirstInterface, typename... OtherInterfaces>
class ComObject : public FirstInterface, public OtherInterfaces...
{
public:
    ComObject() = default;
    ComObject (const ComObject&) = delete;
    ComObject& operator= (const ComObject&) = delete;
    virtual ~ComObject() = default;

    Steinberg::uint32 PLUGIN_API addRef() override { return ++referenceCount; }

    Steinberg::uint32 PLUGIN_API release() override
    {
        const auto remaining = --referenceCount;

        if (remaining == 0)
            delete this;

        return remaining;
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** object) override
    {
        if (object == nullptr)
            return Steinberg::kInvalidArgument;

        *object = nullptr;

        if (Steinberg::FUnknownPrivate::iidEqual (interfaceId, Steinberg::FUnknown::iid))
            *object = static_cast<Steinberg::FUnknown*> (static_cast<FirstInterface*> (this));
        else if (!(offer<FirstInterface> (interfaceId, object) ||
                   (false || ... || offer<OtherInterfaces> (interfaceId, object))))
            return Steinberg::kNoInterface;

        addRef();
        return Steinberg::kResultOk;
    }

private:
    template <typename Interface>
    bool offer (const Steinberg::TUID interfaceId, void** object)
    {
        if (!Steinberg::FUnknownPrivate::iidEqual (interfaceId, Interface::iid))
            return false;

        *object = static_cast<Interface*> (this);
        return true;
    }

    std::atomic<Steinberg::uint32> referenceCount{1};
};
} // namespace brindle
