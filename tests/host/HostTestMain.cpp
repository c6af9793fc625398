// host_tests is a console program, not a JUCE application: it sets up JUCE's
// message manager itself, on the main thread, which thereby becomes the
// message thread that VST3 requires for creating instances and for state calls.
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
