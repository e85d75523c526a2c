/*
 * Checks, through a loaded plug-in instance, how its state is saved and how setState treats whole,
 * partial, empty and damaged streams. A saved state is the processor's block followed by a 60-byte
 * client trailer. The byte helpers at the top build such trailers by hand, so the tests can
 * compare them with what getState returns or feed them back in. SavedState adds setFromHost, which
 * sets parameters the way automation does. DamagedTrailer builds on it with a different processor
 * block and the host bypass switched on, so each test can see whether the block was applied and
 * whether the trailer was read.
 */
#include "BundleTest.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <cstring>

using namespace Steinberg;
using namespace contract;

namespace
{
using Bytes = std::vector<uint8_t>;

// Resolved from the string names once, at static initialisation, before any test runs.
const auto mixId = parameterIdFor ("blend");
const auto characterId = parameterIdFor ("character");
const auto bypassId = parameterIdFor ("bypass");

// Size of the trailer that clientTrailer builds when it is given a bypass value: 8 zero bytes, a
// 29-byte tree (16 for the type with its terminator, 2 for the count, 7 for "Bypass" with its
// terminator, 3 for the value, 1 for the child count), an 8-byte length and the 15-byte marker, so
// 8 + 29 + 8 + 15 = 60.
constexpr size_t trailerSize = 60;

// With withTerminator the trailing NUL is copied too, so "Bypass" gives 7 bytes instead of 6; the
// end marker is built without one.
Bytes ascii (const char* text, bool withTerminator = false)
{
    return Bytes (text, text + std::strlen (text) + (withTerminator ? 1 : 0));
}

Bytes concatenate (std::initializer_list<Bytes> parts)
{
    Bytes all;

    for (auto& part : parts)
        all.insert (all.end(), part.begin(), part.end());

    return all;
}

// Least significant byte first, so a tree length of 29 becomes 0x1d followed by seven zero bytes.
Bytes littleEndian64 (uint64_t value)
{
    Bytes bytes;

    for (int i = 0; i < 8; ++i)
        bytes.push_back (static_cast<uint8_t> (value >> (8 * i)));

    return bytes;
}

/** The client's part after the processor's block: eight zero bytes, a value tree, its length and
    the marker. Without a "Bypass" value the tree has no properties at all. */
Bytes clientTrailer (std::optional<bool> hostBypass)
{
    // Without a bypass value the tree is only the type, a zero property count and a zero child
    // count, 18 bytes in all, so that trailer is 49 bytes rather than trailerSize.
    const auto tree = hostBypass.has_value()
                          ? concatenate ({ascii ("JUCEPrivateData", true),
                                          {0x01, 0x01},
                                          ascii ("Bypass", true),
                                          {0x01, 0x01, static_cast<uint8_t> (*hostBypass ? 0x02 : 0x03)},
                                          {0x00}})
                          : concatenate ({ascii ("JUCEPrivateData", true), {0x00}, {0x00}});

    // The length field counts only the tree, not the eight zero bytes in front of it or the marker
    // after it.
    return concatenate ({Bytes (8, 0), tree, littleEndian64 (tree.size()), ascii ("JUCEPrivateData")});
}

// This helper and trailerOf both assume the state holds at least trailerSize bytes and ends in the
// 60-byte form of the trailer; otherwise the split falls in the wrong place.
Bytes processorPart (const Bytes& state)
{
    return Bytes (state.begin(), state.end() - static_cast<std::ptrdiff_t> (trailerSize));
}

Bytes trailerOf (const Bytes& state)
{
    return Bytes (state.end() - static_cast<std::ptrdiff_t> (trailerSize), state.end());
}

// Reads four bytes little-endian from offset; the caller must keep offset + 3 inside the vector.
uint32_t readLE32 (const Bytes& bytes, size_t offset)
{
    return static_cast<uint32_t> (bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
                                  bytes[offset + 3] << 24);
}
} // namespace

class SavedState : public BundleTest
{
protected:
    /** Sets parameters the way a DAW's automation does, through a process call without audio. */
    static void setFromHost (brindle::PluginInstance& plugin,
                             std::initializer_list<std::pair<Vst::ParamID, double>> values)
    {
        // All values go into one change list, so they reach the plug-in in a single
        // flushParameters call.
        auto in = owned (new brindle::ParameterChanges());

        for (auto& [id, value] : values)
            in->add (id, value);

        // A failed flush records a fatal failure but only returns from this helper, so the calling
        // test carries on.
        ASSERT_EQ (plugin.flushParameters (in), kResultTrue);
    }
};

TEST_F (SavedState, NewInstanceSavesTheProcessorBlockThenTheClientTrailer)
{
    const auto state = instance->getState();
    ASSERT_EQ (state.size(), 174u + trailerSize);

    const auto block = processorPart (state);
    EXPECT_EQ (readLE32 (block, 0), 0x21324356u);
    EXPECT_EQ (readLE32 (block, 4), 165u);
    EXPECT_EQ (block.back(), 0);
    EXPECT_EQ (readSavedValue (state, "blend"), 0.25);
    EXPECT_EQ (readSavedValue (state, "bypass"), 0.0);
    EXPECT_EQ (readSavedValue (state, "character"), 1.0);

    // A new instance writes the trailer with "Bypass" present and false, not the shorter tree that
    // has no properties.
    EXPECT_EQ (trailerOf (state), clientTrailer (false));
    EXPECT_EQ (trailerOf (state)[8 + 27], 0x03); // the value byte of "Bypass": false
    EXPECT_EQ (clientTrailer (false).size(), trailerSize);
}

TEST_F (SavedState, HostBypassIsSavedInTheTrailer)
{
    // Only the host bypass changes, so the size stays 174 + 60 and the trailer differs from the
    // default in its value byte alone.
    setFromHost (*instance, {{hostBypassId, 1.0}});

    const auto state = instance->getState();
    EXPECT_EQ (trailerOf (state), clientTrailer (true));
    EXPECT_EQ (state.size(), 174u + trailerSize);
}

TEST_F (SavedState, ABareProcessorBlockIsAppliedAndTheHostBypassKept)
{
    auto source = createInstance();
    setFromHost (*source, {{mixId, 0.5}, {characterId, 0.0}});
    // Only the processor part of the source's state is kept, so setState gets no trailer; the host
    // bypass set on the instance next must survive it.
    const auto bareBlock = processorPart (source->getState());

    setFromHost (*instance, {{hostBypassId, 1.0}});
    EXPECT_EQ (instance->setState (bareBlock), kResultTrue);

    const auto state = instance->getState();
    // value_or(-1.0) turns a missing value into a failed comparison instead of reading an empty
    // optional; the host's 0.5 for the mix reads back here as 0.125.
    EXPECT_NEAR (readSavedValue (state, "blend").value_or (-1.0), 0.125, 1e-6);
    EXPECT_EQ (readSavedValue (state, "character"), 0.0);
    EXPECT_EQ (trailerOf (state), clientTrailer (true));
}

TEST_F (SavedState, ATrailerWithoutBypassSwitchesTheHostBypassOff)
{
    auto source = createInstance();
    setFromHost (*source, {{mixId, 0.5}});
    // The processor part is followed by the 49-byte trailer whose tree has no properties.
    const auto block = concatenate ({processorPart (source->getState()), clientTrailer (std::nullopt)});

    // The host bypass is switched on first, so the test sees the bypass-less trailer turn it off
    // rather than merely leave it off.
    setFromHost (*instance, {{hostBypassId, 1.0}});
    EXPECT_EQ (instance->setState (block), kResultTrue);

    const auto state = instance->getState();
    EXPECT_EQ (trailerOf (state), clientTrailer (false));
    EXPECT_NEAR (readSavedValue (state, "blend").value_or (-1.0), 0.125, 1e-6);
}

TEST_F (SavedState, TheClientPartAloneLeavesTheProcessorAlone)
{
    setFromHost (*instance, {{mixId, 0.5}});
    const auto processorBefore = processorPart (instance->getState());

    // The stream is the 60-byte trailer alone; it must be taken as a trailer only, with the
    // processor's values left as they were.
    EXPECT_EQ (instance->setState (clientTrailer (true)), kResultTrue);

    const auto state = instance->getState();
    EXPECT_EQ (processorPart (state), processorBefore);
    EXPECT_EQ (trailerOf (state), clientTrailer (true));
}

TEST_F (SavedState, AnEmptyStreamAppliesNothingAndFails)
{
    setFromHost (*instance, {{mixId, 0.5}});
    const auto before = instance->getState();

    EXPECT_EQ (instance->setState ({}), kResultFalse);
    EXPECT_EQ (instance->getState(), before);
}

TEST_F (SavedState, RestoresIntoAnotherInstanceByteForByte)
{
    auto source = createInstance();
    // Every parameter these tests touch is moved off its default, so a byte-equal round trip shows
    // that each one was restored.
    setFromHost (*source, {{mixId, 0.4}, {characterId, 1.0}, {bypassId, 1.0}, {hostBypassId, 1.0}});
    const auto saved = source->getState();

    EXPECT_EQ (instance->setState (saved), kResultTrue);
    EXPECT_EQ (instance->getState(), saved);
}

TEST_F (SavedState, ControllerReportsTheRestoredValuesAfterSetComponentState)
{
    auto source = createInstance();
    setFromHost (*source, {{mixId, 0.5}, {characterId, 1.0}, {bypassId, 1.0}, {hostBypassId, 1.0}});
    const auto saved = source->getState();

    ASSERT_EQ (instance->setState (saved), kResultTrue);
    // Calls recorded so far are dropped, so the restart looked for below can only come from
    // setComponentStateOnController.
    instance->getComponentHandler().clearCalls();
    // JUCE's controller takes the values over, then answers with the SDK base class's "not implemented".
    EXPECT_EQ (instance->setComponentStateOnController (saved), kNotImplemented);

    EXPECT_NEAR (instance->getParamNormalized (mixId), 0.5, 1e-6);
    EXPECT_EQ (instance->getParamNormalized (characterId), 1.0);
    EXPECT_EQ (instance->getParamNormalized (bypassId), 1.0);
    EXPECT_EQ (instance->getParamNormalized (hostBypassId), 1.0);

    bool restarted = false;

    // Any restartComponent call counts if its flags include kParamValuesChanged, whatever other
    // flags it carries.
    for (auto& call : instance->getComponentHandler().getCalls())
        restarted |= call.kind == brindle::ComponentHandler::Call::Kind::restartComponent &&
                     (call.restartFlags & Vst::kParamValuesChanged) != 0;

    EXPECT_TRUE (restarted);
}

namespace
{
/** The client's part around any tree bytes, with the length field saying how many there are. */
Bytes trailerAround (const Bytes& tree)
{
    // Unlike clientTrailer, this accepts any tree bytes, including ones that do not parse, while
    // the length field still matches the tree's true size.
    return concatenate ({Bytes (8, 0), tree, littleEndian64 (tree.size()), ascii ("JUCEPrivateData")});
}

Bytes withLengthField (Bytes block, uint64_t length)
{
    const auto field = littleEndian64 (length);
    // The length field sits 23 bytes from the end: its own 8 bytes followed by the 15-byte marker.
    std::copy (field.begin(), field.end(), block.end() - 23);
    return block;
}

const auto treeType = ascii ("JUCEPrivateData", true);
// A Bypass property carrying the value byte that a saved false has, so a trailer that is read
// through it switches the host bypass off.
const auto bypassOff = concatenate ({ascii ("Bypass", true), {0x01, 0x01, 0x03}});
// Counts as OutputStream::writeCompressedInt writes them: the number of bytes, then the bytes.
const Bytes one{0x01, 0x01};
// Four bytes follow the size byte, and 0xff 0xff 0xff 0x7f read little-endian give the 2^31 - 1
// that the case names refer to.
const Bytes countOf2G{0x04, 0xff, 0xff, 0xff, 0x7f};
} // namespace

/** A project file can carry any trailer. These blocks are loaded with the host bypass on and a
    processor block in front that differs from the instance's, so what was applied shows. */
class DamagedTrailer : public SavedState
{
protected:
    void SetUp() override
    {
        SavedState::SetUp();

        auto source = createInstance();
        setFromHost (*source, {{mixId, 0.5}, {characterId, 0.0}});
        // This block's mix and character differ from what the tests reset the instance to, so
        // expectProcessorPartApplied can tell whether it was applied.
        saved = processorPart (source->getState());

        // With the host bypass on, an ignored trailer leaves it on, while a trailer that is read
        // with bypassOff turns it off.
        setFromHost (*instance, {{hostBypassId, 1.0}});
    }

    void expectProcessorPartApplied (bool hostBypass)
    {
        const auto state = instance->getState();
        EXPECT_NEAR (readSavedValue (state, "blend").value_or (-1.0), 0.125, 1e-6);
        EXPECT_EQ (readSavedValue (state, "character"), 0.0);
        // hostBypass is true where the trailer should have been ignored and false where it should
        // have been read.
        EXPECT_EQ (trailerOf (state), clientTrailer (hostBypass));
    }

    Bytes saved;
};

TEST_F (DamagedTrailer, ALengthBeyondTheBlockMeansNoTrailer)
{
    const auto block = concatenate ({saved, clientTrailer (false)});

    // Up to the whole block, or just one byte short of room for the eight zero bytes in front of the tree.
    for (const uint64_t length : {uint64_t{1} << 63, uint64_t{1} << 32, uint64_t{block.size()} + 1,
                                  uint64_t{block.size()} - 30, ~uint64_t{0}})
    {
        // A trailer of length L needs L + 31 bytes (8 zeros, the tree, an 8-byte length and a
        // 15-byte marker), so block.size() - 30 needs one byte more than the block has.
        SCOPED_TRACE (length);
        // Mix and host bypass are reset on each round, so every length starts from the same state
        // rather than from the previous round's result.
        setFromHost (*instance, {{mixId, 0.0}, {hostBypassId, 1.0}});

        EXPECT_EQ (instance->setState (withLengthField (block, length)), kResultTrue);
        expectProcessorPartApplied (true);
    }
}

TEST_F (DamagedTrailer, ATreeThatDoesNotParseIsIgnoredAndASoundOneIsRead)
{
    const struct
    {
        const char* name;
        Bytes tree;
        // True where the tree must be rejected and the host bypass stays on; false where the tree
        // must be read and bypassOff applied.
        bool hostBypassAfter;
    } cases[] = {
        {"2^31 - 1 properties", concatenate ({treeType, countOf2G, bypassOff, {0x00}}), true},
        {"2^31 - 1 children", concatenate ({treeType, one, bypassOff, countOf2G}), true},
        {"negative property count", concatenate ({treeType, {0x81, 0x01}, bypassOff, {0x00}}), true},
        {"name without terminator", concatenate ({treeType, one, ascii ("Bypass")}), true},
        {"value longer than the tree",
         concatenate ({treeType, one, ascii ("Bypass", true), {0x04, 0x00, 0x00, 0x00, 0x01, 0x08}, {0x00}}),
         true},
        {"unknown value type",
         concatenate ({treeType, one, ascii ("Bypass", true), {0x01, 0x01, 0x0a}, {0x00}}), true},
        {"children nested without end",
         concatenate ({treeType,
                       {0x00, 0x01},
                       []
                       {
                           // 5000 repeats of a record named "c" that announces one child, so the
                           // children nest far deeper than in any trailer the client writes.
                           Bytes nest;
                           for (int i = 0; i < 5000; ++i)
                               nest.insert (nest.end(), {'c', 0x00, 0x00, 0x01, 0x01});
                           return nest;
                       }()}),
         true},
        {"empty type", concatenate ({{0x00}, one, bypassOff, {0x00}}), true},
        // Sound, if not as the client writes it: another property before "Bypass" and a child.
        {"another property and a child",
         concatenate ({treeType,
                       {0x01, 0x02},
                       ascii ("Other", true),
                       {0x01, 0x01, 0x02},
                       bypassOff,
                       one,
                       ascii ("Child", true),
                       {0x00, 0x00}}),
         false},
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from mix 0.0 with the host bypass on, so a leftover from the previous
        // case cannot make it pass.
        setFromHost (*instance, {{mixId, 0.0}, {hostBypassId, 1.0}});

        // trailerAround keeps the length field true to each tree, so any fault lies in the tree
        // alone.
        EXPECT_EQ (instance->setState (concatenate ({saved, trailerAround (c.tree)})), kResultTrue);
        expectProcessorPartApplied (c.hostBypassAfter);
    }
}

namespace
{
std::string repeated (const std::string& item, size_t count)
{
    std::string all;
    // Reserving first makes the two-million-copy case a single allocation.
    all.reserve (item.size() * count);

    for (size_t i = 0; i < count; ++i)
        all += item;

    return all;
}
} // namespace

TEST_F (SavedState, BlocksOfHostileSizeAreRefusedAndChangeNothing)
{
    // The root wraps two PARAM elements whose values differ from the instance's, so any document
    // that got applied would change the saved state.
    auto document = [] (const std::string& rootAttributes, const std::string& content = {})
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <DuskBrindle" + rootAttributes + ">" + content +
               "<PARAM id=\"blend\" value=\"0.2\"/><PARAM id=\"character\" value=\"2\"/></DuskBrindle>";
    };

    std::string distinct;

    // 200 000 empty attributes with different names, z0 to z199999.
    for (int i = 0; i < 200000; ++i)
        distinct += " z" + std::to_string (i) + "=\"\"";

    // The 10 MB value is 10 << 20 = 10 485 760 characters; the deep case holds 250 × 40 000 = 10
    // 000 000 characters of text inside 250 nested d elements.
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"200 000 distinct attributes", document (distinct)},
        {"2 000 000 repeated attributes", document (repeated (" a=\"\"", 2000000))},
        {"one value of 10 MB", document (" note=\"" + std::string (10 << 20, 'x') + "\"")},
        {"10 MB of text, 250 elements deep",
         document ({}, repeated ("<d>" + std::string (40000, 't'), 250) + repeated ("</d>", 250))},
    };

    // Parameters are moved off their defaults first, so the state differs from what any of the
    // documents would set.
    setFromHost (*instance, {{mixId, 0.5}, {characterId, 0.0}, {bypassId, 1.0}});
    const auto before = instance->getState();

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // A refused block still answers kResultTrue; what is checked is that the state stays
        // byte-equal to before.
        EXPECT_EQ (instance->setState (processorBlockWithText (c.text)), kResultTrue);
        EXPECT_EQ (instance->getState(), before);
    }
}
