#include "support/TempDirectory.h"

#include <atomic>
#include <unistd.h>

namespace TestSupport
{

TempDirectory::TempDirectory()
{
    static std::atomic<int> counter { 0 };
    const auto name = "zentraphine-test-" + std::to_string (::getpid()) + "-" + std::to_string (counter++);
    path = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all (path);
    std::filesystem::create_directories (path);
}

TempDirectory::~TempDirectory()
{
    std::error_code ignored;
    std::filesystem::remove_all (path, ignored);
}

std::string TempDirectory::file (const std::string& name) const
{
    return (path / name).string();
}

} // namespace TestSupport
