#pragma once

#include <juce_core/juce_core.h>

namespace ZentraphineTool
{

/** The subcommands of the zentraphine program. Each takes the whole argument
    list (the subcommand's name first), throws ToolError for anything the user
    has to fix, and writes its results to stdout. */
struct Commands
{
    static void render (const juce::ArgumentList& arguments);
    static void program (const juce::ArgumentList& arguments);
    static void multi (const juce::ArgumentList& arguments);
    static void info (const juce::ArgumentList& arguments);
    /** Not listed in the help: makes the demo multi, its waves and songs at build time. */
    static void makeDemo (const juce::ArgumentList& arguments);

    static const char* renderUsage;
    static const char* programUsage;
    static const char* multiUsage;
    static const char* infoUsage;

    // What `zentraphine COMMAND --help` prints after the usage line.
    static const char* renderHelp;
    static const char* programHelp;
    static const char* multiHelp;
    static const char* infoHelp;
};

} // namespace ZentraphineTool
