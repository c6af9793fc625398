#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

namespace ZentraphineTool
{

/** The arguments of one subcommand, taken apart option by option.

    Long options take their value either as "--rate=44100" or as the next
    argument ("--rate 44100"). Every option a command knows is taken out as it
    is read; finish() then refuses anything left that looks like an option, so
    a mistyped option is an error instead of being ignored. An option given
    twice is an error too. "--" ends the options: every argument after it is
    positional, even one that starts with "-". An argument that starts with "-" and a digit or a
    point is a value (a negative number), not an option. Numbers are checked
    against their range, and a bad one names the option. */
class OptionReader
{
public:
    /** The arguments after the subcommand's name. */
    explicit OptionReader (const juce::ArgumentList& arguments, int firstArgument = 1);

    /** Whether the option is given (it is not taken). */
    bool has (const std::string& option) const { return indexOf (option) >= 0; }

    bool takeFlag (const std::string& option);
    std::optional<std::string> takeValue (const std::string& option);
    /** The value of an option that may also be given bare ("--buses" or "--buses=files"). */
    std::optional<std::string> takeFlagWithOptionalValue (const std::string& option, const std::string& bareValue);

    int takeInteger (const std::string& option, int defaultValue, int minimum, int maximum);
    double takeNumber (const std::string& option, double defaultValue, double minimum, double maximum);

    /** The text as a whole number in the range, or a usage error naming the option. */
    static int parseInteger (const std::string& option, const std::string& text, int minimum, int maximum);

    /** Throws for a leftover option; returns the remaining (positional) arguments. */
    std::vector<std::string> finish();

private:
    int indexOf (const std::string& option) const;

    std::vector<std::string> arguments;       // up to "--"
    std::vector<std::string> afterOptions;    // after "--"
};

} // namespace ZentraphineTool
