/*
 * Checks what the bundle's factory says about itself and its classes, through the BundleTest
 * fixture's loaded module and instance. One test covers the factory's own details and version.
 * Another walks the class list in order and matches each entry twice: in the form the module
 * returns, and in the ASCII PClassInfo2 read straight from the factory. The last ties the audio
 * module to its controller by ID. Class IDs are built from byte lists and compared as hex text, so
 * a failure prints both IDs readably.
 */
#include "BundleTest.h"

#include "host/VstText.h"

#include <cstring>

using namespace Steinberg;
using namespace contract;

namespace
{
using ClassId = std::array<int8, 16>;

// Fills a zeroed 16-byte ID from the listed bytes in order. Values above 127 wrap into int8, the
// same way the SDK's char-based IDs store them. Any bytes not listed stay zero.
ClassId classIdOf (std::initializer_list<unsigned> bytes)
{
    ClassId id{};
    size_t i = 0;

    for (auto byte : bytes)
        id[i++] = static_cast<int8> (byte);

    return id;
}

// The words after the client's two fixed ones: manufacturer "QlAu" and plug-in "DkBr", as ASCII.
const ClassId audioModuleId =
    classIdOf ({0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB, 'Q', 'l', 'A', 'u', 'D', 'k', 'B', 'r'});
const ClassId controllerId =
    classIdOf ({0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD, 'Q', 'l', 'A', 'u', 'D', 'k', 'B', 'r'});
} // namespace

using Identity = BundleTest;

TEST_F (Identity, FactoryNamesTheMakerAndOffersUnicodeClassInfo)
{
    const auto info = module->getFactoryInfo();

    EXPECT_EQ (info.vendor, "Quillon Audio");
    EXPECT_EQ (info.url, "https://quillon.audio");
    EXPECT_EQ (info.email, "support@quillon.audio");
    EXPECT_EQ (info.flags, 16); // kUnicode
    EXPECT_EQ (module->getFactoryVersion(), 3);
}

TEST_F (Identity, ListsTheAudioModuleThenItsControllerWithTheSameDetails)
{
    struct Expected
    {
        const char* category;
        ClassId id;
    };

    const Expected expected[] = {{"Audio Module Class", audioModuleId},
                                 {"Component Controller Class", controllerId}};

    const auto classes = module->getClasses();
    ASSERT_EQ (classes.size(), 2u);

    for (size_t i = 0; i < classes.size(); ++i)
    {
        SCOPED_TRACE (expected[i].category);
        auto& info = classes[i];

        EXPECT_EQ (info.category, expected[i].category);
        EXPECT_EQ (brindle::toHex (info.classId.data()), brindle::toHex (expected[i].id.data()));
        EXPECT_EQ (info.name, "Dusk Brindle");
        // 0x7FFFFFFF is the SDK's cardinality for "any number of instances".
        EXPECT_EQ (info.cardinality, 0x7FFFFFFF);
        EXPECT_EQ (info.subCategories, "Fx");
        EXPECT_EQ (info.vendor, "Quillon Audio");
        EXPECT_EQ (info.version, "1.0.0");
        EXPECT_EQ (info.sdkVersion, "VST 3.7.2");
        EXPECT_EQ (info.classFlags, 0u);

        // Hosts that read the older, ASCII class information must see the same class.
        PClassInfo2 ascii{};
        // The ASCII query goes to the raw factory, not through the module wrapper, so both paths
        // are tested.
        FUnknownPtr<IPluginFactory2> factory2 (module->getFactory());
        ASSERT_NE (factory2, nullptr);
        ASSERT_EQ (factory2->getClassInfo2 (static_cast<int32> (i), &ascii), kResultOk);
        // Compares all 16 raw bytes, so a single wrong byte fails the test.
        EXPECT_EQ (std::memcmp (ascii.cid, expected[i].id.data(), 16), 0);
        EXPECT_STREQ (ascii.name, "Dusk Brindle");
        EXPECT_STREQ (ascii.subCategories, "Fx");
    }
}

TEST_F (Identity, AudioModuleNamesTheControllerClass)
{
    // The controller ID the audio module reports must equal the ID of the second class listed.
    EXPECT_EQ (brindle::toHex (instance->getControllerClassId().data()),
               brindle::toHex (controllerId.data()));
}
