#pragma once

#include <juce_core/juce_core.h>

namespace ZentraphineTool
{

/** `zentraphine import`: an instrument made elsewhere to a program document.
    The format is told by the file's extension; each has its importer
    (importers/), and every import prints its report. */
struct ImportCommand
{
    static void run (const juce::ArgumentList& arguments);

    static const char* usage;
    static const char* help;
};

} // namespace ZentraphineTool
