#include "editor/EditorFixture.h"

#include "engine/core/RenderWorkers.h"
#include "plugin/RenderThreadsSetting.h"

using TestSupport::EditorFixture;
using Choice = RenderThreadsSetting::Choice;

namespace
{
    /** The menu's items: text and tick, in order. */
    std::vector<std::pair<juce::String, bool>> itemsOf (const juce::PopupMenu& menu)
    {
        std::vector<std::pair<juce::String, bool>> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (! it.getItem().isSectionHeader)
                items.emplace_back (it.getItem().text, it.getItem().isTicked);
        return items;
    }
}

TEST_F (EditorFixture, TheRenderThreadsSettingReachesTheProcessorAndTheUsersSettingsFile)
{
    const auto file = RenderThreadsSetting::settingsFile();
    ASSERT_FALSE (file.existsAsFile());   // the test run's own, empty: the host default
    EXPECT_EQ (processor.getRenderThreadsChoice(), Choice::off);
    EXPECT_EQ (processor.getInstrument().getRenderThreads(), 1u);

    // The button sits in the top bar's gap; the gap's middle stays background.
    EXPECT_EQ (editor().getRenderThreadsButton().getBounds(), juce::Rectangle<int> (602, 7, 20, 18));
    EXPECT_EQ (pixel (snapshot(), 600, 16), 0xff000000u);
    EXPECT_TRUE (editor().getRenderThreadsButton().getTooltip().contains ("Off"));
    // Its word is drawn whole: the face, less a pixel each side, holds it (the
    // toolkit's margins left eight pixels and drew "...").
    EXPECT_LE (editor().getRenderThreadsButton().textWidth(), editor().getRenderThreadsButton().getWidth() - 2);
    {
        // Ink of the text colour across the middle of the face: three letters' strokes, not a few dots.
        const auto image = snapshot();
        int inked = 0;
        for (int x = 604; x < 620; ++x)
            for (int y = 11; y < 22; ++y)
                inked += juce::Colour (pixel (image, x, y)).getBrightness() > 0.7f ? 1 : 0;
        EXPECT_GE (inked, 20);
    }

    const struct
    {
        Choice choice;
        std::size_t threads;
        const char* name;
    } cases[] = {
        { Choice::four, 4, "4" },
        { Choice::all, RenderThreadsSetting::threadsFor (Choice::all), "All" },
        { Choice::two, 2, "2" },
        { Choice::eight, 8, "8" },
        { Choice::off, 1, "Off" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor().chooseRenderThreads (c.choice);
        EXPECT_EQ (processor.getRenderThreadsChoice(), c.choice);
        EXPECT_EQ (processor.getInstrument().getRenderThreads(), c.threads);
        EXPECT_TRUE (editor().getRenderThreadsButton().getTooltip().contains (c.name));

        // Written into the settings file as a named value...
        EXPECT_EQ (RenderThreadsSetting::read (file), std::optional<Choice> (c.choice));
        const juce::PropertiesFile saved (file, juce::PropertiesFile::Options {});
        EXPECT_EQ (saved.getValue (RenderThreadsSetting::key), c.name);

        // ... which the menu ticks and the next processor starts with.
        const auto items = itemsOf (editor().makeRenderThreadsMenu());
        ASSERT_EQ (items.size(), 5u);
        for (std::size_t i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ (items[i].first, RenderThreadsSetting::nameOf (RenderThreadsSetting::choices[i]));
            EXPECT_EQ (items[i].second, RenderThreadsSetting::choices[i] == c.choice);
        }
        PluginProcessor next;
        EXPECT_EQ (next.getRenderThreadsChoice(), c.choice);
        EXPECT_EQ (next.getInstrument().getRenderThreads(), c.threads);
    }
    EXPECT_GE (RenderThreadsSetting::threadsFor (Choice::all), 1u);
    EXPECT_LE (RenderThreadsSetting::threadsFor (Choice::all), SamplerEngine::RenderWorkers::maxThreads);
    file.deleteFile();   // the next test starts without a saved choice
}

TEST_F (EditorFixture, WithNothingSavedTheStandaloneAppTakesEveryThreadAndAHostedPluginNone)
{
    ASSERT_FALSE (RenderThreadsSetting::settingsFile().existsAsFile());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    PluginProcessor standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    PluginProcessor hosted;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    EXPECT_EQ (standalone.getRenderThreadsChoice(), Choice::all);
    EXPECT_EQ (standalone.getInstrument().getRenderThreads(), RenderThreadsSetting::threadsFor (Choice::all));
    EXPECT_EQ (hosted.getRenderThreadsChoice(), Choice::off);
    EXPECT_EQ (hosted.getInstrument().getRenderThreads(), 1u);

    // A saved choice wins over either default; a value the file cannot mean is no choice.
    ASSERT_TRUE (RenderThreadsSetting::write (RenderThreadsSetting::settingsFile(), Choice::two));
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    PluginProcessor standaloneAgain;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    EXPECT_EQ (standaloneAgain.getRenderThreadsChoice(), Choice::two);

    {
        juce::PropertiesFile properties (RenderThreadsSetting::settingsFile(), juce::PropertiesFile::Options {});
        properties.setValue (RenderThreadsSetting::key, "lots");
        ASSERT_TRUE (properties.saveIfNeeded());
    }
    EXPECT_EQ (RenderThreadsSetting::read (RenderThreadsSetting::settingsFile()), std::nullopt);
    RenderThreadsSetting::settingsFile().deleteFile();
}
