#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/*  A saved block comes from the host's project file, which anyone can edit or damage. JUCE reads such a
    block faithfully, but a few shapes of it, none of which the plug-in ever writes, would hang or crash
    the host, put a NaN into a parameter, or make the next saved block tell another story than the
    settings in force. These checks let the processor ignore exactly those blocks, as it ignores any other
    block it cannot use; every block that the plug-in writes passes them untouched.
*/
class SavedStateGuard
{
public:
    /*  JUCE's reader recurses once per element, so the number of tags bounds the stack it needs; a real
        block has six. The bound is counted on '<' marks, which every element needs one of, so no trick of
        nesting can hide depth from it.
    */
    static constexpr int maximumTagMarks = 256;

    /*  True when the block's XML text, decoded the way juce::AudioProcessor::getXmlFromBinary decodes it,
        can be handed to JUCE's reader without harm. It must not hold:
        - UTF-8 that is broken (JUCE's reader can run past the end of a broken sequence) or overlong
          (JUCE writes a name spelt that way cut short);
        - a document type declaration (JUCE can expand an entity into itself until the stack runs out);
        - a processing instruction inside the root element (JUCE's reader loops for ever on one that is
          followed by text);
        - an end inside a "&#x" character reference (JUCE's reader steps past the end there);
        - "&<" (JUCE reads the text up to the next ';' as markup in a string of its own, with that same
          fault at the string's end);
        - more than maximumTagMarks '<' marks.
        A block that getXmlFromBinary would not read at all passes: it reads nothing.
    */
    static bool isSafeToRead (const void* data, int sizeInBytes);

    /*  True when a tree made from a restored document, completed by addKeptParameters and
        settleParameterValues, can become the parameter state: no element carries one property twice (JUCE
        would apply the first and save the last), no parameter's value reads as not-a-number, and the block
        saved from it would itself pass isSafeToRead (a saved project that its own plug-in refuses to load
        would lose the settings).
    */
    static bool isSafeToApply (const juce::ValueTree& restored,
                               const juce::AudioProcessorValueTreeState& apvts);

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
        value; a child without a value is given the default that JUCE sets from it. Values that read as
        not-a-number are left for isSafeToApply to refuse.
    */
    static void settleParameterValues (juce::ValueTree& restored,
                                       const juce::AudioProcessorValueTreeState& apvts);

private:
    static juce::MemoryBlock documentBytesOf (const void* data, int sizeInBytes);
    static bool hasDuplicateProperty (const juce::ValueTree& tree);
    static int tagMarksWhenSaved (const juce::ValueTree& tree);
    static bool namesParameter (const juce::ValueTree& restored, const juce::String& parameterID);
};
