/*
 * Loads a plug-in bundle and prints a plain-text report to standard output. The report covers what
 * the module's factory says about itself and every class it offers, then, after creating an
 * instance of its first audio module class, that instance's buses, parameters, units, program
 * lists, latency and tail. A failure to load the module or to create the instance ends the report
 * early through fail. Anything printed up to that point stays on the output. The helpers below
 * only read from the instance and print, sharing no state.
 */
#include "host/InfoCommand.h"

#include "host/CommandLineSupport.h"
#include "host/VstText.h"

#include <cstdio>

namespace brindle::cli
{
using namespace Steinberg;

namespace
{
    std::string describeFlags (uint32 busFlags)
    {
        // Only the default-active bit is looked at; every other bit of the flags leaves the text
        // unchanged.
        return (busFlags & Vst::BusInfo::kDefaultActive) != 0 ? "active by default" : "inactive by default";
    }

    void printBuses (const PluginInstance& instance)
    {
        std::printf ("Buses:\n");

        // Walks audio input, audio output, event input and event output in that order, so each of
        // the four gets at least one line even when the plug-in has no bus there.
        for (auto type : {Vst::kAudio, Vst::kEvent})
        {
            for (auto direction : {Vst::kInput, Vst::kOutput})
            {
                const auto buses = instance.getBuses (type, direction);
                const char* typeName = type == Vst::kAudio ? "audio" : "event";
                const char* directionName = direction == Vst::kInput ? "input" : "output";

                if (buses.empty())
                    std::printf ("  %s %s: none\n", typeName, directionName);

                // i counts the buses getBuses kept, which skips any bus whose info the plug-in
                // refused, so it need not match the plug-in's own bus index.
                for (size_t i = 0; i < buses.size(); ++i)
                    std::printf ("  %s %s %zu: \"%s\", %d channels, %s, %s\n", typeName, directionName, i,
                                 buses[i].name.c_str(), buses[i].channelCount,
                                 buses[i].busType == Vst::kMain ? "main" : "aux",
                                 describeFlags (buses[i].flags).c_str());
            }
        }
    }

    void printParameters (const PluginInstance& instance)
    {
        std::printf ("Parameters:\n");

        for (auto& parameter : instance.getParameters())
        {
            // The text printed beside the value is the plug-in's rendering of that same normalised
            // value, so both describe one moment of the controller's state.
            const auto value = instance.getParamNormalized (parameter.id);
            std::printf (
                "  ID %u (0x%08X) \"%s\", short \"%s\", units \"%s\", default %g, %d steps, flags %d, "
                "unit %d, now %g \"%s\"\n",
                parameter.id, parameter.id, parameter.title.c_str(), parameter.shortTitle.c_str(),
                parameter.units.c_str(), parameter.defaultNormalizedValue, parameter.stepCount,
                parameter.flags, parameter.unitId, value,
                instance.getParamText (parameter.id, value).c_str());
        }
    }

    void printUnitsAndPrograms (const PluginInstance& instance)
    {
        std::printf ("Units:\n");

        for (auto& unit : instance.getUnits())
            std::printf ("  ID %d \"%s\", parent %d, program list %d\n", unit.id, unit.name.c_str(),
                         unit.parentId, unit.programListId);

        std::printf ("Program lists:\n");

        for (auto& list : instance.getProgramLists())
        {
            std::printf ("  ID %d \"%s\", %zu programs\n", list.id, list.name.c_str(),
                         list.programNames.size());

            for (size_t i = 0; i < list.programNames.size(); ++i)
                std::printf ("    %zu: \"%s\"\n", i, list.programNames[i].c_str());
        }
    }

} // namespace

int runInfo (const std::string& bundle)
{
    std::string error;
    // load returns null and leaves its reason in error; that reason goes to fail, whose result
    // becomes this command's return value.
    auto module = PluginModule::load (bundle, error);

    if (module == nullptr)
        return fail (error);

    const auto factory = module->getFactoryInfo();
    std::printf ("Module: %s\n", module->getLibraryPath().c_str());
    // A version 1 factory prints as plain "IPluginFactory"; for version 3 the number is appended,
    // giving "IPluginFactory3".
    std::printf ("Factory (IPluginFactory%s): vendor \"%s\", url \"%s\", e-mail \"%s\", flags %d\n",
                 module->getFactoryVersion() > 1 ? std::to_string (module->getFactoryVersion()).c_str() : "",
                 factory.vendor.c_str(), factory.url.c_str(), factory.email.c_str(), factory.flags);

    std::printf ("Classes:\n");
    const auto classes = module->getClasses();

    for (size_t i = 0; i < classes.size(); ++i)
    {
        auto& info = classes[i];
        // The 16-byte class ID is printed as hex, and cardinality is cast to unsigned so that it
        // matches the %X conversion.
        std::printf (
            "  %zu: %s \"%s\"\n     ID %s\n     sub-categories \"%s\", vendor \"%s\", version \"%s\", "
            "SDK \"%s\", cardinality 0x%X, class flags %u\n",
            i, info.category.c_str(), info.name.c_str(), toHex (info.classId.data()).c_str(),
            info.subCategories.c_str(), info.vendor.c_str(), info.version.c_str(), info.sdkVersion.c_str(),
            static_cast<unsigned> (info.cardinality), info.classFlags);
    }

    // Classes are listed before the instance is made, so a plug-in whose component cannot be
    // created still shows what its factory offers.
    auto instance = PluginInstance::create (module, error);

    if (instance == nullptr)
        return fail (error);

    std::printf ("Audio module's controller class: %s\n",
                 toHex (instance->getControllerClassId().data()).c_str());
    printBuses (*instance);
    printParameters (*instance);
    printUnitsAndPrograms (*instance);
    std::printf ("Latency: %u samples, tail: %u samples\n", instance->getLatencySamples(),
                 instance->getTailSamples());
    // Reaching here means the whole report was printed.
    return 0;
}
} // namespace brindle::cli
