#pragma once

#include "host/ComponentHandler.h"
#include "host/HostApplication.h"
#include "host/PluginModule.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brindle
{
struct BusInfo
{
    std::string name;
    Steinberg::int32 channelCount = 0;
    Steinberg::Vst::BusType busType = Steinberg::Vst::kMain;
    Steinberg::uint32 flags = 0;
};

struct ParameterInfo
{
    Steinberg::Vst::ParamID id = 0;
    std::string title, shortTitle, units;
    Steinberg::int32 stepCount = 0;
    Steinberg::Vst::ParamValue defaultNormalizedValue = 0.0;
    Steinberg::Vst::UnitID unitId = 0;
    Steinberg::int32 flags = 0;
};

struct UnitInfo
{
    Steinberg::Vst::UnitID id = 0, parentId = 0;
    std::string name;
    Steinberg::Vst::ProgramListID programListId = 0;
};

struct ProgramListInfo
{
    Steinberg::Vst::ProgramListID id = 0;
    std::string name;
    std::vector<std::string> programNames;
};

/** One plug-in instance as a DAW holds it: the audio module (IComponent + IAudioProcessor) and its
    edit controller, both initialised with the host context, connected to each other and kept in
    step (the controller receives the component's state once at creation, as hosts do).

    Calls go straight to the plug-in and return its result codes, so that callers can see exactly
    what it answered. Destruction stops processing, deactivates, disconnects and terminates both
    halves in the order hosts use.
*/
class PluginInstance
{
public:
    /** Creates the first "Audio Module Class" of the module; on failure returns null and sets error. */
    static std::unique_ptr<PluginInstance> create (std::shared_ptr<PluginModule> module, std::string& error);

    ~PluginInstance();

    PluginInstance (const PluginInstance&) = delete;
    PluginInstance& operator= (const PluginInstance&) = delete;

    Steinberg::Vst::IComponent* getComponent() const noexcept { return component.get(); }
    Steinberg::Vst::IAudioProcessor* getAudioProcessor() const noexcept { return audioProcessor.get(); }
    Steinberg::Vst::IEditController* getController() const noexcept { return controller.get(); }
    ComponentHandler& getComponentHandler() noexcept { return *componentHandler; }

    /** The class the component names as its controller (all zero when it names none). */
    std::array<Steinberg::int8, 16> getControllerClassId() const;

    //==============================================================================
    Steinberg::int32 getBusCount (Steinberg::Vst::MediaType, Steinberg::Vst::BusDirection) const;
    std::vector<BusInfo> getBuses (Steinberg::Vst::MediaType, Steinberg::Vst::BusDirection) const;

    Steinberg::tresult setBusArrangements (Steinberg::Vst::SpeakerArrangement input,
                                           Steinberg::Vst::SpeakerArrangement output);
    Steinberg::Vst::SpeakerArrangement getBusArrangement (Steinberg::Vst::BusDirection,
                                                          Steinberg::int32 index = 0) const;
    Steinberg::tresult activateBus (Steinberg::Vst::BusDirection, Steinberg::int32 index, bool active);

    //==============================================================================
    Steinberg::tresult setupProcessing (double sampleRate, Steinberg::int32 maxBlockSize,
                                        Steinberg::int32 sampleSize = Steinberg::Vst::kSample32,
                                        Steinberg::int32 processMode = Steinberg::Vst::kRealtime);
    Steinberg::tresult setActive (bool shouldBeActive);
    Steinberg::tresult setProcessing (bool shouldProcess);

    /** One block through the main buses, in place or not; channel counts are those of the buffers
        given. Parameter changes go in with it, and what the plug-in reports comes out. */
    Steinberg::tresult process (float* const* inputs, Steinberg::int32 numInputChannels,
                                float* const* outputs, Steinberg::int32 numOutputChannels,
                                Steinberg::int32 numSamples,
                                Steinberg::Vst::IParameterChanges* inputChanges = nullptr,
                                Steinberg::Vst::IParameterChanges* outputChanges = nullptr);

    /** A call without samples and without buses: hosts use it to hand over parameter changes alone. */
    Steinberg::tresult flushParameters (Steinberg::Vst::IParameterChanges* inputChanges,
                                        Steinberg::Vst::IParameterChanges* outputChanges = nullptr);

    /** Any process call, filled in by the caller; the set-up's mode and sample size are added. */
    Steinberg::tresult process (Steinberg::Vst::ProcessData& data);

    //==============================================================================
    std::vector<uint8_t> getState() const;
    Steinberg::tresult setState (const std::vector<uint8_t>& bytes);
    Steinberg::tresult setComponentStateOnController (const std::vector<uint8_t>& bytes);

    //==============================================================================
    std::vector<ParameterInfo> getParameters() const;
    std::optional<ParameterInfo> findParameter (const std::string& idOrTitle) const;
    Steinberg::Vst::ParamValue getParamNormalized (Steinberg::Vst::ParamID id) const;
    Steinberg::tresult setParamNormalized (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value);
    std::string getParamText (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue normalized) const;
    std::optional<Steinberg::Vst::ParamValue> getParamValueForText (Steinberg::Vst::ParamID id,
                                                                    const std::string& text) const;
    Steinberg::Vst::ParamValue normalizedParamToPlain (Steinberg::Vst::ParamID id,
                                                       Steinberg::Vst::ParamValue normalized) const;

    //==============================================================================
    std::vector<UnitInfo> getUnits() const;
    std::vector<ProgramListInfo> getProgramLists() const;
    Steinberg::Vst::IUnitInfo* getControllerUnitInfo() const noexcept { return unitInfo.get(); }

    Steinberg::uint32 getLatencySamples() const;
    Steinberg::uint32 getTailSamples() const;

    /** The controller's view of that name, or null when it has none. */
    Steinberg::IPtr<Steinberg::IPlugView> createView (const char* name) const;

private:
    PluginInstance() = default;
    bool createController (std::string& error);
    void connectComponentAndController();

    std::shared_ptr<PluginModule> module;
    Steinberg::IPtr<HostApplication> hostApplication;
    Steinberg::IPtr<ComponentHandler> componentHandler;
    Steinberg::IPtr<Steinberg::Vst::IComponent> component;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> audioProcessor;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
    Steinberg::IPtr<Steinberg::Vst::IUnitInfo> unitInfo;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> componentConnection, controllerConnection;

    bool controllerIsComponent = false, controllerInitialised = false;
    bool active = false, processing = false;
    Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 1024, 44100.0};
};
} // namespace brindle
