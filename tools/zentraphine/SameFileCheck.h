#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <sys/types.h>
#include <vector>

namespace ZentraphineTool
{

/** Refuses an output that is one of the command's inputs. Files are compared
    themselves (device and inode), not their path texts, so a symbolic link, a
    hard link or a path through ".." to an input is seen for what it is. */
class SameFileCheck
{
public:
    /** Remembers an input; one that does not exist is left out (it fails on its own). */
    void addInput (const juce::File& input);

    /** Throws ToolError when the output (if it exists) is one of the inputs. */
    void checkOutput (const juce::File& output) const;

private:
    struct Input
    {
        dev_t device;
        ino_t inode;
        std::string path;
    };

    std::vector<Input> inputs;
};

} // namespace ZentraphineTool
