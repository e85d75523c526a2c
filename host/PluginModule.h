#pragma once

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace brindle
{
/** What the factory says about its maker. */
struct FactoryInfo
{
    std::string vendor, url, email;
    Steinberg::int32 flags = 0;
};

/** What the factory says about one of its classes, from the richest class information it offers. */
struct ClassInfo
{
    std::array<Steinberg::int8, 16> classId{};
    std::string category, name, subCategories, vendor, version, sdkVersion;
    Steinberg::int32 cardinality = 0;
    Steinberg::uint32 classFlags = 0;
};

/** A loaded VST 3 module: the shared object inside a bundle, entered and asked for its factory.

    Loading follows what Linux hosts do: find Contents/<arch>-linux/<name>.so in the bundle, dlopen
    it, call ModuleEntry with the library handle, then GetPluginFactory. A file or folder that
    isn't a usable module gives an error text instead of a module; nothing it lacks makes the host
    crash. Destroying the module releases the factory, calls ModuleExit and closes the library, so
    every instance made from it must be gone first (instances keep their module alive).
*/
class PluginModule
{
public:
    /** The bundle folder, or a shared object directly. On failure returns null and sets error. */
    static std::shared_ptr<PluginModule> load (const std::string& bundleOrLibraryPath, std::string& error);

    ~PluginModule();

    PluginModule (const PluginModule&) = delete;
    PluginModule& operator= (const PluginModule&) = delete;

    const std::string& getLibraryPath() const noexcept { return libraryPath; }
    Steinberg::IPluginFactory* getFactory() const noexcept { return factory.get(); }

    /** 1, 2 or 3: the newest factory interface that the module answers to. */
    int getFactoryVersion() const noexcept { return factoryVersion; }

    FactoryInfo getFactoryInfo() const;
    std::vector<ClassInfo> getClasses() const;

private:
    PluginModule (void* libraryHandle, std::string libraryPath);

    void* library = nullptr;
    std::string libraryPath;
    bool entered = false;
    Steinberg::IPtr<Steinberg::IPluginFactory> factory;
    int factoryVersion = 1;
};
} // namespace brindle
