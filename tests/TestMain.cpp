#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// JUCE's parameter state and editors expect a message manager; one for the whole run mirrors a host.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
