#pragma once

#include <stdexcept>
#include <string>

namespace ZentraphineTool
{

/** A failure the user has to act on: one line for stderr (naming the file and
    what is wrong) and the process exit code. */
class ToolError : public std::runtime_error
{
public:
    static constexpr int inputFailure = 1;   // unreadable or invalid input, unwritable output
    static constexpr int usageFailure = 2;   // bad command line

    explicit ToolError (const std::string& message, int exitCodeToUse = inputFailure)
        : std::runtime_error (message), exitCode (exitCodeToUse) {}

    /** "FILE: what is wrong". */
    static ToolError aboutFile (const std::string& path, const std::string& problem)
    {
        return ToolError (path + ": " + problem);
    }

    static ToolError usage (const std::string& message) { return ToolError (message, usageFailure); }

    int getExitCode() const noexcept { return exitCode; }

private:
    int exitCode;
};

} // namespace ZentraphineTool
