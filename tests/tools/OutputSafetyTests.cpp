// What the tool does to the files around its outputs: a link is written
// through, a device is never replaced, a failing write says why and leaves
// nothing, and Ctrl-C or SIGTERM in the middle of a render leaves nothing.
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace ToolTests;

namespace
{
    std::string makeShortSong (const ScratchFolder& folder)
    {
        const auto path = folder.path ("short.mid");
        EXPECT_EQ (runTool ({ "make-demo", "--midi", path, "--bars", "1", "--tempo", "120" }).exitCode, 0);
        return path;
    }

    bool isHidden (const std::string& name) { return ! name.empty() && name[0] == '.'; }
}

TEST (OutputSafety, WritesThroughALinkAndLeavesADeviceAlone)
{
    ScratchFolder folder;
    const auto multi = makeDemoMulti (folder);
    const auto song = makeShortSong (folder);
    folder.file ("real.wav").replaceWithText ("an older render");
    ASSERT_EQ (::symlink ("real.wav", folder.path ("link.wav").c_str()), 0);

    const auto result = runTool ({ "render", "--multi", multi, "--midi", song, "--out", folder.path ("link.wav") });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    struct stat info {};
    ASSERT_EQ (::lstat (folder.path ("link.wav").c_str(), &info), 0);
    EXPECT_TRUE (S_ISLNK (info.st_mode)) << "the link stays a link";
    EXPECT_EQ (readWav (folder.file ("real.wav")).numChannels, 2) << "the file it leads to holds the render";

    for (const auto* device : { "/dev/null", "/dev/full" })
    {
        SCOPED_TRACE (device);
        if (::stat (device, &info) != 0 && std::string (device) != "/dev/null")
            continue;   // a container without /dev/full; /dev/null is always there
        const auto refused = runTool ({ "render", "--multi", multi, "--midi", song, "--out", device });
        EXPECT_EQ (refused.exitCode, 1);
        EXPECT_NE (refused.err.find ("not a regular file"), std::string::npos) << refused.err;
        ASSERT_EQ (::stat (device, &info), 0);
        EXPECT_TRUE (S_ISCHR (info.st_mode)) << "still a device";
    }
}

// A file-size limit makes the system refuse the write (EFBIG) the way a full
// disk does (ENOSPC): the message gives the system's reason.
TEST (OutputSafety, AFailingWriteSaysWhyAndLeavesNothing)
{
    ScratchFolder folder;
    const auto multi = makeDemoMulti (folder);
    const auto song = makeShortSong (folder);
    writeSineWav (folder.file ("long.wav"), 2, 44100);
    const auto before = folder.listNames();
    const std::string limit = "trap '' XFSZ; ulimit -f 40;";   // 20 or 40 KiB, as the shell counts

    const std::vector<std::vector<std::string>> commands {
        { "program", "--out", folder.path ("p.xml"), folder.path ("long.wav") },
        { "render", "--multi", multi, "--midi", song, "--out", folder.path ("out.wav") },
        { "render", "--multi", multi, "--midi", song, "--out", folder.path ("bus.wav"), "--buses" },
    };
    for (const auto& command : commands)
    {
        SCOPED_TRACE (command.front() + " " + command.back());
        const auto result = runTool (command, limit);
        EXPECT_EQ (result.exitCode, 1);
        ASSERT_EQ (result.errorLines().size(), 1u) << result.err;
        EXPECT_NE (result.err.find ("cannot be written (File too large)"), std::string::npos) << result.err;
        EXPECT_EQ (folder.listNames(), before) << "something was left behind";
    }
}

TEST (OutputSafety, AStoppedRenderLeavesNoTemporaryFile)
{
    ScratchFolder folder;
    const auto multi = makeDemoMulti (folder);
    writeMidiFile (folder.file ("long.mid"), { { 1, 60, 0.0, 1200.0 } }, 1200.0);   // ten minutes
    const auto before = folder.listNames();

    for (const int signalNumber : { SIGINT, SIGTERM })
    {
        SCOPED_TRACE (signalNumber);
        // One sample a block: the render takes far longer than finding its temporary file.
        BackgroundTool tool ({ "render", "--multi", multi, "--midi", folder.path ("long.mid"), "--out", folder.path ("out.wav"),
                               "--block", "1", "--rate", "8000", "--bits", "16" });
        bool temporaryFound = false;
        for (int i = 0; i < 6000 && ! temporaryFound; ++i)
        {
            for (const auto& name : folder.listNames())
                temporaryFound = temporaryFound || isHidden (name);
            if (! temporaryFound)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        ASSERT_TRUE (temporaryFound) << "the render never started writing";

        tool.sendSignal (signalNumber);
        const int status = tool.wait();
        EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == signalNumber) << "status " << status;
        EXPECT_EQ (folder.listNames(), before) << "something was left behind";
    }
}
