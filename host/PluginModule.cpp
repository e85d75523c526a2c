/*
 * Turns a VST 3 bundle folder or a bare shared object into a loaded, entered module, and reads
 * vendor and class information from its factory. load resolves the library path, opens it, checks
 * the three entry points, calls ModuleEntry and takes the factory, and returns an error text at
 * the first step that fails. The destructor undoes these steps in reverse order. getFactoryInfo
 * and getClasses both read through the stored factory, so they need a module that load returned.
 */
#include "host/PluginModule.h"

#include "host/VstText.h"

#include <dlfcn.h>
#include <sys/utsname.h>

#include <cstring>
#include <filesystem>

namespace brindle
{
using namespace Steinberg;
namespace fs = std::filesystem;

namespace
{
    using ModuleEntryFunction = bool (*) (void*);
    using ModuleExitFunction = bool (*)();
    using GetFactoryFunction = IPluginFactory*(PLUGIN_API*) ();

    // The uname machine field plus "-linux": for example "x86_64" gives "x86_64-linux", the folder
    // name looked for under Contents.
    std::string getArchitectureFolder()
    {
        utsname names{};
        uname (&names);
        return std::string (names.machine) + "-linux";
    }

    /** Contents/<arch>-linux/<bundle name>.so, or the only .so there is when the names differ. */
    std::string findLibraryInBundle (const fs::path& bundle, std::string& error)
    {
        const auto folder = bundle / "Contents" / getArchitectureFolder();
        // For a bundle "Reverb.vst3" the stem is "Reverb", so the first guess is
        // Contents/x86_64-linux/Reverb.so.
        const auto named = folder / (bundle.stem().string() + ".so");

        if (fs::is_regular_file (named))
            return named.string();

        std::vector<fs::path> candidates;
        std::error_code ignored;

        if (fs::is_directory (folder))
            for (auto& entry : fs::directory_iterator (folder, ignored))
                if (entry.path().extension() == ".so")
                    candidates.push_back (entry.path());

        if (candidates.size() == 1)
            return candidates.front().string();

        error = candidates.empty() ? "No shared object in " + folder.string()
                                   : "More than one shared object in " + folder.string();
        return {};
    }

    template <typename Function>
    Function findFunction (void* library, const char* name)
    {
        return reinterpret_cast<Function> (dlsym (library, name));
    }
} // namespace

std::shared_ptr<PluginModule> PluginModule::load (const std::string& path, std::string& error)
{
    error.clear();
    std::error_code ignored;

    if (!fs::exists (path, ignored))
    {
        error = "No such bundle or file: " + path;
        return nullptr;
    }

    // A directory is treated as a bundle, and any other existing path goes to dlopen as is. An
    // empty result means findLibraryInBundle has already set error.
    const auto libraryPath = fs::is_directory (path) ? findLibraryInBundle (path, error) : path;

    if (libraryPath.empty())
        return nullptr;

    // RTLD_NOW resolves every undefined symbol now, so unmet dependencies fail here with a dlerror
    // text. RTLD_LOCAL keeps this library's symbols from resolving libraries opened later.
    auto* handle = dlopen (libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        const char* reason = dlerror();
        error = "Cannot load " + libraryPath + ": " + (reason != nullptr ? reason : "unknown reason");
        return nullptr;
    }

    // The module owns the handle from here on. Each early return below destroys it, and because
    // entered is still false, the destructor then only calls dlclose and never ModuleExit.
    std::shared_ptr<PluginModule> module (new PluginModule (handle, libraryPath));

    const auto entry = findFunction<ModuleEntryFunction> (handle, "ModuleEntry");
    const auto getFactory = findFunction<GetFactoryFunction> (handle, "GetPluginFactory");

    if (getFactory == nullptr)
    {
        error = libraryPath + " exports no GetPluginFactory: it is not a VST 3 module";
        return nullptr;
    }

    if (entry == nullptr || findFunction<ModuleExitFunction> (handle, "ModuleExit") == nullptr)
    {
        error = libraryPath + " exports no ModuleEntry/ModuleExit, which Linux hosts require";
        return nullptr;
    }

    if (!entry (handle))
    {
        error = "ModuleEntry of " + libraryPath + " reported failure";
        return nullptr;
    }

    // This is set before the factory is asked for, so a null factory below still leads to
    // ModuleExit in the destructor.
    module->entered = true;
    // owned adopts the reference GetPluginFactory hands out without adding one, so the IPtr's
    // release balances it.
    module->factory = owned (getFactory());

    if (module->factory == nullptr)
    {
        error = "GetPluginFactory of " + libraryPath + " returned no factory";
        return nullptr;
    }

    if (FUnknownPtr<IPluginFactory3> (module->factory))
        module->factoryVersion = 3;
    else if (FUnknownPtr<IPluginFactory2> (module->factory))
        module->factoryVersion = 2;

    return module;
}

PluginModule::PluginModule (void* handle, std::string path)
    : library (handle)
    , libraryPath (std::move (path))
{
}

PluginModule::~PluginModule()
{
    // The factory's code lives in the library, so its reference is dropped before ModuleExit and
    // dlclose unload that code.
    factory = nullptr;

    if (entered)
        if (auto exit = findFunction<ModuleExitFunction> (library, "ModuleExit"))
            exit();

    dlclose (library);
}

FactoryInfo PluginModule::getFactoryInfo() const
{
    PFactoryInfo info{};
    // factory is non-null for any module from load, and info starts zeroed, so fields the factory
    // leaves unset come out empty.
    factory->getFactoryInfo (&info);
    return {info.vendor, info.url, info.email, info.flags};
}

std::vector<ClassInfo> PluginModule::getClasses() const
{
    std::vector<ClassInfo> classes;
    FUnknownPtr<IPluginFactory2> factory2 (factory);
    FUnknownPtr<IPluginFactory3> factory3 (factory);

    // Only indices below the count: JUCE's factory, for one, doesn't check the index it is given.
    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        ClassInfo result;
        PClassInfoW unicode{};
        PClassInfo2 ascii{};
        PClassInfo basic{};

        // Tried from richest to plainest: the Unicode info from IPluginFactory3, then
        // IPluginFactory2, then the basic call. Basic info has no subcategories, vendor, versions
        // or flags, so those stay empty or zero.
        if (factory3 != nullptr && factory3->getClassInfoUnicode (i, &unicode) == kResultOk)
        {
            std::memcpy (result.classId.data(), unicode.cid, 16);
            result.category = unicode.category;
            result.name = toUtf8 (unicode.name, PClassInfo::kNameSize);
            result.subCategories = unicode.subCategories;
            result.vendor = toUtf8 (unicode.vendor, PClassInfo2::kVendorSize);
            result.version = toUtf8 (unicode.version, PClassInfo2::kVersionSize);
            result.sdkVersion = toUtf8 (unicode.sdkVersion, PClassInfo2::kVersionSize);
            result.cardinality = unicode.cardinality;
            result.classFlags = unicode.classFlags;
        }
        else if (factory2 != nullptr && factory2->getClassInfo2 (i, &ascii) == kResultOk)
        {
            std::memcpy (result.classId.data(), ascii.cid, 16);
            result.category = ascii.category;
            result.name = ascii.name;
            result.subCategories = ascii.subCategories;
            result.vendor = ascii.vendor;
            result.version = ascii.version;
            result.sdkVersion = ascii.sdkVersion;
            result.cardinality = ascii.cardinality;
            result.classFlags = ascii.classFlags;
        }
        else if (factory->getClassInfo (i, &basic) == kResultOk)
        {
            std::memcpy (result.classId.data(), basic.cid, 16);
            result.category = basic.category;
            result.name = basic.name;
            result.cardinality = basic.cardinality;
        }

        // A class that no call could describe is still appended with empty fields, so the vector
        // index matches the factory's class index.
        classes.push_back (result);
    }

    return classes;
}
} // namespace brindle
