/*
 * Builds and drives one plug-in instance. create picks the module's first audio module class and
 * makes its component. It then makes either a separate edit controller from the class the
 * component names, or uses the component itself when that also implements IEditController. The two
 * halves are then connected and the controller is given the component's state. Later calls map one
 * to one onto the component, audio processor, controller and unit info interfaces, returning the
 * plug-in's answers, with state passed through MemoryStream objects. The active and processing
 * flags and the last accepted set-up are kept so the destructor can undo them and process calls
 * carry the agreed mode and sample size.
 */
#include "host/PluginInstance.h"

#include "host/MemoryStream.h"
#include "host/VstText.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace brindle
{
using namespace Steinberg;

namespace
{
    bool isZero (const TUID id)
    {
        return std::all_of (id, id + 16, [] (int8 byte) { return byte == 0; });
    }

    // Each byte goes to tolower as unsigned char, since passing a negative char value is undefined
    // behaviour.
    std::string toLower (std::string text)
    {
        std::transform (text.begin(), text.end(), text.begin(),
                        [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
        return text;
    }

    // strtoull with base 0 accepts decimal, 0x hex and leading-zero octal, so "42", "0x2A" and
    // "052" all give 42.
    std::optional<Vst::ParamID> parseParameterId (const std::string& text)
    {
        if (text.empty())
            return std::nullopt;

        char* end = nullptr;
        const auto value = std::strtoull (text.c_str(), &end, 0);

        // Trailing characters such as "12ab" or anything above the 32-bit range give nullopt,
        // which makes findParameter match by title instead.
        if (end == nullptr || *end != 0 || value > 0xFFFFFFFFull)
            return std::nullopt;

        return static_cast<Vst::ParamID> (value);
    }
} // namespace

std::unique_ptr<PluginInstance> PluginInstance::create (std::shared_ptr<PluginModule> module,
                                                        std::string& error)
{
    // Cleared first, so a caller sees an empty error on success.
    error.clear();

    if (module == nullptr)
    {
        error = "No module";
        return nullptr;
    }

    const auto classes = module->getClasses();
    // Only the first class of this category is ever used; later ones are ignored.
    const auto audioModuleClass =
        std::find_if (classes.begin(), classes.end(),
                      [] (const ClassInfo& info) { return info.category == kVstAudioEffectClass; });

    if (audioModuleClass == classes.end())
    {
        error = module->getLibraryPath() + " offers no \"" + kVstAudioEffectClass + "\"";
        return nullptr;
    }

    std::unique_ptr<PluginInstance> instance (new PluginInstance());
    instance->module = module;
    instance->hostApplication = owned (new HostApplication());
    instance->componentHandler = owned (new ComponentHandler());

    // A factory that supports IPluginFactory3 receives the host context before any class is
    // instantiated.
    if (FUnknownPtr<IPluginFactory3> factory3 (module->getFactory()); factory3 != nullptr)
        factory3->setHostContext (instance->hostApplication);

    void* created = nullptr;

    if (module->getFactory()->createInstance (audioModuleClass->classId.data(), Vst::IComponent::iid,
                                              &created) != kResultOk ||
        created == nullptr)
    {
        error = "The factory created no component for \"" + audioModuleClass->name + "\"";
        return nullptr;
    }

    // owned adopts the reference createInstance handed out without adding another.
    instance->component = owned (static_cast<Vst::IComponent*> (created));

    // Any null return from here on destroys the half-built instance through its destructor.
    if (instance->component->initialize (instance->hostApplication) != kResultOk)
    {
        error = "The component refused to initialise";
        return nullptr;
    }

    // FUnknownPtr queries for the interface and stays null when the component lacks it.
    instance->audioProcessor = FUnknownPtr<Vst::IAudioProcessor> (instance->component);

    if (instance->audioProcessor == nullptr)
    {
        error = "The component is no audio processor";
        return nullptr;
    }

    if (!instance->createController (error))
        return nullptr;

    instance->controller->setComponentHandler (instance->componentHandler);
    instance->connectComponentAndController();
    // May stay null; getUnits and getProgramLists then return empty lists.
    instance->unitInfo = FUnknownPtr<Vst::IUnitInfo> (instance->controller);

    // Hosts bring a new controller up to date with the component's state before anything else.
    instance->setComponentStateOnController (instance->getState());
    return instance;
}

bool PluginInstance::createController (std::string& error)
{
    TUID controllerId{};

    // A separate controller is made only when the component answers kResultTrue with an ID that
    // isZero rejects; otherwise the component itself must serve as controller.
    if (component->getControllerClassId (controllerId) == kResultTrue && !isZero (controllerId))
    {
        void* created = nullptr;

        if (module->getFactory()->createInstance (controllerId, Vst::IEditController::iid, &created) !=
                kResultOk ||
            created == nullptr)
        {
            error = "The factory created no edit controller for the class " + toHex (controllerId);
            return false;
        }

        controller = owned (static_cast<Vst::IEditController*> (created));

        if (controller->initialize (hostApplication) != kResultOk)
        {
            error = "The edit controller refused to initialise";
            return false;
        }

        // Marks that this object initialised a separate controller, so the destructor terminates
        // it. When the component doubles as controller, only the component's terminate runs, and
        // the one object is not terminated twice.
        controllerInitialised = true;
        return true;
    }

    controller = FUnknownPtr<Vst::IEditController> (component);
    controllerIsComponent = controller != nullptr;

    if (controller == nullptr)
        error = "The component names no edit controller and is none itself";

    return controller != nullptr;
}

void PluginInstance::connectComponentAndController()
{
    // A component that is its own controller has nothing to connect to.
    if (controllerIsComponent)
        return;

    componentConnection = FUnknownPtr<Vst::IConnectionPoint> (component);
    controllerConnection = FUnknownPtr<Vst::IConnectionPoint> (controller);

    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        // Each side is told of the other; the destructor disconnects the same pair.
        componentConnection->connect (controllerConnection);
        controllerConnection->connect (componentConnection);
    }
}

PluginInstance::~PluginInstance()
{
    if (processing)
        setProcessing (false);

    if (active)
        setActive (false);

    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        componentConnection->disconnect (controllerConnection);
        controllerConnection->disconnect (componentConnection);
    }

    if (controller != nullptr && controllerInitialised)
        controller->terminate();

    if (component != nullptr)
        component->terminate();

    // References are dropped with the component last, after every interface that was queried from
    // it or from the controller.
    unitInfo = nullptr;
    componentConnection = nullptr;
    controllerConnection = nullptr;
    controller = nullptr;
    audioProcessor = nullptr;
    component = nullptr;
}

// When the component does not answer kResultTrue, the returned array stays all zero.
std::array<int8, 16> PluginInstance::getControllerClassId() const
{
    std::array<int8, 16> id{};
    TUID controllerId{};

    if (component->getControllerClassId (controllerId) == kResultTrue)
        std::memcpy (id.data(), controllerId, 16);

    return id;
}

//==============================================================================
int32 PluginInstance::getBusCount (Vst::MediaType type, Vst::BusDirection direction) const
{
    return component->getBusCount (type, direction);
}

std::vector<BusInfo> PluginInstance::getBuses (Vst::MediaType type, Vst::BusDirection direction) const
{
    std::vector<BusInfo> buses;

    // Buses whose info the plug-in refuses are skipped, so positions in the result can differ from
    // the plug-in's bus indices.
    for (int32 i = 0; i < getBusCount (type, direction); ++i)
    {
        Vst::BusInfo info{};

        if (component->getBusInfo (type, direction, i, info) == kResultTrue)
            buses.push_back ({toUtf8 (info.name), info.channelCount, info.busType, info.flags});
    }

    return buses;
}

tresult PluginInstance::setBusArrangements (Vst::SpeakerArrangement input, Vst::SpeakerArrangement output)
{
    // One arrangement each way, which covers only the first input and first output bus.
    return audioProcessor->setBusArrangements (&input, 1, &output, 1);
}

Vst::SpeakerArrangement PluginInstance::getBusArrangement (Vst::BusDirection direction, int32 index) const
{
    Vst::SpeakerArrangement arrangement = 0;
    // The result code is dropped; a failed call returns the initial 0.
    audioProcessor->getBusArrangement (direction, index, arrangement);
    return arrangement;
}

tresult PluginInstance::activateBus (Vst::BusDirection direction, int32 index, bool shouldBeActive)
{
    // Only audio buses are switched here; event buses are never touched.
    return component->activateBus (Vst::kAudio, direction, index, shouldBeActive);
}

//==============================================================================
tresult PluginInstance::setupProcessing (double sampleRate, int32 maxBlockSize, int32 sampleSize,
                                         int32 processMode)
{
    // Fields go in ProcessSetup order: mode, sample size, block size, rate. Only an accepted
    // set-up replaces the stored one, so a refusal leaves the previous one, at first realtime and
    // 32-bit.
    Vst::ProcessSetup proposed{processMode, sampleSize, maxBlockSize, sampleRate};
    const auto result = audioProcessor->setupProcessing (proposed);

    if (result == kResultOk)
        setup = proposed;

    return result;
}

tresult PluginInstance::setActive (bool shouldBeActive)
{
    const auto result = component->setActive (shouldBeActive);

    // The flag follows the plug-in's answer, so the destructor only deactivates what actually
    // became active.
    if (result == kResultOk)
        active = shouldBeActive;

    return result;
}

tresult PluginInstance::setProcessing (bool shouldProcess)
{
    const auto result = audioProcessor->setProcessing (shouldProcess);

    if (result == kResultOk || result == kResultTrue)
        processing = shouldProcess;

    return result;
}

tresult PluginInstance::process (float* const* inputs, int32 numInputChannels, float* const* outputs,
                                 int32 numOutputChannels, int32 numSamples,
                                 Vst::IParameterChanges* inputChanges, Vst::IParameterChanges* outputChanges)
{
    Vst::AudioBusBuffers inputBus{};
    inputBus.numChannels = numInputChannels;
    // The SDK's struct takes float**, so const is cast off the pointer array handed in.
    inputBus.channelBuffers32 = const_cast<float**> (inputs);

    Vst::AudioBusBuffers outputBus{};
    outputBus.numChannels = numOutputChannels;
    outputBus.channelBuffers32 = const_cast<float**> (outputs);

    // Value-initialised, so there are no events, no process context and exactly one bus each way.
    Vst::ProcessData data{};
    data.numSamples = numSamples;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inputBus;
    data.outputs = &outputBus;
    data.inputParameterChanges = inputChanges;
    data.outputParameterChanges = outputChanges;
    return process (data);
}

tresult PluginInstance::flushParameters (Vst::IParameterChanges* inputChanges,
                                         Vst::IParameterChanges* outputChanges)
{
    // No samples and no buses; only the parameter change lists are filled.
    Vst::ProcessData data{};
    data.inputParameterChanges = inputChanges;
    data.outputParameterChanges = outputChanges;
    return process (data);
}

tresult PluginInstance::process (Vst::ProcessData& data)
{
    // Always overwrites whatever mode and sample size the caller put in data.
    data.processMode = setup.processMode;
    data.symbolicSampleSize = setup.symbolicSampleSize;
    return audioProcessor->process (data);
}

//==============================================================================
std::vector<uint8_t> PluginInstance::getState() const
{
    // The result code is ignored; a component that writes nothing yields an empty vector.
    auto stream = owned (new MemoryStream());
    component->getState (stream);
    return stream->getBytes();
}

tresult PluginInstance::setState (const std::vector<uint8_t>& bytes)
{
    auto stream = owned (new MemoryStream (bytes));
    return component->setState (stream);
}

tresult PluginInstance::setComponentStateOnController (const std::vector<uint8_t>& bytes)
{
    auto stream = owned (new MemoryStream (bytes));
    // The bytes go to the controller's setComponentState, not to the component.
    return controller->setComponentState (stream);
}

//==============================================================================
std::vector<ParameterInfo> PluginInstance::getParameters() const
{
    std::vector<ParameterInfo> parameters;

    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info{};

        // Entries the controller refuses are skipped rather than left as gaps.
        if (controller->getParameterInfo (i, info) == kResultOk)
            parameters.push_back ({info.id, toUtf8 (info.title), toUtf8 (info.shortTitle),
                                   toUtf8 (info.units), info.stepCount, info.defaultNormalizedValue,
                                   info.unitId, info.flags});
    }

    return parameters;
}

std::optional<ParameterInfo> PluginInstance::findParameter (const std::string& idOrTitle) const
{
    const auto parameters = getParameters();
    const auto id = parseParameterId (idOrTitle);
    const auto title = toLower (idOrTitle);

    // Text that parses as a number is matched only against IDs, so "16" or "0x10" never matches a
    // title. Other text matches titles ignoring case, so "gain" finds "Gain".
    for (auto& parameter : parameters)
        if (id.has_value() ? parameter.id == *id : toLower (parameter.title) == title)
            return parameter;

    // Short titles are tried only after no full match, so a full title always wins over a short
    // one.
    for (auto& parameter : parameters)
        if (toLower (parameter.shortTitle) == title)
            return parameter;

    return std::nullopt;
}

Vst::ParamValue PluginInstance::getParamNormalized (Vst::ParamID id) const
{
    return controller->getParamNormalized (id);
}

tresult PluginInstance::setParamNormalized (Vst::ParamID id, Vst::ParamValue value)
{
    return controller->setParamNormalized (id, value);
}

std::string PluginInstance::getParamText (Vst::ParamID id, Vst::ParamValue normalized) const
{
    Vst::String128 text{};

    // An empty string means the controller gave no text.
    if (controller->getParamStringByValue (id, normalized, text) != kResultOk)
        return {};

    return toUtf8 (text);
}

std::optional<Vst::ParamValue> PluginInstance::getParamValueForText (Vst::ParamID id,
                                                                     const std::string& text) const
{
    Vst::String128 utf16{};
    toUtf16 (text, utf16);
    Vst::ParamValue value = 0.0;

    // nullopt means the controller could not parse the text for this parameter.
    if (controller->getParamValueByString (id, utf16, value) != kResultOk)
        return std::nullopt;

    return value;
}

Vst::ParamValue PluginInstance::normalizedParamToPlain (Vst::ParamID id, Vst::ParamValue normalized) const
{
    return controller->normalizedParamToPlain (id, normalized);
}

//==============================================================================
std::vector<UnitInfo> PluginInstance::getUnits() const
{
    std::vector<UnitInfo> units;

    if (unitInfo != nullptr)
    {
        for (int32 i = 0; i < unitInfo->getUnitCount(); ++i)
        {
            Vst::UnitInfo info{};

            if (unitInfo->getUnitInfo (i, info) == kResultTrue)
                units.push_back ({info.id, info.parentUnitId, toUtf8 (info.name), info.programListId});
        }
    }

    return units;
}

std::vector<ProgramListInfo> PluginInstance::getProgramLists() const
{
    std::vector<ProgramListInfo> lists;

    if (unitInfo != nullptr)
    {
        for (int32 i = 0; i < unitInfo->getProgramListCount(); ++i)
        {
            Vst::ProgramListInfo info{};

            if (unitInfo->getProgramListInfo (i, info) != kResultTrue)
                continue;

            ProgramListInfo list{info.id, toUtf8 (info.name), {}};

            // getProgramName's result is ignored, so a failed name becomes an empty string and
            // every program keeps its index.
            for (int32 program = 0; program < info.programCount; ++program)
            {
                Vst::String128 name{};
                unitInfo->getProgramName (info.id, program, name);
                list.programNames.push_back (toUtf8 (name));
            }

            lists.push_back (list);
        }
    }

    return lists;
}

uint32 PluginInstance::getLatencySamples() const
{
    return audioProcessor->getLatencySamples();
}

uint32 PluginInstance::getTailSamples() const
{
    return audioProcessor->getTailSamples();
}

IPtr<IPlugView> PluginInstance::createView (const char* name) const
{
    // owned adopts the reference createView returns; a null view stays null.
    return owned (controller->createView (name));
}
} // namespace brindle
