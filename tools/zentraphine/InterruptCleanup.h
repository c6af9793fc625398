#pragma once

#include <string>

namespace ZentraphineTool
{

/** Removes the temporary files of unfinished outputs when the process is
    stopped by SIGINT (Ctrl-C), SIGTERM or SIGHUP: the handler deletes every
    file registered at that moment and then ends the process by the same
    signal, so the caller sees the usual status. The handlers are installed
    by install() or with the first registration. SIGKILL cannot be caught: a killed render
    leaves its hidden temporary file behind. */
class InterruptCleanup
{
public:
    static constexpr int capacity = 64;

    /** Installs the signal handlers (once; later calls do nothing). */
    static void install();

    /** Registers a file to delete on a signal; returns its slot, for remove().
        Throws std::length_error when every slot is taken (the caller then
        deletes the file itself). */
    static int add (const std::string& path);
    /** Forgets the file of a slot (after it was renamed into place or deleted). */
    static void remove (int slot) noexcept;
};

} // namespace ZentraphineTool
