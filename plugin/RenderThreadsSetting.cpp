#include "plugin/RenderThreadsSetting.h"

#include "engine/core/RenderWorkers.h"

#include <algorithm>
#include <thread>

namespace
{
    juce::File& testFile()
    {
        static juce::File file;
        return file;
    }
}

juce::String RenderThreadsSetting::nameOf (Choice choice)
{
    switch (choice)
    {
        case Choice::off:   return "Off";
        case Choice::two:   return "2";
        case Choice::four:  return "4";
        case Choice::eight: return "8";
        case Choice::all:   return "All";
    }
    return "Off";
}

std::optional<RenderThreadsSetting::Choice> RenderThreadsSetting::fromName (const juce::String& name)
{
    for (const auto choice : choices)
        if (name.equalsIgnoreCase (nameOf (choice)))
            return choice;
    return std::nullopt;
}

std::size_t RenderThreadsSetting::threadsFor (Choice choice) noexcept
{
    switch (choice)
    {
        case Choice::off:   return 1;
        case Choice::two:   return 2;
        case Choice::four:  return 4;
        case Choice::eight: return 8;
        case Choice::all:   break;
    }
    const auto hardware = static_cast<std::size_t> (std::thread::hardware_concurrency());
    return std::clamp<std::size_t> (hardware, 1, SamplerEngine::RenderWorkers::maxThreads);
}

juce::PropertiesFile::Options RenderThreadsSetting::options()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Zentraphine";
   #if JUCE_LINUX || JUCE_BSD
    options.folderName = ".config/Zentraphine";   // the home folder's settings place, not a folder of its own
   #else
    options.folderName = "Zentraphine";
   #endif
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.millisecondsBeforeSaving = -1;   // saved when asked, never from a timer
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

juce::File RenderThreadsSetting::settingsFile()
{
    return testFile() != juce::File() ? testFile() : options().getDefaultFile();
}

void RenderThreadsSetting::useSettingsFile (const juce::File& file)
{
    testFile() = file;
}

std::optional<RenderThreadsSetting::Choice> RenderThreadsSetting::read (const juce::File& file)
{
    if (! file.existsAsFile())
        return std::nullopt;
    const juce::PropertiesFile properties (file, options());
    return fromName (properties.getValue (key));
}

bool RenderThreadsSetting::write (const juce::File& file, Choice choice)
{
    if (! file.getParentDirectory().createDirectory())
        return false;
    juce::PropertiesFile properties (file, options());
    properties.setValue (key, nameOf (choice));
    return properties.saveIfNeeded();
}
