#include "tools/zentraphine/SameFileCheck.h"

#include "tools/zentraphine/ToolError.h"

#include <sys/stat.h>

namespace ZentraphineTool
{

void SameFileCheck::addInput (const juce::File& input)
{
    const auto path = input.getFullPathName().toStdString();
    struct stat info {};
    if (::stat (path.c_str(), &info) == 0)
        inputs.push_back ({ info.st_dev, info.st_ino, path });
}

void SameFileCheck::checkOutput (const juce::File& output) const
{
    const auto path = output.getFullPathName().toStdString();
    struct stat info {};
    if (::stat (path.c_str(), &info) != 0)
        return;
    for (const auto& input : inputs)
        if (input.device == info.st_dev && input.inode == info.st_ino)
            throw ToolError::usage (path + ": is the input " + input.path
                                    + " (the same file); it would be overwritten, so nothing is written");
}

} // namespace ZentraphineTool
