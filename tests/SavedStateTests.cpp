#include "engine/DuskBrindleAudioProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

namespace
{
const char* const declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

// What a new instance saves: children in identifier order, whole numbers with one decimal.
const std::string newInstanceText = std::string (declaration) +
                                    "<DuskBrindle><PARAM id=\"blend\" value=\"0.25\"/>"
                                    "<PARAM id=\"bypass\" value=\"0.0\"/>"
                                    "<PARAM id=\"character\" value=\"1.0\"/></DuskBrindle>";

struct Settings
{
    float blend, character, bypass;

    bool operator== (const Settings& other) const
    {
        return blend == other.blend && character == other.character && bypass == other.bypass;
    }
};

void PrintTo (const Settings& s, std::ostream* os)
{
    *os << "{ blend " << s.blend << ", character " << s.character << ", bypass " << s.bypass << " }";
}

float valueOf (DuskBrindleAudioProcessor& processor, const char* parameterID)
{
    return processor.apvts.getRawParameterValue (parameterID)->load();
}

Settings settingsOf (DuskBrindleAudioProcessor& processor)
{
    return {valueOf (processor, "blend"), valueOf (processor, "character"), valueOf (processor, "bypass")};
}

void set (DuskBrindleAudioProcessor& processor, const char* parameterID, float realValue)
{
    auto* parameter = processor.apvts.getParameter (parameterID);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
}

void apply (DuskBrindleAudioProcessor& processor, const Settings& settings)
{
    set (processor, "blend", settings.blend);
    set (processor, "character", settings.character);
    set (processor, "bypass", settings.bypass);
}

juce::MemoryBlock savedBlockOf (DuskBrindleAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (DuskBrindleAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

juce::uint32 wordAt (const juce::MemoryBlock& block, size_t offset)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + offset);
}

std::string textOf (const juce::MemoryBlock& block)
{
    return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
}

// A block framed the way the plug-in frames its own, around any text.
juce::MemoryBlock blockWithText (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) 0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock documentBlock (const std::string& rootAndChildren)
{
    return blockWithText (declaration + rootAndChildren);
}

juce::MemoryBlock fixture (const char* name)
{
    juce::MemoryBlock block;
    juce::File (DUSK_BRINDLE_TEST_FIXTURES).getChildFile (name).loadFileAsData (block);
    return block;
}

const Settings someSettings{0.1f, 0.0f, 1.0f};
} // namespace

TEST (SavedState, NewInstanceWritesTheFirstVersionsBlock)
{
    DuskBrindleAudioProcessor processor;
    const auto block = savedBlockOf (processor);

    ASSERT_EQ (block.getSize(), 174u);
    EXPECT_EQ (wordAt (block, 0), 0x21324356u);
    EXPECT_EQ (wordAt (block, 4), 165u);
    EXPECT_EQ (textOf (block), newInstanceText);
    EXPECT_EQ (block[173], 0);

    // The file keeps this version's block, so that a change of format shows here before a project breaks.
    EXPECT_EQ (block, fixture ("state-1.0.0-new-instance.bin"));
}

TEST (SavedState, ProjectsOfTheFirstVersionStillLoad)
{
    DuskBrindleAudioProcessor processor;
    const auto old = fixture ("state-1.0.0-silk-mix-10-bypassed.bin");
    ASSERT_GT (old.getSize(), 9u);

    restore (processor, old);

    EXPECT_EQ (settingsOf (processor), (Settings{0.1f, 0.0f, 1.0f}));
    EXPECT_EQ (savedBlockOf (processor), old);
}

TEST (SavedState, SaveRestoreSaveKeepsBytesAndValues)
{
    const Settings table[]{
        {0.25f, 1.0f, 0.0f},  {0.1f, 0.0f, 0.0f},   {0.001f, 2.0f, 1.0f}, {0.0f, 0.0f, 1.0f},
        {0.123f, 1.0f, 1.0f}, {0.249f, 2.0f, 0.0f}, {0.05f, 0.0f, 1.0f},
    };

    for (const auto& settings : table)
    {
        SCOPED_TRACE (::testing::PrintToString (settings));

        DuskBrindleAudioProcessor original;
        apply (original, settings);
        const auto saved = savedBlockOf (original);

        DuskBrindleAudioProcessor reopened;
        restore (reopened, saved);

        EXPECT_EQ (settingsOf (reopened), settingsOf (original));
        EXPECT_EQ (savedBlockOf (reopened), saved);
    }
}

TEST (SavedState, WritesTheWidenedSinglePrecisionValue)
{
    DuskBrindleAudioProcessor processor;

    set (processor, "blend", 0.1f);
    EXPECT_NE (textOf (savedBlockOf (processor)).find ("value=\"0.1000000014901161\""), std::string::npos);

    set (processor, "blend", 0.001f);
    EXPECT_NE (textOf (savedBlockOf (processor)).find ("value=\"0.001000000047497451\""), std::string::npos);
}

TEST (SavedState, UnusableBlocksChangeNothing)
{
    const auto good = documentBlock ("<DuskBrindle><PARAM id=\"blend\" value=\"0.2\"/></DuskBrindle>");

    auto withWord = [&good] (size_t offset, juce::uint32 word)
    {
        auto block = good;
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian (word);
        block.copyFrom (&littleEndian, (int) offset, 4);
        return block;
    };

    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
    };

    const Case cases[]{
        {"empty", {}},
        {"eight bytes", juce::MemoryBlock (good.getData(), 8)},
        {"other magic", withWord (0, 0x21324357)},
        {"length zero", withWord (4, 0)},
        {"length negative", withWord (4, 0xFFFFFFFF)},
        // JUCE's reader lets a closing tag go unfinished, so these cut before the root's closing tag.
        {"cut inside the text", juce::MemoryBlock (good.getData(), good.getSize() - 26)},
        {"length cuts the text", withWord (4, (juce::uint32) good.getSize() - 25)},
        {"not XML", blockWithText ("DuskBrindle blend=0.2")},
        {"other root", documentBlock ("<OtherPlugin><PARAM id=\"blend\" value=\"0.2\"/></OtherPlugin>")},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        DuskBrindleAudioProcessor processor;
        apply (processor, someSettings);
        const auto before = savedBlockOf (processor);

        restore (processor, c.block);

        EXPECT_EQ (settingsOf (processor), someSettings);
        EXPECT_EQ (savedBlockOf (processor), before);
    }
}

TEST (SavedState, RootNameInOtherLetterCaseIsAcceptedAndKept)
{
    DuskBrindleAudioProcessor processor;

    restore (processor, documentBlock ("<duskBRINDLE><PARAM id=\"blend\" value=\"0.2\"/></duskBRINDLE>"));

    EXPECT_FLOAT_EQ (valueOf (processor, "blend"), 0.2f);
    const auto text = textOf (savedBlockOf (processor));
    EXPECT_EQ (text.rfind (std::string (declaration) + "<duskBRINDLE>", 0), 0u);
    EXPECT_NE (text.find ("</duskBRINDLE>"), std::string::npos);
}

TEST (SavedState, ValuesAreLimitedAndSnappedToTheirGrid)
{
    struct Case
    {
        const char* parameterID;
        const char* text;
        float expected;
    };

    const Case cases[]{
        {"blend", "0.3", 0.25f},     {"blend", "-1", 0.0f},    {"blend", "0.1234", 0.123f},
        {"blend", "0.1236", 0.124f}, {"character", "5", 2.0f}, {"character", "-3", 0.0f},
        {"character", "0.6", 1.0f},  {"bypass", "0.7", 1.0f},  {"bypass", "0.2", 0.0f},
        {"blend", "inf", 0.25f},     {"blend", "-inf", 0.0f},  {"blend", "tame", 0.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.parameterID) + " " + c.text);

        DuskBrindleAudioProcessor processor;
        restore (processor, documentBlock (std::string ("<DuskBrindle><PARAM id=\"") + c.parameterID +
                                           "\" value=\"" + c.text + "\"/></DuskBrindle>"));

        EXPECT_NEAR (valueOf (processor, c.parameterID), c.expected, 1.0e-6f);
    }
}

TEST (SavedState, MissingChildKeepsAndMissingValueResets)
{
    DuskBrindleAudioProcessor processor;
    apply (processor, someSettings);

    restore (processor, documentBlock ("<DuskBrindle><PARAM id=\"blend\"/></DuskBrindle>"));

    EXPECT_EQ (settingsOf (processor), (Settings{0.25f, someSettings.character, someSettings.bypass}));
}

TEST (SavedState, BytesAfterTheTerminatorAreIgnored)
{
    DuskBrindleAudioProcessor original;
    apply (original, someSettings);
    auto block = savedBlockOf (original);
    block.append ("<DuskBrindle><PARAM id=\"blend\" value=\"0.0\"/></DuskBrindle>", 40);

    DuskBrindleAudioProcessor processor;
    restore (processor, block);

    EXPECT_EQ (settingsOf (processor), someSettings);
}

TEST (SavedState, UnknownChildrenAndAttributesComeBackInTheNextBlock)
{
    const std::string restored =
        "<DuskBrindle edition=\"2\"><PARAM id=\"character\" value=\"2\" colour=\"amber\"/>"
        "<Panel width=\"900\"><Note text=\"a &amp; b\"/></Panel>"
        "<PARAM id=\"blend\" value=\"0.2\"/></DuskBrindle>";

    DuskBrindleAudioProcessor processor;
    restore (processor, documentBlock (restored));

    EXPECT_EQ (settingsOf (processor), (Settings{0.2f, 2.0f, 0.0f}));

    // The document's order and texts stay; the parameter it did not name follows at the end.
    EXPECT_EQ (textOf (savedBlockOf (processor)),
               std::string (declaration) +
                   "<DuskBrindle edition=\"2\"><PARAM id=\"character\" value=\"2\" colour=\"amber\"/>"
                   "<Panel width=\"900\"><Note text=\"a &amp; b\"/></Panel>"
                   "<PARAM id=\"blend\" value=\"0.2\"/><PARAM id=\"bypass\" value=\"0.0\"/></DuskBrindle>");
}

TEST (SavedState, ParameterTheDocumentDoesNotNameIsSavedWithTheValueItKept)
{
    DuskBrindleAudioProcessor processor;
    set (processor, "character", 0.0f);
    savedBlockOf (processor); // the parameter state has now written character's change into its tree

    restore (processor, documentBlock ("<DuskBrindle><PARAM id=\"blend\" value=\"0.2\"/></DuskBrindle>"));
    const auto saved = savedBlockOf (processor);

    EXPECT_NE (textOf (saved).find ("<PARAM id=\"character\" value=\"0.0\"/>"), std::string::npos);

    DuskBrindleAudioProcessor reopened;
    restore (reopened, saved);
    EXPECT_EQ (settingsOf (reopened), settingsOf (processor));
}

TEST (SavedState, HostileDocumentsAreIgnored)
{
    std::string deep = "<DuskBrindle>";
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";

    // JUCE expands an entity's inner references by position, and this one comes back to itself for ever.
    const std::string recursiveEntity = "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY b \"&xb;\">]>";

    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
    };

    const Case cases[]{
        {"NaN value", documentBlock ("<DuskBrindle><PARAM id=\"blend\" value=\"nan\"/></DuskBrindle>")},
        {"negative NaN", documentBlock ("<DuskBrindle><PARAM id=\"bypass\" value=\"-NaN\"/></DuskBrindle>")},
        {"value given twice",
         documentBlock ("<DuskBrindle><PARAM id=\"blend\" value=\"0.2\" value=\"0.05\"/></DuskBrindle>")},
        {"value given plain and coded",
         documentBlock (
             "<DuskBrindle><PARAM id=\"blend\" value=\"0.2\" base64:value=\"1.A\"/></DuskBrindle>")},
        {"identifier given twice",
         documentBlock ("<DuskBrindle><PARAM id=\"blend\" id=\"bypass\" value=\"1\"/></DuskBrindle>")},
        {"nested without end", documentBlock (deep)},
        {"document type with entities",
         blockWithText (recursiveEntity +
                        "<DuskBrindle><PARAM id=\"blend\" value=\"0.2\" note=\"&b;\"/></DuskBrindle>")},
        {"broken UTF-8 at the end",
         documentBlock ("<DuskBrindle><PARAM id=\"blend\" value=\"0.2\"/><?p\xD2")},
        {"broken UTF-8 in a value",
         documentBlock ("<DuskBrindle><PARAM id=\"blend\" value=\"0.2\" note=\"\xD2x\"/></DuskBrindle>")},
        {"name in overlong UTF-8",
         documentBlock ("<DuskBrindle><PAR\xC1\x81M id=\"blend\" value=\"0.2\"/></DuskBrindle>")},
        {"text ends in a character reference", documentBlock ("<DuskBrindle>&#x4")},
        {"reference at the end of an entity read as markup",
         documentBlock ("<DuskBrindle>&<a>&#x4;<PARAM id=\"blend\" value=\"0.2\"/></DuskBrindle>")},
        {"instruction before text",
         documentBlock ("<DuskBrindle><?tame?>x<PARAM id=\"blend\"/></DuskBrindle>")},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        DuskBrindleAudioProcessor processor;
        apply (processor, someSettings);
        const auto before = savedBlockOf (processor);

        // JUCE's reader would loop for ever on one of these: a bounded wait turns that into a failure, and
        // the run ends there because the stuck restore cannot be called back.
        std::promise<void> done;
        std::thread ([&] { restore (processor, c.block), done.set_value(); }).detach();

        if (done.get_future().wait_for (std::chrono::seconds (20)) != std::future_status::ready)
        {
            std::fprintf (stderr, "Restoring \"%s\" never returned\n", c.what);
            std::_Exit (1);
        }

        EXPECT_EQ (settingsOf (processor), someSettings);
        EXPECT_EQ (savedBlockOf (processor), before);
    }
}

TEST (SavedState, DocumentWhoseSavedBlockWouldBeRefusedIsIgnored)
{
    // Without a declaration and without the parameters, this text has 256 tags; its saved block would add
    // the declaration and three parameters and so have more than the plug-in reads.
    auto documentWithNotes = [] (int notes)
    {
        std::string text = "<DuskBrindle>";
        for (int i = 0; i < notes; ++i)
            text += "<n/>";
        return blockWithText (text + "</DuskBrindle>");
    };

    DuskBrindleAudioProcessor processor;
    apply (processor, someSettings);
    const auto before = savedBlockOf (processor);

    restore (processor, documentWithNotes (254));
    EXPECT_EQ (savedBlockOf (processor), before);

    restore (processor, documentWithNotes (250));
    const auto saved = savedBlockOf (processor);
    EXPECT_NE (saved, before);

    DuskBrindleAudioProcessor reopened;
    restore (reopened, saved);
    EXPECT_EQ (settingsOf (reopened), someSettings);
    EXPECT_EQ (savedBlockOf (reopened), saved);
}

TEST (SavedState, WideDocumentsOfOrdinaryShapeStillLoad)
{
    std::string wide = "<DuskBrindle>";
    for (int i = 0; i < 200; ++i)
        wide += "<Note n=\"" + std::to_string (i) + "\"/>";
    wide += "<!-- kept <apart> --><PARAM id=\"blend\" value=\"0.2\"/></DuskBrindle>";

    DuskBrindleAudioProcessor processor;
    restore (processor, documentBlock (wide));

    EXPECT_FLOAT_EQ (valueOf (processor, "blend"), 0.2f);
}

TEST (SavedState, ResavedBlocksDoNotDependOnTheInstanceThatRestoredThem)
{
    struct Case
    {
        const char* parameterID;
        float earlier;
        const char* text; // none: a child without value
        float restored;
        bool textKept;
    };

    const Case cases[]{
        {"character", 2.0f, "5", 2.0f, false},
        {"bypass", 1.0f, "0.7", 1.0f, false},
        {"blend", 0.25f, "0.3", 0.25f, false},
        {"blend", 0.123f, "0.1234", 0.123f, false},
        {"character", 2.0f, "1e999", 2.0f, false},
        {"blend", 0.25f, nullptr, 0.25f, false},
        // A text that reads as exactly the value it sets stays as it was written.
        {"blend", 0.2f, "0.2", 0.2f, true},
    };

    for (const auto& c : cases)
    {
        const std::string id = c.parameterID;
        const auto valueAttribute =
            c.text == nullptr ? std::string() : " value=\"" + std::string (c.text) + "\"";
        SCOPED_TRACE (id + valueAttribute);

        // Each instance has saved its settings once, so that JUCE has written them into its state, as it
        // has in a host long before a project is loaded.
        DuskBrindleAudioProcessor first;
        set (first, c.parameterID, c.earlier);
        savedBlockOf (first);
        restore (first, documentBlock ("<DuskBrindle><PARAM id=\"" + id + "\"" + valueAttribute +
                                       "/></DuskBrindle>"));
        EXPECT_EQ (valueOf (first, c.parameterID), c.restored);

        // Written as JUCE writes any value that changed.
        const auto savedText =
            c.textKept ? std::string (c.text) : juce::var (c.restored).toString().toStdString();
        const auto saved = savedBlockOf (first);
        EXPECT_NE (textOf (saved).find ("<PARAM id=\"" + id + "\" value=\"" + savedText + "\"/>"),
                   std::string::npos);

        DuskBrindleAudioProcessor fresh;
        restore (fresh, saved);
        EXPECT_EQ (savedBlockOf (fresh), saved);

        DuskBrindleAudioProcessor holdingOtherSettings;
        apply (holdingOtherSettings, someSettings);
        savedBlockOf (holdingOtherSettings);
        restore (holdingOtherSettings, saved);
        EXPECT_EQ (savedBlockOf (holdingOtherSettings), saved);
    }
}
