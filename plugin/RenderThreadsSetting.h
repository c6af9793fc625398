#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <cstddef>
#include <optional>

/** The user's choice of how many threads a block renders on (the engine's
    parallel render: Instrument::setRenderThreads), kept in the user's own
    settings file (a juce::PropertiesFile under the user's application-data
    folder), not in a project: it concerns the machine, not the song.

    Off renders on the audio thread alone; All takes every hardware thread
    (at most RenderWorkers::maxThreads). With nothing saved, a plug-in in a
    host starts Off (the host already spreads its tracks over the cores) and
    the Standalone app All. Message thread only. */
class RenderThreadsSetting
{
public:
    enum class Choice
    {
        off,
        two,
        four,
        eight,
        all
    };
    static constexpr std::array<Choice, 5> choices { Choice::off, Choice::two, Choice::four, Choice::eight, Choice::all };

    /** "Off", "2", "4", "8", "All": what the editor's menu shows and the file holds. */
    static juce::String nameOf (Choice choice);
    static std::optional<Choice> fromName (const juce::String& name);
    /** The render threads for the choice, the audio thread included (Off: 1). */
    static std::size_t threadsFor (Choice choice) noexcept;
    /** With nothing saved: All in the Standalone app, Off in a host. */
    static Choice defaultFor (bool standalone) noexcept { return standalone ? Choice::all : Choice::off; }

    /** The choice saved in the file, if it holds one. */
    static std::optional<Choice> read (const juce::File& file);
    /** Saves the choice into the file (other settings in it are kept); false when it cannot be written. */
    static bool write (const juce::File& file, Choice choice);

    /** The user's settings file (Options::getDefaultFile of the options
        below), or the one tests set instead. */
    static juce::File settingsFile();
    /** For tests: a settings file of their own (an empty File goes back to the user's). */
    static void useSettingsFile (const juce::File& file);

    static constexpr const char* key = "renderThreads";

private:
    static juce::PropertiesFile::Options options();
};
