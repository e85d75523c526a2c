#include "SavedStateGuard.h"
#include "ValueText.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace
{
constexpr juce::uint32 xmlBlockMagic = 0x21324356;
constexpr auto none = std::string_view::npos;

// No number that JUCE writes for a value is longer: "-" and "0." before twenty decimals.
constexpr int longestNumberText = 24;

const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");

// The same framing rules as getXmlFromBinary, so that the checks see the very bytes that JUCE will read.
std::string_view documentTextOf (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != xmlBlockMagic)
        return {};

    const auto textLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (textLength <= 0)
        return {};

    return {static_cast<const char*> (data) + 8, (size_t) juce::jmin (sizeInBytes - 8, textLength)};
}

bool startsAt (std::string_view text, size_t position, std::string_view what)
{
    return position <= text.size() && text.substr (position, what.size()) == what;
}

bool isHexDigit (char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The characters that JUCE's reader skips as white space in every locale. It asks the C library about
// other characters too, so anything else counts as text here: that can only turn a block away.
bool isSpace (char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

/*  JUCE's reader steps over a character by the length its first byte announces in some places and up to
    the first byte that doesn't continue it in others, so broken UTF-8 puts it at different places, and can
    put it past the end of the text. And JUCE writes a name by the length its characters would need in
    shortest form, so a name spelt in a longer form comes out cut, and the saved block would be refused.
*/
bool isWellFormedUtf8 (std::string_view text)
{
    const auto* byte = reinterpret_cast<const juce::uint8*> (text.data());
    const auto* const end = byte + text.size();

    while (byte < end)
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

bool keepsToTheBounds (std::string_view text)
{
    auto count = [text] (char mark) { return std::count (text.begin(), text.end(), mark); };

    return count ('<') <= SavedStateGuard::maximumTagMarks &&
           count ('=') <= SavedStateGuard::maximumAttributeMarks &&
           count ('&') <= SavedStateGuard::maximumReferenceMarks;
}

/*  JUCE reads entity declarations only from a document type's internal subset, between '[' and ']': a
    document read from memory has no external one. A document type that ends at its first '>' with no '['
    or markup before it has none. Every "<!DOCTYPE" is checked, not only the one JUCE will read: which one
    that is depends on how JUCE reads what comes before it.
*/
bool documentTypesDeclareNothing (std::string_view text)
{
    for (auto start = text.find ("<!DOCTYPE"); start != none; start = text.find ("<!DOCTYPE", start + 1))
    {
        const auto end = text.find_first_of ("<>[", start + 9);

        if (end == none || text[end] != '>')
            return false;
    }

    return true;
}

/*  Where JUCE's skipNextWhiteSpace, started at each position of the text, comes to rest: past white
    space, comments and processing instructions, at the next other character, or at the end (also when a
    comment or instruction is not closed: JUCE gives up there). Worked out from the end backwards, so that
    a long run of instructions costs one pass.
*/
std::vector<size_t> restingPlaces (std::string_view text)
{
    const auto end = text.size();
    std::vector<size_t> restingPlace (end + 1, end);
    auto nextCommentClose = none, nextInstructionClose = none;

    for (auto position = end; position-- > 0;)
    {
        // The nearest closes that JUCE would find, searching from just after the opening marks.
        if (startsAt (text, position + 4, "-->"))
            nextCommentClose = position + 4;

        if (startsAt (text, position + 2, "?>"))
            nextInstructionClose = position + 2;

        if (isSpace (text[position]))
            restingPlace[position] = restingPlace[position + 1];
        else if (startsAt (text, position, "<!--"))
            restingPlace[position] = nextCommentClose == none ? end : restingPlace[nextCommentClose + 3];
        else if (startsAt (text, position, "<?"))
            restingPlace[position] =
                nextInstructionClose == none ? end : restingPlace[nextInstructionClose + 2];
        else
            restingPlace[position] = position;
    }

    return restingPlace;
}

/*  Inside an element, JUCE's reader skips an instruction and what follows it as white space, finds text,
    goes back to read that text from where it started skipping, meets the instruction's '<', and starts
    over, for ever. Every "<?" is checked, wherever it stands: whether JUCE reads it as an instruction
    depends on how it reads what comes before.
*/
bool noInstructionIsFollowedByText (std::string_view text)
{
    if (text.find ("<?") == none)
        return true;

    const auto restingPlace = restingPlaces (text);

    for (auto start = text.find ("<?"); start != none; start = text.find ("<?", start + 1))
    {
        const auto rest = restingPlace[start];

        if (rest < text.size() && text[rest] != '<')
            return false;
    }

    return true;
}

// JUCE's reader always steps over the character that ends a "&#x" reference, so a string that ends inside
// one, with at most the eight hex digits that JUCE reads, sends it past the end.
bool endsInsideHexReference (std::string_view text)
{
    size_t digits = 0;

    while (digits <= 8 && digits < text.size() && isHexDigit (text[text.size() - 1 - digits]))
        ++digits;

    if (digits > 8)
        return false;

    const auto head = text.substr (0, text.size() - digits);
    return head.size() >= 3 &&
           (head.substr (head.size() - 3) == "&#x" || head.substr (head.size() - 3) == "&#X");
}

// JUCE reads "&<" in text as markup of its own, in a string that ends where the next ';' stood.
bool noReferenceRunsOffItsEnd (std::string_view text)
{
    if (endsInsideHexReference (text))
        return false;

    auto semicolon = none;

    for (auto ampersand = text.find ("&<"); ampersand != none; ampersand = text.find ("&<", ampersand + 1))
    {
        if (semicolon == none || semicolon < ampersand)
            semicolon = text.find (';', ampersand);

        if (semicolon == none)
            return true; // no markup: JUCE gives up on a reference without its ';'

        if (endsInsideHexReference (text.substr (ampersand + 1, semicolon - ampersand - 1)))
            return false;
    }

    return true;
}
} // namespace

bool SavedStateGuard::isSafeToRead (const void* data, int sizeInBytes)
{
    const auto document = documentTextOf (data, sizeInBytes);

    // JUCE copies all of these bytes before it reads any of them.
    if (document.size() > (size_t) maximumTextBytes)
        return false;

    // JUCE's reader stops at the first zero; well-formed UTF-8 cannot step over it.
    const auto text = document.substr (0, document.find ('\0'));

    // With well-formed UTF-8, every character of the markup is the byte it is in ASCII and no other byte
    // is one of them, so the checks below can look at bytes.
    return isWellFormedUtf8 (text) && keepsToTheBounds (text) && documentTypesDeclareNothing (text) &&
           noInstructionIsFollowedByText (text) && noReferenceRunsOffItsEnd (text);
}

bool SavedStateGuard::carriesTwice (const juce::ValueTree& child, const juce::Identifier& name)
{
    int count = 0;

    for (int i = 0; i < child.getNumProperties(); ++i)
        if (child.getPropertyName (i) == name)
            ++count;

    return count > 1;
}

juce::RangedAudioParameter*
SavedStateGuard::parameterNamedBy (const juce::ValueTree& child,
                                   const juce::AudioProcessorValueTreeState& apvts)
{
    // JUCE's parameter state connects every child of the root whose "id" names a parameter, whatever its
    // type.
    return apvts.getParameter (child.getProperty (idProperty).toString());
}

/*  Later changes of the parameters rewrite the values of the children that name them, and nothing else of
    the tree. So a copy in which each such value is given at least the room of the longest number JUCE
    writes is at least as long as any block saved from the tree, before or after such changes, and holds
    the same markup. A binary value is written under a "base64:" name, so its text counts that prefix.
*/
juce::MemoryBlock SavedStateGuard::savedBlockWithRoomToGrow (const juce::ValueTree& restored,
                                                             const juce::AudioProcessorValueTreeState& apvts)
{
    auto roomy = restored.createCopy();

    for (auto child : roomy)
    {
        if (parameterNamedBy (child, apvts) == nullptr || !child.hasProperty (valueProperty))
            continue;

        const auto& value = child.getProperty (valueProperty);
        const auto text = juce::String (value.isBinaryData() ? "base64:" : "") + value.toString();
        child.setProperty (valueProperty, text.paddedRight ('0', longestNumberText), nullptr);
    }

    juce::MemoryBlock block;

    if (const auto xml = roomy.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, block);

    return block;
}

bool SavedStateGuard::isSafeToApply (const juce::ValueTree& restored,
                                     const juce::AudioProcessorValueTreeState& apvts)
{
    // Any child may name a parameter, now or in the block saved from it. Nothing reads another property
    // given twice, and JUCE writes it once, so that it reads back as it was read.
    for (const auto& child : restored)
        if (carriesTwice (child, idProperty) || carriesTwice (child, valueProperty))
            return false;

    // JUCE reads a parameter's value as a float from the text; "nan" reads as not-a-number.
    for (const auto& child : restored)
        if (parameterNamedBy (child, apvts) != nullptr && child.hasProperty (valueProperty) &&
            std::isnan ((float) ValueText::toNumber (child.getProperty (valueProperty))))
            return false;

    const auto saved = savedBlockWithRoomToGrow (restored, apvts);
    return isSafeToRead (saved.getData(), (int) saved.getSize());
}

void SavedStateGuard::settleParameterValues (juce::ValueTree& restored,
                                             const juce::AudioProcessorValueTreeState& apvts)
{
    for (auto child : restored)
    {
        auto* parameter = parameterNamedBy (child, apvts);

        if (parameter == nullptr)
            continue;

        // What JUCE's parameter state sets from the child: its value read as a float, or the default.
        const auto hasValue = child.hasProperty (valueProperty);
        const auto restoredValue = hasValue ? (float) ValueText::toNumber (child.getProperty (valueProperty))
                                            : parameter->convertFrom0to1 (parameter->getDefaultValue());

        if (std::isnan (restoredValue))
            continue;

        // The parameter limits and snaps the number as it is set, and hands it back through its
        // normalised value.
        const auto settledValue = parameter->convertFrom0to1 (parameter->convertTo0to1 (restoredValue));

        // JUCE's parameter state reads the text again as it connects the child and with every save, so a
        // text that would overflow its reader goes even when it reads as the value set.
        if (!hasValue || settledValue != restoredValue ||
            ValueText::overflowsJuceReader (child.getProperty (valueProperty)))
            child.setProperty (valueProperty, settledValue, nullptr);
    }
}

bool SavedStateGuard::namesParameter (const juce::ValueTree& restored, const juce::String& parameterID)
{
    for (const auto& child : restored)
        if (child.getProperty (idProperty).toString() == parameterID)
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
        child.setProperty (idProperty, parameterID, nullptr);
        child.setProperty (valueProperty, apvts.getRawParameterValue (parameterID)->load(), nullptr);
        restored.appendChild (child, nullptr);
    }
}
