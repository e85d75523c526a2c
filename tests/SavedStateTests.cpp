#include "engine/DuskBrindleAudioProcessor.h"
#include "engine/SavedStateGuard.h"
#include "engine/ValueText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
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

    bool operator!= (const Settings& other) const { return !(*this == other); }
};

void PrintTo (const Settings& s, std::ostream* os)
{
    *os << "{ blend " << s.blend << ", character " << s.character << ", bypass " << s.bypass << " }";
}

float valueOf (const juce::AudioProcessorValueTreeState& apvts, const char* parameterID)
{
    return apvts.getRawParameterValue (parameterID)->load();
}

float valueOf (DuskBrindleAudioProcessor& processor, const char* parameterID)
{
    return valueOf (processor.apvts, parameterID);
}

Settings settingsOf (const juce::AudioProcessorValueTreeState& apvts)
{
    return {valueOf (apvts, "blend"), valueOf (apvts, "character"), valueOf (apvts, "bypass")};
}

Settings settingsOf (DuskBrindleAudioProcessor& processor)
{
    return settingsOf (processor.apvts);
}

void set (juce::AudioProcessorValueTreeState& apvts, const char* parameterID, float realValue)
{
    auto* parameter = apvts.getParameter (parameterID);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
}

void set (DuskBrindleAudioProcessor& processor, const char* parameterID, float realValue)
{
    set (processor.apvts, parameterID, realValue);
}

void apply (juce::AudioProcessorValueTreeState& apvts, const Settings& settings)
{
    set (apvts, "blend", settings.blend);
    set (apvts, "character", settings.character);
    set (apvts, "bypass", settings.bypass);
}

void apply (DuskBrindleAudioProcessor& processor, const Settings& settings)
{
    apply (processor.apvts, settings);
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

// A fresh instance restored from the block that the original saves holds its settings and saves the
// very same bytes.
void expectReopensInTheSameBytes (DuskBrindleAudioProcessor& original)
{
    const auto saved = savedBlockOf (original);

    DuskBrindleAudioProcessor reopened;
    restore (reopened, saved);

    EXPECT_EQ (settingsOf (reopened), settingsOf (original));
    EXPECT_EQ (savedBlockOf (reopened), saved);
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
        expectReopensInTheSameBytes (original);
    }
}

// Rewriting restored values must never touch one that the plug-in wrote itself: every value a host can
// give "blend", also between its steps, comes back from a fresh instance in the very same bytes.
TEST (SavedState, EveryValueAHostCanSetIsResavedByteForByte)
{
    for (int step = 0; step <= 1000; ++step)
    {
        SCOPED_TRACE (step);

        DuskBrindleAudioProcessor original;
        original.apvts.getParameter ("blend")->setValueNotifyingHost ((float) step / 1000.0f);
        set (original, "character", (float) (step % 3));
        expectReopensInTheSameBytes (original);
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
    const std::string recursiveSubset = "[<!ENTITY b \"&xb;\">]";
    const std::string usesTheEntity =
        "<DuskBrindle><PARAM id=\"blend\" value=\"0.2\" note=\"&b;\"/></DuskBrindle>";

    // Each reference makes JUCE compare its name with every word of the subset: about 30 million
    // comparisons on every load of this block.
    std::string manyWords;
    for (int i = 0; i < 30000; ++i)
        manyWords += " w";

    std::string manyReferences;
    for (int i = 0; i < 1000; ++i)
        manyReferences += "&w;";

    const auto inRoot = [] (const std::string& content) {
        return documentBlock ("<DuskBrindle>" + content +
                              "<PARAM id=\"blend\" value=\"0.2\"/></DuskBrindle>");
    };

    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
        // Refused only once JUCE has read it: its tree would make the parameter state or the next saved
        // block tell another story than the settings in force.
        bool refusedAfterReading = false;
    };

    const Case cases[]{
        {"NaN value", documentBlock ("<DuskBrindle><PARAM id=\"blend\" value=\"nan\"/></DuskBrindle>"), true},
        {"negative NaN", documentBlock ("<DuskBrindle><PARAM id=\"bypass\" value=\"-NaN\"/></DuskBrindle>"),
         true},
        {"value given twice",
         documentBlock ("<DuskBrindle><PARAM id=\"blend\" value=\"0.2\" value=\"0.05\"/></DuskBrindle>"),
         true},
        {"value given plain and coded",
         documentBlock (
             "<DuskBrindle><PARAM id=\"blend\" value=\"0.2\" base64:value=\"1.A\"/></DuskBrindle>"),
         true},
        {"identifier given twice",
         documentBlock ("<DuskBrindle><PARAM id=\"blend\" id=\"bypass\" value=\"1\"/></DuskBrindle>"), true},
        {"nested without end", documentBlock (deep)},

        // Document types: JUCE reads entity declarations from the subset between '[' and ']'.
        {"document type with entities",
         blockWithText ("<?xml version=\"1.0\"?><!DOCTYPE d " + recursiveSubset + ">" + usesTheEntity)},
        {"document type with entities after one in a comment",
         blockWithText ("<!-- <!DOCTYPE x> --><!DOCTYPE d " + recursiveSubset + ">" + usesTheEntity)},
        // JUCE's document type runs to the '>' that balances the '<'s inside it.
        {"document type with markup before its entities",
         blockWithText ("<!DOCTYPE d <x>" + recursiveSubset + ">" + usesTheEntity)},
        {"document type with a subset of words and references to them",
         blockWithText ("<!DOCTYPE d [" + manyWords + " ]><DuskBrindle note=\"" + manyReferences +
                        "\"><PARAM id=\"blend\" value=\"0.2\"/></DuskBrindle>")},

        {"broken UTF-8 at the end",
         documentBlock ("<DuskBrindle><PARAM id=\"blend\" value=\"0.2\"/><?p\xD2")},
        {"broken UTF-8 in a value",
         documentBlock ("<DuskBrindle><PARAM id=\"blend\" value=\"0.2\" note=\"\xD2x\"/></DuskBrindle>")},
        {"name in overlong UTF-8",
         documentBlock ("<DuskBrindle><PAR\xC1\x81M id=\"blend\" value=\"0.2\"/></DuskBrindle>")},

        // A text that ends inside a "&#x" reference: JUCE steps over the character that ends it, here the
        // text's terminator. It reads at most eight hex digits, in either letter case, after 'x' or 'X'.
        {"text ends in a character reference", documentBlock ("<DuskBrindle>&#x4")},
        {"text ends in a character reference with 'X'", documentBlock ("<DuskBrindle>&#X4")},
        {"text ends in a character reference, a lower-case digit", documentBlock ("<DuskBrindle>&#xf")},
        {"text ends in a character reference, an upper-case digit", documentBlock ("<DuskBrindle>&#xF")},
        {"text ends in a character reference of eight digits", documentBlock ("<DuskBrindle>&#x1234abcd")},
        // JUCE reads "&<" up to the next ';' as markup, in a string of its own that ends there.
        {"reference at the end of an entity read as markup",
         documentBlock ("<DuskBrindle>&<a>&#x4;<PARAM id=\"blend\" value=\"0.2\"/></DuskBrindle>")},
        {"reference at the end of the second entity read as markup", inRoot ("&<n/>;&<a>&#x4;")},

        // An instruction that JUCE, stepping over white space, comments and further instructions, finds
        // followed by text: inside an element its reader loops for ever there.
        {"instruction before text", inRoot ("<?tame?>x")},
        {"instruction, a comment, then text", inRoot ("<?tame?><!-- c -->x")},
        {"instruction, two comments, then text", inRoot ("<?tame?><!--c--><!--d-->x")},
        // JUCE steps over no other character than ' ' and '\t' to '\r'.
        {"instruction, then a control character", inRoot ("<?tame?>\x01")},
        {"instruction followed by text, and a later one that is not",
         documentBlock ("<DuskBrindle><?tame?>x<PARAM id=\"blend\" value=\"0.2\"/><?later?></DuskBrindle>")},
        // JUCE looks for the end of a comment or an instruction after its opening marks, and takes the first.
        {"comment whose first '-->' overlaps its '<!--'", inRoot ("<?tame?><!---><n/>-->x")},
        {"instruction whose first '?>' overlaps its '<?'", inRoot ("<?><n/>?>x")},
        {"comment closed twice, with text between", inRoot ("<?tame?><!-- a -->x<!-- b -->")},
        {"instruction closed twice, with text between", inRoot ("<?tame?>x<?b?>")},
        // JUCE reads these as '<', where no check of the bytes sees one.
        {"instruction before text, its '<' overlong in two bytes",
         documentBlock ("<DuskBrindle>\xC0\xBC?tame?>x<PARAM id=\"blend\"/></DuskBrindle>")},
        {"instruction before text, its '<' overlong in three bytes",
         documentBlock ("<DuskBrindle>\xE0\x80\xBC?tame?>x<PARAM id=\"blend\"/></DuskBrindle>")},
        {"instruction before text, its '<' overlong in four bytes",
         documentBlock ("<DuskBrindle>\xF0\x80\x80\xBC?tame?>x<PARAM id=\"blend\"/></DuskBrindle>")},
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

        // JUCE reading past the end of its copy of the text shows nowhere outside a sanitizer, so the
        // guard's own verdict is checked too: such a block must not reach JUCE's reader at all.
        if (!c.refusedAfterReading)
        {
            EXPECT_FALSE (SavedStateGuard::isSafeToRead (c.block.getData(), (int) c.block.getSize()));
        }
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

namespace
{
// The settings that the documents below set: unlike someSettings in every parameter, so that a restore
// that was applied shows.
const std::string documentParameters = "<PARAM id=\"blend\" value=\"0.2\"/><PARAM id=\"bypass\" value=\"1\"/>"
                                       "<PARAM id=\"character\" value=\"2\"/>";

std::string rootWith (const std::string& attributes, const std::string& content = {})
{
    return "<DuskBrindle" + attributes + ">" + content + documentParameters + "</DuskBrindle>";
}

std::string distinctAttributes (int count)
{
    std::string attributes;

    for (int i = 0; i < count; ++i)
        attributes += " z" + std::to_string (i) + "=\"\"";

    return attributes;
}

std::string repeated (const std::string& item, int count)
{
    std::string all;
    all.reserve (item.size() * (size_t) count);

    for (int i = 0; i < count; ++i)
        all += item;

    return all;
}

// The plug-in's parameters in JUCE's own parameter state, restored as JUCE alone restores a block.
class PlainJuceProcessor final : public juce::AudioProcessor
{
public:
    PlainJuceProcessor()
        : apvts (*this, nullptr, "DuskBrindle", DuskBrindleAudioProcessor::createParameterLayout())
    {
    }

    void setStateInformation (const void* data, int sizeInBytes) override
    {
        if (const auto xml = getXmlFromBinary (data, sizeInBytes))
            if (xml->hasTagName (apvts.state.getType()))
                apvts.replaceState (juce::ValueTree::fromXml (*xml));
    }

    void getStateInformation (juce::MemoryBlock&) override {}
    const juce::String getName() const override { return "Plain JUCE"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    juce::AudioProcessorValueTreeState apvts;
};
} // namespace

TEST (SavedState, HostileSizesAreRefused)
{
    const std::string deepText = repeated ("<d>" + std::string (40000, 't'), 250) + repeated ("</d>", 250);

    struct Case
    {
        const char* what;
        std::string text;
    };

    const Case cases[]{
        {"200 000 distinct attributes", rootWith (distinctAttributes (200000))},
        {"2 000 000 repeated attributes", rootWith (repeated (" a=\"\"", 2000000))},
        {"one value of 10 MB", rootWith (" note=\"" + std::string (10 << 20, 'x') + "\"")},
        {"10 MB of text, 250 elements deep", rootWith ({}, deepText)},
        // Within the size, beyond the counts.
        {"5 000 distinct attributes in 45 KB", rootWith (distinctAttributes (5000))},
        {"4 000 references without their ';'", rootWith ({}, std::string (4000, '&'))},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        DuskBrindleAudioProcessor processor;
        apply (processor, someSettings);
        const auto before = savedBlockOf (processor);

        restore (processor, documentBlock (c.text));

        EXPECT_EQ (settingsOf (processor), someSettings);
        EXPECT_EQ (savedBlockOf (processor), before);
    }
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

TEST (SavedState, WellFormedBlocksLoadAsPlainJuceLoadsThem)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool loads = true;
    };

    const Case cases[]{
        {"instruction before an element", declaration + rootWith ({}, "<?tame?> ")},
        {"instruction after the root's end tag", declaration + rootWith ({}) + "<?tame?> "},
        {"instructions and comments before the root",
         std::string (declaration) + "<!--a--><?x?> <?y?><!--b--> " + rootWith ({})},
        {"document type", "<?xml version=\"1.0\"?><!DOCTYPE DuskBrindle> " + rootWith ({})},
        {"document type naming a file",
         "<!DOCTYPE DuskBrindle SYSTEM \"dusk.dtd\">" + rootWith ({}, "&unknown;")},
        {"'<' in a comment before an instruction",
         std::string (declaration) + "<!-- a<b --><?tame?>" + rootWith ({})},
        {"'<' in a comment inside the root", declaration + rootWith ({}, "<!-- 3 < 4 --><?tame?>")},
        {"\"&<\" in a comment", declaration + rootWith ({}, "<!-- R&<D -->")},
        {"\"&<\" in a comment, and a reference after it",
         declaration + rootWith (" note=\"&amp;\"", "<!-- R&<D -->")},
        {"\"&<\" read as markup", declaration + rootWith ({}, "&<Note n=\"1\"/>;")},
        // JUCE's parameter state reads only a child's "id" and "value"; a property given twice elsewhere is
        // written once, and reads back as it was read.
        {"properties given twice on the root, on a parameter and below",
         declaration + rootWith (" r=\"1\" r=\"2\"", "<PARAM id=\"blend\" value=\"0.2\" c=\"1\" c=\"2\"/>"
                                                     "<Panel><n a=\"1\" a=\"2\"/></Panel>")},

        // Still refused. JUCE steps over broken UTF-8 in two ways that disagree: the same byte in a comment
        // sends it past the end of the text.
        {"ISO-8859-1 with a Latin-1 byte in an unknown attribute",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + rootWith (" note=\"caf\xE9 au lait\""), false},
        // JUCE knows an entity declaration in an internal subset by a letter case that depends on the
        // host's locale, and compares every reference with every word of the subset.
        {"document type with an internal subset",
         "<!DOCTYPE DuskBrindle [<!ELEMENT DuskBrindle ANY>]>" + rootWith ({}), false},
        // A comment can't be told from an attribute value without reading the document as JUCE does.
        {"instruction followed by text in a comment", declaration + rootWith ({}, "<!-- <?x?> y -->"), false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto block = blockWithText (c.text);

        PlainJuceProcessor plain;
        apply (plain.apvts, someSettings);
        plain.setStateInformation (block.getData(), (int) block.getSize());
        ASSERT_NE (settingsOf (plain.apvts), someSettings) << "plain JUCE reads nothing from it";

        DuskBrindleAudioProcessor guarded;
        apply (guarded, someSettings);
        restore (guarded, block);

        EXPECT_EQ (settingsOf (guarded), c.loads ? settingsOf (plain.apvts) : someSettings);
    }
}

namespace
{
/*  What the guard's bounds must keep: a block that the plug-in accepts reopens, from the block it then
    saves, with the same settings, and so does the block it saves once the values have the longest texts
    that JUCE writes for them. Returns whether the block was accepted.
*/
bool acceptsAndReopens (const juce::MemoryBlock& block)
{
    DuskBrindleAudioProcessor processor;
    apply (processor, someSettings);
    restore (processor, block);

    if (settingsOf (processor) == someSettings)
        return false;

    const auto saved = savedBlockOf (processor);
    DuskBrindleAudioProcessor reopened;
    restore (reopened, saved);
    EXPECT_EQ (settingsOf (reopened), settingsOf (processor));
    EXPECT_EQ (savedBlockOf (reopened), saved);

    apply (processor, {0.001f, 0.0f, 0.0f});
    DuskBrindleAudioProcessor reopenedAfterChanges;
    restore (reopenedAfterChanges, savedBlockOf (processor));
    EXPECT_EQ (settingsOf (reopenedAfterChanges), settingsOf (processor));

    return true;
}
} // namespace

TEST (SavedState, BlocksAcceptedAtTheCountBoundsReopenWithTheirSettings)
{
    auto notes = [] (int count) { return repeated ("<n/>", count); };
    auto references = [] (int count) { return " note=\"" + repeated ("&amp;", count) + "\""; };

    // The saved block adds the XML declaration (one tag, two attributes), the parameters the document
    // does not name, and a reference for each '>' in an attribute value. So saved, a document with n notes
    // has n + 6 tags, one with n attributes on its root n + 8 attributes; at most 256 tags, 1024
    // attributes and 1024 references are read.
    struct Family
    {
        const char* what;
        std::function<std::string (int)> document;
        int lastAccepted;
    };

    const Family families[]{
        {"tags", [&] (int n) { return declaration + rootWith ({}, notes (n)); }, 250},
        {"tags, without the declaration", [&] (int n) { return rootWith ({}, notes (n)); }, 250},
        {"tags, without the declaration or two parameters",
         [&] (int n)
         { return "<DuskBrindle>" + notes (n) + "<PARAM id=\"blend\" value=\"0.2\"/></DuskBrindle>"; },
         250},
        {"attributes", [] (int n) { return declaration + rootWith (distinctAttributes (n)); }, 1016},
        {"attributes, without the declaration", [] (int n) { return rootWith (distinctAttributes (n)); },
         1016},
        {"references", [&] (int n) { return declaration + rootWith (references (n)); }, 1024},
        {"references, and a '>' that the saved block writes as one",
         [&] (int n) { return declaration + rootWith (references (n) + " mark=\">\""); }, 1023},
    };

    for (const auto& family : families)
    {
        for (int n = family.lastAccepted - 2; n <= family.lastAccepted + 2; ++n)
        {
            SCOPED_TRACE (std::string (family.what) + ", " + std::to_string (n));
            EXPECT_EQ (acceptsAndReopens (blockWithText (family.document (n))), n <= family.lastAccepted);
        }
    }
}

TEST (SavedState, BlocksAcceptedAtTheSizeBoundReopenWithTheirSettings)
{
    constexpr auto bound = 65536; // bytes of XML text

    // Documents of a given size, grown by a long value or a long name.
    auto withValue = [] (const std::string& head, int size)
    {
        const auto bare = head + rootWith (" note=\"\"");
        return head + rootWith (" note=\"" + std::string ((size_t) size - bare.size(), 'v') + "\"");
    };

    auto withName = [] (const std::string& head, int size)
    {
        const auto bare = head + rootWith (" n=\"\"");
        return head + rootWith (" n" + std::string ((size_t) size - bare.size(), 'n') + "=\"\"");
    };

    struct Family
    {
        const char* what;
        std::function<std::string (int)> document;
    };

    const Family families[]{
        {"a long value", [&] (int size) { return withValue (declaration, size); }},
        {"a long value, without the declaration", [&] (int size) { return withValue ({}, size); }},
        {"a long name", [&] (int size) { return withName (declaration, size); }},
        // JUCE writes a binary value under the name "base64:value", and leaves it so until the parameter
        // changes. The other values are as long as the room kept for them, so that only the name counts.
        {"a value in base64, without the declaration",
         [] (int size)
         {
             const auto coded = juce::MemoryBlock (40).toBase64Encoding().toStdString();
             const std::string head = "<DuskBrindle note=\"";
             const auto tail = "\"><PARAM id=\"blend\" base64:value=\"" + coded +
                               "\"/><PARAM id=\"bypass\" value=\"1.0000000000000000000000\"/>"
                               "<PARAM id=\"character\" value=\"2.0000000000000000000000\"/></DuskBrindle>";
             return head + std::string ((size_t) size - head.size() - tail.size(), 'v') + tail;
         }},
    };

    for (const auto& family : families)
    {
        // The saved block adds the declaration when it is missing, and room for the values to grow, so the
        // largest document accepted is somewhat smaller than the bound.
        constexpr auto smallest = bound - 120;
        auto largestAccepted = smallest - 1;

        for (int size = smallest; size <= bound + 1; ++size)
        {
            SCOPED_TRACE (std::string (family.what) + ", " + std::to_string (size) + " bytes");
            const auto text = family.document (size);
            ASSERT_EQ (text.size(), (size_t) size);

            if (acceptsAndReopens (blockWithText (text)))
            {
                EXPECT_EQ (largestAccepted, size - 1) << "a smaller document was refused";
                largestAccepted = size;
            }
        }

        SCOPED_TRACE (family.what);
        EXPECT_GE (largestAccepted, smallest);
        EXPECT_LT (largestAccepted, bound);
    }
}

TEST (SavedState, NamesAndValuesInEveryFormOfUtf8ReopenWithTheirSettings)
{
    // 'A' spelt in two, three and four bytes, and the first and last characters of each length.
    struct Case
    {
        const char* what;
        std::string spelling;
        bool accepted;
    };

    const Case cases[]{
        {"overlong in two bytes", "\xC1\x81", false},
        {"overlong in three bytes", "\xE0\x81\x81", false},
        {"overlong in four bytes", "\xF0\x80\x81\x81", false},
        {"U+0080", "\xC2\x80", true},
        {"U+07FF", "\xDF\xBF", true},
        {"U+0800", "\xE0\xA0\x80", true},
        {"U+D7FF", "\xED\x9F\xBF", true},
        {"surrogate U+D800", "\xED\xA0\x80", false},
        {"U+FFFF", "\xEF\xBF\xBF", true},
        {"U+10000", "\xF0\x90\x80\x80", true},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", true},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // JUCE takes an overlong 'A' into a name as the letter it spells. The other characters end a name
        // where the C library calls them no letter, so each also stands in a value, where any may.
        const auto inName = declaration + rootWith ({}, "<N" + c.spelling + " n=\"1\"/>");
        const auto inValue = declaration + rootWith (" note=\"" + c.spelling + "\"");
        const auto acceptedInName = acceptsAndReopens (blockWithText (inName));

        EXPECT_EQ (acceptsAndReopens (blockWithText (inValue)), c.accepted);

        if (!c.accepted)
        {
            EXPECT_FALSE (acceptedInName);
        }
    }
}

// A child without a value sets what JUCE's parameter state sets from it, the parameter's default, and
// saves a block that reopens with the same settings.
TEST (SavedState, AParameterWithoutValueRestoresWhatPlainJuceRestores)
{
    // Every parameter is named, so that JUCE's parameter state sets each from the document.
    const char* const documents[]{
        "<DuskBrindle><PARAM id=\"blend\"/><PARAM id=\"bypass\" value=\"1\"/>"
        "<PARAM id=\"character\" value=\"2\"/></DuskBrindle>",
        "<DuskBrindle><PARAM id=\"blend\" value=\"0.2\"/><PARAM id=\"bypass\" value=\"1\"/>"
        "<PARAM id=\"character\"/></DuskBrindle>",
        "<DuskBrindle><PARAM id=\"blend\" value=\"0.2\"/><PARAM id=\"bypass\"/>"
        "<PARAM id=\"character\" value=\"2\"/></DuskBrindle>",
        "<DuskBrindle><PARAM id=\"character\"/><PARAM id=\"blend\"/><PARAM id=\"bypass\"/></DuskBrindle>",
    };

    for (const auto* document : documents)
    {
        SCOPED_TRACE (document);
        const auto block = documentBlock (document);

        PlainJuceProcessor plain;
        apply (plain.apvts, someSettings);
        plain.setStateInformation (block.getData(), (int) block.getSize());

        DuskBrindleAudioProcessor guarded;
        apply (guarded, someSettings);
        restore (guarded, block);

        EXPECT_EQ (settingsOf (guarded), settingsOf (plain.apvts));
        EXPECT_NE (settingsOf (guarded), someSettings);
        expectReopensInTheSameBytes (guarded);
    }
}

namespace
{
/*  A document in the form that JUCE writes, which saves as the very bytes it was read from: its values
    already take the room that the guard keeps for the longest numbers JUCE writes. The declaration, the
    root and the three parameters bring 6 tags and 8 attributes, the root's note one more; the rest is
    filled in to the counts asked for, and the note's value to the size asked for.
*/
std::string documentInJucesForm (int tags, int attributes, int references, size_t bytes = 0)
{
    const auto head = declaration + std::string ("<DuskBrindle") + distinctAttributes (attributes - 9) +
                      " note=\"" + repeated ("&amp;", references);
    const auto tail = "\">" + repeated ("<n/>", tags - 6) +
                      "<PARAM id=\"blend\" value=\"0.2500000000000000000000\"/>"
                      "<PARAM id=\"bypass\" value=\"0.0000000000000000000000\"/>"
                      "<PARAM id=\"character\" value=\"1.0000000000000000000000\"/></DuskBrindle>";
    const auto filler = bytes > head.size() + tail.size() ? bytes - head.size() - tail.size() : 0;

    return head + std::string (filler, 'v') + tail;
}
} // namespace

// The bounds that the README promises, each just inside and just past: 65536 bytes of XML text, 256 '<',
// 1024 '=' and 1024 '&'.
TEST (SavedState, BlocksAtTheBoundsApplyAndOneMoreIsRefused)
{
    struct Case
    {
        const char* what;
        std::string text;
        size_t size;
        bool applies;
    };

    const Case cases[]{
        {"65536 bytes", documentInJucesForm (6, 9, 0, 65536), 65536, true},
        {"65537 bytes", documentInJucesForm (6, 9, 0, 65537), 65537, false},
        {"256 tags", documentInJucesForm (256, 9, 0), 0, true},
        {"257 tags", documentInJucesForm (257, 9, 0), 0, false},
        {"1024 attributes", documentInJucesForm (6, 1024, 0), 0, true},
        {"1025 attributes", documentInJucesForm (6, 1025, 0), 0, false},
        {"1024 references", documentInJucesForm (6, 9, 1024), 0, true},
        {"1025 references", documentInJucesForm (6, 9, 1025), 0, false},
    };

    const Settings documentSettings{0.25f, 1.0f, 0.0f};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        if (c.size > 0)
        {
            ASSERT_EQ (c.text.size(), c.size);
        }

        DuskBrindleAudioProcessor processor;
        apply (processor, someSettings);
        const auto before = savedBlockOf (processor);
        const auto block = blockWithText (c.text);

        restore (processor, block);

        if (c.applies)
        {
            EXPECT_EQ (settingsOf (processor), documentSettings);
            EXPECT_EQ (savedBlockOf (processor), block);
        }
        else
        {
            EXPECT_EQ (settingsOf (processor), someSettings);
            EXPECT_EQ (savedBlockOf (processor), before);
        }
    }
}

namespace
{
bool holdsTextThatOverflowsJuce (const juce::XmlElement& element)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (ValueText::overflowsJuceReader (element.getAttributeValue (i)))
            return true;

    for (const auto* child : element.getChildIterator())
        if (holdsTextThatOverflowsJuce (*child))
            return true;

    return false;
}
} // namespace

// A value whose exponent overflows JUCE's number reader is read as the number it is, limited and snapped
// like any other, and saved as JUCE writes a changed value. Restored over Mix 40 % (blend 0.1), Dusk and
// the plug-in's bypass on, each of which a row changes.
TEST (SavedState, ValuesWithLongExponentsAreLimitedAndSnappedLikeAnyOther)
{
    // A mantissa of a thousand whole digits is read by JUCE with an exponent raised by 982.
    const auto thousandDigits = "1" + std::string (999, '0');
    const auto threeThousandDigits = "1" + std::string (2999, '0');

    struct Case
    {
        const char* parameterID;
        std::string text;
        float restored;
    };

    const Case cases[]{
        {"blend", "0.2e4294967296", 0.25f},
        {"blend", "1e2187483647", 0.25f},
        {"blend", "0.2e-4294967296", 0.0f},
        {"blend", "1e999999999", 0.25f},
        {"blend", "1e2147483647", 0.25f},
        {"blend", "1e2147483648", 0.25f},
        {"blend", "0.0125e0000000000001", 0.125f},
        {"blend", "0.2e000000000004294967296", 0.25f},
        {"blend", "-0.2e+4294967296", 0.0f},
        {"blend", "0e4294967296", 0.25f},
        {"blend", thousandDigits + "e2147482666", 0.25f},
        {"blend", "-" + threeThousandDigits + "e2147481000", 0.0f},
        {"blend", threeThousandDigits + "e-2147483647", 0.0f},
        {"character", "+1e+9999999999", 2.0f},
        {"character", "2e-4294967296", 0.0f},
        {"bypass", "-1e4294967296", 0.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.parameterID) + " " + c.text.substr (0, 60));

        DuskBrindleAudioProcessor processor;
        apply (processor, {0.1f, 1.0f, 1.0f});
        savedBlockOf (processor); // JUCE writes the settings into its state, as it has long before a load

        restore (processor, documentBlock (std::string ("<DuskBrindle><PARAM id=\"") + c.parameterID +
                                           "\" value=\"" + c.text + "\"/></DuskBrindle>"));
        EXPECT_EQ (valueOf (processor, c.parameterID), c.restored);

        const auto saved = savedBlockOf (processor);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_FALSE (holdsTextThatOverflowsJuce (*xml));

        expectReopensInTheSameBytes (processor);
    }
}
