/*
 * Checks that PluginModule::load refuses inputs that are not usable VST 3 modules: a missing path,
 * a bundle folder with no binary, a text file named like a shared object, and a library without
 * the entry points. Each refusal must return null with an error text containing a given phrase. A
 * second test loads a valid module whose factory lists no classes. PluginInstance::create must
 * then fail and name the missing category. The two library paths come from the build as macros.
 */
#include "host/PluginInstance.h"
#include "host/PluginModule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
/** A scratch folder of the test's own, removed afterwards. */
struct ScratchFolder
{
    // The process ID in the folder name keeps parallel test processes from sharing one folder.
    ScratchFolder()
        : path (fs::temp_directory_path() / ("brindle-host-test-" + std::to_string (::getpid())))
    {
        fs::create_directories (path);
    }

    // Removes the folder and all it holds even when an assertion ends the test early.
    ~ScratchFolder() { fs::remove_all (path); }

    fs::path path;
};

// Expects the load to fail and returns only the error text, so callers can search it for a phrase.
std::string loadError (const std::string& path)
{
    std::string error;
    const auto module = brindle::PluginModule::load (path, error);
    EXPECT_EQ (module, nullptr);
    return error;
}
} // namespace

TEST (ModuleLoading, RefusesWhatIsNoVst3ModuleWithAClearError)
{
    ScratchFolder scratch;
    const auto textFile = scratch.path / "notes.so";
    std::ofstream (textFile) << "not a shared object";
    const auto emptyBundle = scratch.path / "Empty.vst3";
    fs::create_directories (emptyBundle / "Contents");

    struct Case
    {
        std::string path, expectedInError;
    };

    const Case cases[] = {
        {(scratch.path / "Missing.vst3").string(), "No such bundle or file"},
        {emptyBundle.string(), "No shared object in"},
        {textFile.string(), "Cannot load"},
        {NO_ENTRY_POINTS_LIBRARY, "exports no GetPluginFactory"},
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        // The second loadError call runs only on failure, loading again so the full error text
        // appears in the message.
        EXPECT_NE (loadError (c.path).find (c.expectedInError), std::string::npos) << loadError (c.path);
    }
}

TEST (ModuleLoading, AFactoryWithoutAnAudioModuleGivesNoInstance)
{
    std::string error;
    const auto module = brindle::PluginModule::load (EMPTY_FACTORY_LIBRARY, error);
    // This module must load successfully; only creating an instance from it may fail.
    ASSERT_NE (module, nullptr) << error;
    EXPECT_TRUE (module->getClasses().empty());

    EXPECT_EQ (brindle::PluginInstance::create (module, error), nullptr);
    EXPECT_NE (error.find ("offers no \"Audio Module Class\""), std::string::npos) << error;
}
