#pragma once

#include <juce_core/juce_core.h>

/*  A parameter's value written as text, as a project file or a host gives it to the plug-in. JUCE reads
    such text with CharacterFunctions::readDoubleValue (behind String::getDoubleValue, getFloatValue and a
    string var's conversion to a number), which gathers an exponent's digits in an int without any bound
    and then adds the count of the mantissa's whole digits beyond the 18th. An exponent of ten significant
    digits, or a long mantissa with an exponent near 2^31, overflows that int: undefined behaviour, and in
    practice a wrapped exponent, so that "0.2e4294967296" reads as 0.2. The plug-in reads such text here
    instead, so that no outside text reaches JUCE's reader in a form that overflows it.
*/
class ValueText
{
public:
    /*  The number the text stands for. Where JUCE's reader doesn't overflow, that is exactly what
        String::getDoubleValue returns, bit for bit (it is asked). Where it would, it is what JUCE's own
        rules give when the exponent is counted exactly: an exponent above the largest double's reads as
        infinity and one below the smallest's as zero, each with the mantissa's sign, just as "1e400" reads
        as infinity and "1e-400" as zero (and "0e400", by the same rule, as infinity).
    */
    static double toNumber (const juce::String& text);

    /*  What JUCE's conversion of the var to a number gives: a string is read as toNumber reads it, any
        other var (a number, a boolean, binary data) is converted as JUCE converts it.
    */
    static double toNumber (const juce::var& value);

    /*  True when JUCE's reader would overflow on the text, or on the var's text when it holds one: such a
        text must not reach JUCE, which reads a parameter's value again whenever it saves the state.
    */
    static bool overflowsJuceReader (const juce::String& text);
    static bool overflowsJuceReader (const juce::var& value);
};
