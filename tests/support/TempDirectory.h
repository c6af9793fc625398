#pragma once

#include <filesystem>
#include <string>

namespace TestSupport
{

/** A fresh directory under the system's temporary directory, removed with
    everything in it when the object goes away. Its name carries the process id
    and a counter, so parallel test processes never share one. */
class TempDirectory
{
public:
    TempDirectory();
    ~TempDirectory();

    TempDirectory (const TempDirectory&) = delete;
    TempDirectory& operator= (const TempDirectory&) = delete;

    const std::filesystem::path& getPath() const noexcept { return path; }
    /** The path of a file called `name` inside the directory, as a narrow string. */
    std::string file (const std::string& name) const;

private:
    std::filesystem::path path;
};

} // namespace TestSupport
