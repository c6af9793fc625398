/*
 * Replaces a file in one step by filling a temporary file beside it and renaming that over the
 * destination. The constructor resolves and checks the target, creates the temporary file and
 * registers it for removal on a signal; the caller then writes through openStream(), destroys the
 * stream and calls commit(). The stream leaves its first write error in a string that commit()
 * reads before renaming, so incomplete data does not reach the destination. Without a commit, the
 * destructor removes the temporary file.
 */
#include "tools/zentraphine/AtomicFileWriter.h"

#include "tools/zentraphine/DescriptorOutputStream.h"
#include "tools/zentraphine/InterruptCleanup.h"
#include "tools/zentraphine/ToolError.h"

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZentraphineTool
{

namespace
{
    namespace fs = std::filesystem;

    constexpr int maximumLinks = 40;   // as the system's own limit on a path

    std::string pathOf (const juce::File& file) { return file.getFullPathName().toStdString(); }

    ToolError cannotWrite (const juce::File& target, const std::string& why)
    {
        return ToolError::aboutFile (pathOf (target), "cannot be written (" + why + ")");
    }

    /** The path with every symbolic link at its end followed (also a link to a
        file that does not exist yet: that file is made). */
    std::string followLinks (const juce::File& target)
    {
        fs::path path (pathOf (target));
        std::error_code error;
        // symlink_status looks at the link itself, and a path that does not exist is simply no
        // link, which ends the loop. Forty links are followed; finding a forty-first throws, so a
        // circle of links ends too.
        for (int links = 0; fs::is_symlink (fs::symlink_status (path, error)); ++links)
        {
            if (links == maximumLinks)
                throw cannotWrite (target, "too many levels of symbolic links");
            const auto next = fs::read_symlink (path, error);
            if (error)
                throw cannotWrite (target, error.message());
            path = next.is_absolute() ? next : path.parent_path() / next;
        }
        return path.lexically_normal().string();
    }

    /** The destination's mode when it exists, else what a new file gets (0666 less the umask). */
    mode_t modeFor (const std::string& destination)
    {
        // mkstemp creates files that only their owner can read and write, so the constructor
        // applies this mode afterwards. The mask 07777 keeps the permission bits and drops the
        // file type.
        struct stat info {};
        if (::stat (destination.c_str(), &info) == 0)
            return info.st_mode & 07777;
        // The umask can be read only by setting it, so it is set to 0 and put back at once. A
        // umask of 022 gives 0666 less 022, that is 0644.
        const mode_t mask = ::umask (0);
        ::umask (mask);
        return 0666 & ~mask;
    }

    std::string checkedDestination (const juce::File& target)
    {
        // The checks look at the file the links lead to, while errors name the target as given. A
        // destination that does not exist passes the first block and needs only an existing
        // folder.
        const auto destination = followLinks (target);
        struct stat info {};
        if (::stat (destination.c_str(), &info) == 0)
        {
            if (S_ISDIR (info.st_mode))
                throw ToolError::aboutFile (pathOf (target), "cannot be written: it is a folder");
            if (! S_ISREG (info.st_mode))
                throw ToolError::aboutFile (pathOf (target), "cannot be written: it is not a regular file (a device, pipe or socket), "
                                                             "and it is never replaced; give the name of a file");
            // Renaming needs write permission on the folder, not on the file, so without this
            // check a read-only file would be replaced.
            if (::access (destination.c_str(), W_OK) != 0)
                throw ToolError::aboutFile (pathOf (target), "cannot be written: the file is read-only");
        }
        const auto folder = fs::path (destination).parent_path();
        std::error_code error;
        if (! fs::is_directory (folder, error))
            throw ToolError::aboutFile (pathOf (target), "cannot be written: the folder " + folder.string() + " does not exist");
        return destination;
    }
}

void AtomicFileWriter::checkTarget (const juce::File& target)
{
    checkedDestination (target);
}

AtomicFileWriter::AtomicFileWriter (const juce::File& file)
    : target (file), destination (checkedDestination (file))
{
    const fs::path path (destination);
    // For song.wav the pattern is .song.wav.XXXXXX. It lies in the destination's own folder
    // because rename cannot move a file to another file system.
    auto hiddenName = path.filename().string();
    hiddenName.insert (hiddenName.begin(), '.');
    hiddenName.append (".XXXXXX");
    auto pattern = (path.parent_path() / hiddenName).string();

    // The file is registered for removal on a signal before any signal can
    // arrive: a pending one is handled when the mask is restored.
    sigset_t stopping, previous;
    sigemptyset (&stopping);
    for (const int signalNumber : { SIGINT, SIGTERM, SIGHUP })
        sigaddset (&stopping, signalNumber);
    InterruptCleanup::install();
    ::pthread_sigmask (SIG_BLOCK, &stopping, &previous);
    descriptor = ::mkstemp (pattern.data());
    // Kept at once, since the calls that follow may change errno before the error is reported.
    const int error = errno;
    std::string registering;
    if (descriptor >= 0)
    {
        temporaryPath = pattern;
        try
        {
            cleanupSlot = InterruptCleanup::add (temporaryPath);
        }
        catch (const std::exception& full)
        {
            // The message is stored and thrown later, so that the signal mask is restored on this
            // path as well.
            registering = full.what();
        }
    }
    ::pthread_sigmask (SIG_SETMASK, &previous, nullptr);
    if (descriptor < 0)
        throw cannotWrite (target, std::strerror (error));
    // A constructor that throws gets no destructor call, so the descriptor and the file are
    // cleaned up by hand here.
    if (! registering.empty())
    {
        ::close (descriptor);
        ::unlink (temporaryPath.c_str());
        throw cannotWrite (target, registering);
    }
    ::fchmod (descriptor, modeFor (destination));
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (descriptor >= 0)
        ::close (descriptor);
    // The file is removed before its registration is dropped, so a signal arriving between the two
    // still finds it registered.
    if (! committed && ! temporaryPath.empty())
        ::unlink (temporaryPath.c_str());
    InterruptCleanup::remove (cleanupSlot);
}

std::unique_ptr<juce::OutputStream> AtomicFileWriter::openStream()
{
    return std::make_unique<DescriptorOutputStream> (descriptor, problem);
}

void AtomicFileWriter::throwIfFailed() const
{
    if (! problem.empty())
        throw cannotWrite (target, problem);
}

void AtomicFileWriter::commit()
{
    throwIfFailed();
    // Closing can report a write error that the system had held back, so it is checked before the
    // rename. The descriptor is cleared first, which keeps the destructor from closing it again.
    const int closing = ::close (descriptor);
    descriptor = -1;
    if (closing != 0)
        throw cannotWrite (target, std::strerror (errno));
    if (std::rename (temporaryPath.c_str(), destination.c_str()) != 0)
        throw cannotWrite (target, std::string ("renaming the finished file into place failed: ") + std::strerror (errno));
    committed = true;
    InterruptCleanup::remove (cleanupSlot);
    cleanupSlot = -1;
}

void AtomicFileWriter::writeBytes (const juce::File& target, const void* data, std::size_t size)
{
    // If any step here throws, the writer's destructor deletes the temporary file and the old
    // target remains.
    AtomicFileWriter writer (target);
    writer.openStream()->write (data, size);   // the stream flushes as it goes away
    writer.commit();
}

} // namespace ZentraphineTool
