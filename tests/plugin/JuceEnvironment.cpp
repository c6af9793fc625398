// The processor's tests build editors and timers: JUCE's message manager must exist.
// Processors read the user's render-thread setting when they are made: every
// test reads a settings file of its own run instead (none at first: the
// default), never the user's.
#include "plugin/RenderThreadsSetting.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
    struct JuceEnvironment : ::testing::Environment
    {
        void SetUp() override
        {
            initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
            settingsFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("zentraphine-test-settings-" + juce::Uuid().toString());
            RenderThreadsSetting::useSettingsFile (settingsFolder.getChildFile ("Zentraphine.settings"));
        }
        void TearDown() override
        {
            RenderThreadsSetting::useSettingsFile ({});
            settingsFolder.deleteRecursively();
            initialiser.reset();
        }
        juce::File settingsFolder;
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
    };

    [[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new JuceEnvironment);
}
