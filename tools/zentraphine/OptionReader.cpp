#include "tools/zentraphine/OptionReader.h"

#include "tools/zentraphine/ToolError.h"

#include <cmath>

namespace ZentraphineTool
{

namespace
{
    /** "-5" and "-0.5" are values (negative numbers), "-x" and "--x" options. */
    bool isOptionText (const std::string& text)
    {
        if (text.size() < 2 || text[0] != '-')
            return false;
        const char next = text[1];
        return ! ((next >= '0' && next <= '9') || next == '.');
    }

    std::string optionName (const std::string& argument)
    {
        return argument.substr (0, argument.find ('='));
    }
}

OptionReader::OptionReader (const juce::ArgumentList& list, int firstArgument)
{
    bool optionsEnded = false;
    for (int i = firstArgument; i < list.size(); ++i)
    {
        const auto text = list[i].text.toStdString();
        if (! optionsEnded && text == "--")
            optionsEnded = true;
        else
            (optionsEnded ? afterOptions : arguments).push_back (text);
    }
}

int OptionReader::indexOf (const std::string& option) const
{
    int found = -1;
    for (std::size_t i = 0; i < arguments.size(); ++i)
        if (isOptionText (arguments[i]) && optionName (arguments[i]) == option)
        {
            if (found >= 0)
                throw ToolError::usage (option + " is given more than once");
            found = static_cast<int> (i);
        }
    return found;
}

bool OptionReader::takeFlag (const std::string& option)
{
    const int index = indexOf (option);
    if (index < 0)
        return false;
    if (arguments[static_cast<std::size_t> (index)].find ('=') != std::string::npos)
        throw ToolError::usage (option + " takes no value");
    arguments.erase (arguments.begin() + index);
    return true;
}

std::optional<std::string> OptionReader::takeValue (const std::string& option)
{
    const int index = indexOf (option);
    if (index < 0)
        return std::nullopt;

    const auto position = arguments.begin() + index;
    const auto equals = position->find ('=');
    if (equals != std::string::npos)
    {
        auto value = position->substr (equals + 1);
        arguments.erase (position);
        if (value.empty())
            throw ToolError::usage (option + " needs a value");
        return value;
    }

    if (position + 1 == arguments.end() || isOptionText (*(position + 1)))
        throw ToolError::usage (option + " needs a value");

    auto value = *(position + 1);
    arguments.erase (position, position + 2);
    return value;
}

std::optional<std::string> OptionReader::takeFlagWithOptionalValue (const std::string& option, const std::string& bareValue)
{
    const int index = indexOf (option);
    if (index < 0)
        return std::nullopt;

    const auto position = arguments.begin() + index;
    const auto equals = position->find ('=');
    auto value = equals == std::string::npos ? bareValue : position->substr (equals + 1);
    arguments.erase (position);
    return value;
}

int OptionReader::takeInteger (const std::string& option, int defaultValue, int minimum, int maximum)
{
    const auto text = takeValue (option);
    return text ? parseInteger (option, *text, minimum, maximum) : defaultValue;
}

int OptionReader::parseInteger (const std::string& option, const std::string& text, int minimum, int maximum)
{
    const juce::String value (text);
    const auto unsignedPart = value.startsWith ("-") ? value.substring (1) : value;
    const bool digitsOnly = unsignedPart.isNotEmpty() && unsignedPart.containsOnly ("0123456789");
    const auto number = value.getLargeIntValue();
    if (! digitsOnly || value.length() > 10 || number < minimum || number > maximum)
        throw ToolError::usage (option + " must be a whole number from " + std::to_string (minimum)
                                + " to " + std::to_string (maximum) + " (got \"" + text + "\")");
    return static_cast<int> (number);
}

double OptionReader::takeNumber (const std::string& option, double defaultValue, double minimum, double maximum)
{
    const auto text = takeValue (option);
    if (! text)
        return defaultValue;

    std::size_t used = 0;
    double number = 0.0;
    try
    {
        number = std::stod (*text, &used);
    }
    catch (const std::exception&)
    {
        used = 0;
    }

    if (used != text->size() || ! std::isfinite (number) || number < minimum || number > maximum)
        throw ToolError::usage (option + " must be a number from " + juce::String (minimum).toStdString()
                                + " to " + juce::String (maximum).toStdString() + " (got \"" + *text + "\")");
    return number;
}

std::vector<std::string> OptionReader::finish()
{
    for (const auto& argument : arguments)
        if (isOptionText (argument))
            throw ToolError::usage ("unknown option " + optionName (argument));
    auto positional = arguments;
    positional.insert (positional.end(), afterOptions.begin(), afterOptions.end());
    return positional;
}

} // namespace ZentraphineTool
