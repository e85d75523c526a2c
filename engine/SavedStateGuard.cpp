#include "SavedStateGuard.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr juce::uint32 xmlBlockMagic = 0x21324356;

/*  JUCE's reader steps over a character by the length its first byte announces, without looking at the
    bytes it skips, so a broken sequence just before the end walks it out of the text. And JUCE writes a
    name by the length its characters would need in shortest form, so a name spelt in a longer form comes
    out cut, and the saved block would be refused. Only the text up to the first zero counts: JUCE's
    reader stops there.
*/
bool isWellFormedUtf8 (const juce::MemoryBlock& bytes)
{
    const auto* byte = static_cast<const juce::uint8*> (bytes.getData());
    const auto* const end = byte + bytes.getSize();

    while (byte < end && *byte != 0)
    {
        const auto lead = *byte++;

        if (lead < 0x80)
            continue;

        int numFollowing;
        juce::uint8 lowestSecond = 0x80, highestSecond = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)
        {
            numFollowing = 1;
        }
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            numFollowing = 2;
            lowestSecond = lead == 0xe0 ? 0xa0 : 0x80;  // no overlong form
            highestSecond = lead == 0xed ? 0x9f : 0xbf; // no surrogate
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            numFollowing = 3;
            lowestSecond = lead == 0xf0 ? 0x90 : 0x80;  // no overlong form
            highestSecond = lead == 0xf4 ? 0x8f : 0xbf; // nothing above U+10FFFF
        }
        else
        {
            return false;
        }

        if (end - byte < numFollowing || *byte < lowestSecond || *byte > highestSecond)
            return false;

        for (int i = 0; i < numFollowing; ++i)
            if ((byte[i] & 0xc0) != 0x80)
                return false;

        byte += numFollowing;
    }

    return true;
}

bool startsDocumentType (juce::CharPointer_UTF8 afterTagMark)
{
    return juce::CharacterFunctions::compareUpTo (afterTagMark, juce::CharPointer_ASCII ("!DOCTYPE"), 8) == 0;
}

// JUCE's reader always steps over the character that ends a "&#x" reference, so a text that ends
// inside one sends it past the end.
bool endsInsideHexReference (const juce::String& text)
{
    const juce::String readable (text.getCharPointer()); // JUCE's reader stops at the first zero
    const auto start = readable.lastIndexOf ("&#");

    if (start < 0)
        return false;

    const auto rest = readable.substring (start + 2);
    const auto digits = rest.substring (1);

    return (rest.startsWithChar ('x') || rest.startsWithChar ('X')) && digits.length() <= 8 &&
           digits.containsOnly ("0123456789abcdefABCDEF");
}
} // namespace

juce::MemoryBlock SavedStateGuard::documentBytesOf (const void* data, int sizeInBytes)
{
    // The same framing rules as getXmlFromBinary, so that the checks see the very text that JUCE will read.
    if (sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != xmlBlockMagic)
        return {};

    const auto textLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (textLength <= 0)
        return {};

    return {juce::addBytesToPointer (data, 8), (size_t) juce::jmin (sizeInBytes - 8, textLength)};
}

bool SavedStateGuard::isSafeToRead (const void* data, int sizeInBytes)
{
    const auto bytes = documentBytesOf (data, sizeInBytes);

    if (!isWellFormedUtf8 (bytes))
        return false;

    const auto text =
        juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
    auto tagMarks = 0;
    auto insideRoot = false;
    juce::juce_wchar previous = 0;

    // Walked as JUCE's reader decodes it, character by character, so that no odd UTF-8 spelling of '<' slips
    // by.
    for (auto position = text.getCharPointer(); !position.isEmpty();)
    {
        const auto character = position.getAndAdvance();
        const auto afterAmpersand = previous == '&';
        previous = character;

        if (character != '<')
            continue;

        // JUCE reads "&<...;" in text as markup of its own, in a string that ends where the ';' stood,
        // and a "&#x" reference at that end sends it past the end of that string.
        if (afterAmpersand)
            return false;

        if (++tagMarks > maximumTagMarks)
            return false;

        if (*position == '?')
        {
            if (insideRoot)
                return false;
        }
        else if (*position == '!')
        {
            if (startsDocumentType (position))
                return false;
        }
        else
        {
            insideRoot = true;
        }
    }

    return !endsInsideHexReference (text);
}

bool SavedStateGuard::hasDuplicateProperty (const juce::ValueTree& tree)
{
    std::vector<juce::String> names;
    names.reserve ((size_t) tree.getNumProperties());

    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.push_back (tree.getPropertyName (i).toString());

    std::sort (names.begin(), names.end());

    if (std::adjacent_find (names.begin(), names.end()) != names.end())
        return true;

    for (const auto& child : tree)
        if (hasDuplicateProperty (child))
            return true;

    return false;
}

int SavedStateGuard::tagMarksWhenSaved (const juce::ValueTree& tree)
{
    // An element without children is written as one empty-element tag, any other as an opening and a
    // closing tag around its children. Text in the document is not kept in the tree, so it writes nothing.
    if (tree.getNumChildren() == 0)
        return 1;

    auto marks = 2;

    for (const auto& child : tree)
        marks += tagMarksWhenSaved (child);

    return marks;
}

bool SavedStateGuard::isSafeToApply (const juce::ValueTree& restored,
                                     const juce::AudioProcessorValueTreeState& apvts)
{
    if (hasDuplicateProperty (restored))
        return false;

    // The saved block adds the XML declaration to the tree's own tags.
    if (1 + tagMarksWhenSaved (restored) > maximumTagMarks)
        return false;

    // JUCE reads a parameter's value as a float from the text; "nan" reads as not-a-number.
    for (const auto& child : restored)
    {
        const auto parameterID = child.getProperty ("id").toString();

        if (apvts.getParameter (parameterID) != nullptr && child.hasProperty ("value") &&
            std::isnan ((float) child.getProperty ("value")))
            return false;
    }

    return true;
}

void SavedStateGuard::settleParameterValues (juce::ValueTree& restored,
                                             const juce::AudioProcessorValueTreeState& apvts)
{
    for (auto child : restored)
    {
        // JUCE's parameter state connects every child of the root whose "id" names a parameter.
        auto* parameter = apvts.getParameter (child.getProperty ("id").toString());

        if (parameter == nullptr)
            continue;

        // What JUCE's parameter state sets from the child: its value read as a float, or the default.
        const auto hasValue = child.hasProperty ("value");
        const auto restoredValue = hasValue ? (float) child.getProperty ("value")
                                            : parameter->convertFrom0to1 (parameter->getDefaultValue());

        if (std::isnan (restoredValue))
            continue;

        // The parameter limits and snaps the number as it is set, and hands it back through its
        // normalised value.
        const auto settledValue = parameter->convertFrom0to1 (parameter->convertTo0to1 (restoredValue));

        if (!hasValue || settledValue != restoredValue)
            child.setProperty ("value", settledValue, nullptr);
    }
}

bool SavedStateGuard::namesParameter (const juce::ValueTree& restored, const juce::String& parameterID)
{
    for (const auto& child : restored)
        if (child.getProperty ("id").toString() == parameterID)
            return true;

    return false;
}

void SavedStateGuard::addKeptParameters (juce::ValueTree& restored,
                                         const juce::AudioProcessorValueTreeState& apvts)
{
    // JUCE's parameter state appends missing children in identifier order; these stand where its would.
    juce::StringArray parameterIDs;

    for (auto* parameter : apvts.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (apvts.getParameter (ranged->paramID) == ranged)
                parameterIDs.add (ranged->paramID);

    parameterIDs.sort (false);

    for (const auto& parameterID : parameterIDs)
    {
        if (namesParameter (restored, parameterID))
            continue;

        juce::ValueTree child ("PARAM");
        child.setProperty ("id", parameterID, nullptr);
        child.setProperty ("value", apvts.getRawParameterValue (parameterID)->load(), nullptr);
        restored.appendChild (child, nullptr);
    }
}
