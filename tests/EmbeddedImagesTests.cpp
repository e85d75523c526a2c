/*
 * Checks the images compiled into the plugin's BinaryData: that the generated name and filename
 * lists hold all six in order, that each is found by its exact name and decodes to the pixel size
 * and alpha the panel draws it at, and that any other name, including empty or null, finds
 * nothing.
 */
#include <BinaryData.h>
#include <cstring>
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace
{
// One expected row per embedded image: its lookup name, source filename, generated data pointer
// and byte size, and its decoded size and whether it has an alpha channel.
struct Resource
{
    const char* name;
    const char* originalFilename;
    const char* data;
    int size;
    int width, height;
    bool hasAlpha;
};

// In resource order, which is the order of both generated lists.
const Resource resources[]{
    {"duskbrindlebg_jpg", "dusk-brindle-bg.jpg", BinaryData::duskbrindlebg_jpg,
     BinaryData::duskbrindlebg_jpgSize, 1774, 660, false},
    {"vuon_jpg", "vu-on.jpg", BinaryData::vuon_jpg, BinaryData::vuon_jpgSize, 1011, 324, false},
    {"switchon_jpg", "switch-on.jpg", BinaryData::switchon_jpg, BinaryData::switchon_jpgSize, 76, 76, false},
    {"pilotlighton_jpg", "pilot-light-on.jpg", BinaryData::pilotlighton_jpg, BinaryData::pilotlighton_jpgSize,
     76, 76, false},
    {"vuneedle_png", "vu-needle.png", BinaryData::vuneedle_png, BinaryData::vuneedle_pngSize, 40, 282, true},
    {"knobssprite_png", "knobs-sprite.png", BinaryData::knobssprite_png, BinaryData::knobssprite_pngSize,
     1887, 111, true},
};
} // namespace

TEST (EmbeddedImages, ListsNameEveryResourceInOrder)
{
    // ASSERT stops the test here, so the loop below never indexes past a shorter list.
    ASSERT_EQ (BinaryData::namedResourceListSize, 6);

    for (int i = 0; i < 6; ++i)
    {
        EXPECT_STREQ (BinaryData::namedResourceList[i], resources[i].name);
        EXPECT_STREQ (BinaryData::originalFilenames[i], resources[i].originalFilename);
    }
}

TEST (EmbeddedImages, EachResourceIsFoundByNameAndDecodesToItsPanelSize)
{
    for (const auto& r : resources)
    {
        int size = -1;
        // The returned pointer is compared with the generated symbol itself, so the lookup must
        // hand back those same bytes.
        EXPECT_EQ (BinaryData::getNamedResource (r.name, size), r.data) << r.name;
        EXPECT_EQ (size, r.size) << r.name;
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (r.name), r.originalFilename);

        const auto image = juce::ImageFileFormat::loadFrom (r.data, (size_t) r.size);
        ASSERT_TRUE (image.isValid()) << r.name;
        EXPECT_EQ (image.getWidth(), r.width) << r.name;
        EXPECT_EQ (image.getHeight(), r.height) << r.name;
        EXPECT_EQ (image.hasAlphaChannel(), r.hasAlpha) << r.name;
    }
}

TEST (EmbeddedImages, LookupByAnythingButTheExactResourceNameFindsNothing)
{
    // Near misses: the source filename, wrong case, a trailing or leading space, a prefix, an
    // empty string and null.
    const char* const notNames[]{"vu-on.jpg", "VUON_JPG", "vuon_jpg ", " vuon_jpg", "vuon", "", nullptr};

    for (const auto* name : notNames)
    {
        // Size starts nonzero, so the check shows a miss writes 0 rather than leaving it alone.
        int size = 4096;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr) << (name != nullptr ? name : "null");
        EXPECT_EQ (size, 0) << (name != nullptr ? name : "null");
    }

    for (const auto* name : {"knobs-sprite.png", "KNOBSSPRITE_PNG", "knobssprite_png ", ""})
        EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (name), nullptr) << name;
}
