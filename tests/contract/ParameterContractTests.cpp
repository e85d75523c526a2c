/*
 * Checks how the controller presents parameters, texts, units, programs and views to a host, using
 * the BundleTest fixture's instance and its parameterIdFor hashing. Parameters must come in a
 * fixed order: the plug-in's three, then the host bypass. Each one's title, short title, step
 * count, default, flags and current value are compared. Texts are checked in both directions: from
 * normalized values to display strings, and from typed strings back to values. The program tests
 * ask both the controller's and the component's IUnitInfo for lists, programs and units that don't
 * exist, and require that the state is unchanged afterwards.
 */
#include "BundleTest.h"

#include "host/VstText.h"

#include <pluginterfaces/vst/ivstunits.h>

using namespace Steinberg;
using namespace contract;

using Parameters = BundleTest;

TEST_F (Parameters, HostSeesThreeOwnParametersThenTheHostBypass)
{
    struct Expected
    {
        Vst::ParamID id;
        const char* title;
        const char* shortTitle;
        int32 stepCount;
        double defaultValue;
        int32 flags;
    };

    // A step count of 0 means continuous, 2 means three choices and 1 means a toggle. The short
    // title "Characte" is the title cut to eight characters. Only the host bypass carries
    // kIsBypass.
    const Expected expected[] = {
        {parameterIdFor ("blend"), "Mix", "Mix", 0, 1.0, Vst::ParameterInfo::kCanAutomate},
        {parameterIdFor ("character"), "Character", "Characte", 2, 0.5, Vst::ParameterInfo::kCanAutomate},
        {parameterIdFor ("bypass"), "Bypass", "Bypass", 1, 0.0, Vst::ParameterInfo::kCanAutomate},
        {hostBypassId, "Bypass", "Bypass", 1, 0.0,
         Vst::ParameterInfo::kCanAutomate | Vst::ParameterInfo::kIsBypass},
    };

    const auto parameters = instance->getParameters();
    ASSERT_EQ (parameters.size(), std::size (expected));

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        SCOPED_TRACE (expected[i].title);
        auto& parameter = parameters[i];

        EXPECT_EQ (parameter.id, expected[i].id);
        EXPECT_EQ (parameter.title, expected[i].title);
        EXPECT_EQ (parameter.shortTitle, expected[i].shortTitle);
        EXPECT_EQ (parameter.units, "");
        EXPECT_EQ (parameter.stepCount, expected[i].stepCount);
        EXPECT_DOUBLE_EQ (parameter.defaultNormalizedValue, expected[i].defaultValue);
        EXPECT_EQ (parameter.flags, expected[i].flags);
        EXPECT_EQ (parameter.unitId, Vst::kRootUnitId);
        // Each parameter must already sit at its default, so an unsaved instance matches what the
        // host is told.
        EXPECT_DOUBLE_EQ (instance->getParamNormalized (parameter.id), expected[i].defaultValue);
    }

    // Spelled out once, so that a change in the hashing rule itself cannot pass unnoticed.
    EXPECT_EQ (parameterIdFor ("blend"), 0x0597A051u);
    EXPECT_EQ (hostBypassId, 1652125811u);
}

TEST_F (Parameters, TextsAsTheHostShowsThem)
{
    struct Case
    {
        const char* identifier;
        double normalized;
        const char* text;
    };

    // Mix text shows the normalized value as a percent, after snapping the real value, a quarter
    // of the normalized one, to 0.001. For 0.0056 the real value is 0.0014, which snaps to 0.001,
    // i.e. 0.004 normalized, shown as 0%. For 0.008 the real value is 0.002, shown as 1%.
    const Case cases[] = {
        {"blend", 0.0, "0%"},       {"blend", 0.004, "0%"},     {"blend", 0.008, "1%"},
        {"blend", 0.5, "50%"},      {"blend", 0.508, "51%"},    {"blend", 1.0, "100%"},
        {"blend", 0.0056, "0%"}, // snapped to 0.001 before it is shown
        {"character", 0.0, "Silk"}, {"character", 0.5, "Dusk"}, {"character", 1.0, "Air"},
        {"bypass", 0.0, "Off"},     {"bypass", 1.0, "On"},
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.identifier) + " at " + std::to_string (c.normalized));
        EXPECT_EQ (instance->getParamText (parameterIdFor (c.identifier), c.normalized), c.text);
    }

    // The host bypass shares its texts with the plug-in's own bypass.
    EXPECT_EQ (instance->getParamText (hostBypassId, 0.0), "Off");
    EXPECT_EQ (instance->getParamText (hostBypassId, 1.0), "On");
}

TEST_F (Parameters, TypedMixIsReadAsTheRealValueNotAPercentage)
{
    struct Case
    {
        const char* typed;
        double normalized;
        const char* shown;
    };

    // Typed text is read as the real value, which runs from 0 to 0.25. "0.1" becomes 0.1 / 0.25 =
    // 0.4. "50" and "-3" clamp to 1 and 0. A trailing percent sign changes nothing, so "50%" gives
    // the same result as "50".
    const Case cases[] = {
        {"0.1", 0.4, "40%"},  {"0.125", 0.5, "50%"}, {"50", 1.0, "100%"},
        {"50%", 1.0, "100%"}, {"-3", 0.0, "0%"},
    };

    const auto mix = parameterIdFor ("blend");

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        const auto value = instance->getParamValueForText (mix, c.typed);

        ASSERT_TRUE (value.has_value());
        EXPECT_NEAR (*value, c.normalized, 1e-6);
        EXPECT_EQ (instance->getParamText (mix, *value), c.shown);
    }

    // JUCE's client hands the normalized value back as the plain one.
    EXPECT_DOUBLE_EQ (instance->normalizedParamToPlain (mix, 0.4), 0.4);
}

TEST_F (Parameters, OneRootUnitWithOneUnnamedFactoryPreset)
{
    const auto units = instance->getUnits();
    ASSERT_EQ (units.size(), 1u);
    EXPECT_EQ (units[0].id, Vst::kRootUnitId);
    EXPECT_EQ (units[0].parentId, Vst::kNoParentUnitId);
    EXPECT_EQ (units[0].name, "Root Unit");

    const auto lists = instance->getProgramLists();
    ASSERT_EQ (lists.size(), 1u);
    EXPECT_EQ (lists[0].name, "Factory Presets");
    // The root unit must point at the one program list, or a host would not find the preset.
    EXPECT_EQ (units[0].programListId, lists[0].id);
    ASSERT_EQ (lists[0].programNames.size(), 1u);
    EXPECT_EQ (lists[0].programNames[0], "");
}

// Hosts may ask the controller or the component itself; both answer from the same program list.
TEST_F (Parameters, OutOfRangeProgramRequestsAreRefusedWithoutHarm)
{
    // The component is asked for IUnitInfo directly. A null result fails the assertion inside the
    // loop.
    FUnknownPtr<Vst::IUnitInfo> componentUnitInfo (instance->getComponent());
    const auto listId = instance->getProgramLists().at (0).id;
    // Taken before the requests, so the final comparison shows that none of the refused calls
    // changed any setting.
    const auto stateBefore = instance->getState();

    for (auto* unitInfo : {instance->getControllerUnitInfo(), componentUnitInfo.get()})
    {
        ASSERT_NE (unitInfo, nullptr);

        // -1 is below the range, 1 is one past the single program, and 1000 is far beyond it.
        for (int32 program : {-1, 1, 1000})
        {
            SCOPED_TRACE (program);
            Vst::String128 name{};
            EXPECT_EQ (unitInfo->getProgramName (listId, program, name), kResultFalse);
            EXPECT_EQ (brindle::toUtf8 (name), "");
            // Null program data must not be accepted; any refusal code passes.
            EXPECT_NE (unitInfo->setUnitProgramData (listId, program, nullptr), kResultTrue);
        }

        Vst::String128 name{};
        // listId + 1 names no list, even for program 0, which exists.
        EXPECT_EQ (unitInfo->getProgramName (listId + 1, 0, name), kResultFalse);

        Vst::ProgramListInfo missingList{};
        // These calls take an index, and only index 0 exists, for both lists and units.
        EXPECT_EQ (unitInfo->getProgramListInfo (1, missingList), kResultFalse);

        Vst::UnitInfo missingUnit{};
        EXPECT_EQ (unitInfo->getUnitInfo (1, missingUnit), kResultFalse);
    }

    EXPECT_EQ (instance->getState(), stateBefore);
}

TEST_F (Parameters, OffersNoViewUnderAnyOtherNameThanEditor)
{
    // Names are matched exactly: "Editor" differs in case from the SDK's "editor" view type, so it
    // is refused too.
    for (const char* name : {"", "Editor", "editor2", "parameters"})
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (instance->createView (name), nullptr);
    }

    // A null name must be refused as well.
    EXPECT_EQ (instance->createView (nullptr), nullptr);
}
