#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/*  A saved block comes from the host's project file, which anyone can edit or damage. JUCE reads such a
    block faithfully, but a few shapes of it, none of which the plug-in ever writes, would hang or crash
    the host, cost it seconds to minutes and hundreds of megabytes on every load and save, put a NaN into a
    parameter, or make the next saved block tell another story than the settings in force. These checks let
    the processor ignore exactly those blocks, as it ignores any other block it cannot use; every block that
    the plug-in writes passes them untouched.
*/
class SavedStateGuard
{
public:
    /*  Bounds on a block's XML text, so that no project file can make a load or a save cost more than
        milliseconds: JUCE copies and parses every byte, keeps every attribute with its value and writes
        them all again with every later save, comparing attribute names one by one as it writes them
        (quadratic in their number); it recurses once per element; and a reference ("&name;") without a ';'
        after it makes it search to the end of the text again each time. A real block is 174 bytes with 6
        tags, 8 attributes (two of them in the XML declaration) and no reference, so these leave room for
        hundreds of times that. The counts are taken on a mark that every such item needs, so that no
        spelling can hide one.
    */
    static constexpr int maximumTextBytes = 64 * 1024;
    static constexpr int maximumTagMarks = 256;        // '<'
    static constexpr int maximumAttributeMarks = 1024; // '='
    static constexpr int maximumReferenceMarks = 1024; // '&'

    /*  True when the block's XML text, taken the way juce::AudioProcessor::getXmlFromBinary takes it, can
        be handed to JUCE's reader without harm. It must keep to the bounds above, and must not hold:
        - UTF-8 that is broken (JUCE's reader steps over it in two ways that disagree, and can run past the
          end) or overlong (JUCE writes a name spelt that way cut short);
        - a document type with an internal subset, or with markup before its first '>' (JUCE reads entity
          declarations from the subset, knowing them by a letter case that depends on the host's locale,
          expands an entity into itself until the stack runs out, and compares every reference with every
          word of the subset);
        - a processing instruction that JUCE, skipping white space, comments and further instructions after
          it, would find followed by text (inside an element its reader loops for ever there);
        - a text that ends inside a "&#x" reference, and a "&<" reference whose markup does (JUCE reads
          the text up to the next ';' after "&<" as markup in a string of its own, and steps past the end
          of a string that ends inside such a reference).
        A block that getXmlFromBinary would not read at all passes: it reads nothing.
    */
    static bool isSafeToRead (const void* data, int sizeInBytes);

    /*  A parameter that the restored document does not name keeps its value. JUCE's parameter state
        appends a child for such a parameter, but without a value, and its own listener then reads that
        child as "set to the default"; a saved block could also carry that bare child, so that the next load
        would not give back the value in force. Adding the child here, where JUCE would put it and with
        the value the parameter keeps, gives the same block that JUCE writes when the value is the default.
    */
    static void addKeptParameters (juce::ValueTree& restored,
                                   const juce::AudioProcessorValueTreeState& apvts);

    /*  JUCE writes a parameter's value back into the state only when the parameter changes, so a value
        that it limited or snapped, and that the instance already held, stays in the next saved block as
        it was written ("5" for an index of 2), and that block saves differently in an instance that held
        another value. Each child that names a parameter is given here the value that the parameter will
        take from it, written as JUCE writes a changed value, unless its text already reads as exactly that
        value; a child without a value is given the default that JUCE sets from it. A value is read as
        ValueText reads it, and one whose text would overflow JUCE's number reader is always rewritten.
        Values that read as not-a-number are left for isSafeToApply to refuse.
    */
    static void settleParameterValues (juce::ValueTree& restored,
                                       const juce::AudioProcessorValueTreeState& apvts);

    /*  True when a tree made from a restored document, completed by addKeptParameters and
        settleParameterValues, can become the parameter state: no child of the root carries its "id" or its
        "value" twice (JUCE's parameter state would apply the first and the next saved block would hold the
        last, also as "base64:value"), no parameter's value reads as not-a-number, and every
        block saved from it, now or after any later change of the parameters, would itself pass
        isSafeToRead (a saved project that its own plug-in refuses to load would lose the settings).
    */
    static bool isSafeToApply (const juce::ValueTree& restored,
                               const juce::AudioProcessorValueTreeState& apvts);

private:
    static bool carriesTwice (const juce::ValueTree& child, const juce::Identifier& name);
    static juce::MemoryBlock savedBlockWithRoomToGrow (const juce::ValueTree& restored,
                                                       const juce::AudioProcessorValueTreeState& apvts);
    static juce::RangedAudioParameter* parameterNamedBy (const juce::ValueTree& child,
                                                         const juce::AudioProcessorValueTreeState& apvts);
    static bool namesParameter (const juce::ValueTree& restored, const juce::String& parameterID);
};
