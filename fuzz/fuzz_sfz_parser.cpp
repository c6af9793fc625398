// Feeds arbitrary text to the SFZ parser. The input is split at NUL bytes:
// the first piece is the top file, the others are what includes read (each
// path picks a piece by its hash, so includes can nest, repeat and loop).
// Checks the bounds the importer relies on.

#include "importers/sfz/SfzParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{

void require (bool condition, const char* what)
{
    if (! condition)
    {
        __builtin_printf ("invariant broken: %s\n", what);
        std::abort();
    }
}

class PieceSource final : public Importers::SfzParser::FileSource
{
public:
    explicit PieceSource (std::vector<std::string> p) : pieces (std::move (p)) {}

    std::optional<std::string> read (const std::string& path, std::size_t maximumBytes) override
    {
        if (pieces.size() < 2)
            return std::nullopt;
        const auto& piece = pieces[1 + std::hash<std::string> {} (path) % (pieces.size() - 1)];
        if (piece.size() > maximumBytes || piece.empty())
            return std::nullopt;   // an empty piece stands for a missing file
        return piece;
    }

private:
    std::vector<std::string> pieces;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> pieces (1);
    for (std::size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
            pieces.emplace_back();
        else
            pieces.back() += static_cast<char> (data[i]);
    }

    Importers::SfzParser::Limits limits;
    limits.maxRegions = 2000;
    limits.maxIncludeDepth = 8;
    limits.maxFileBytes = 1 << 20;
    limits.maxTotalBytes = 4 << 20;
    limits.maxLineBytes = 1 << 14;
    limits.maxOpcodesPerHeader = 64;
    limits.maxResolvedBytes = 4 << 20;

    PieceSource source (pieces);
    Importers::SfzParser parser (source, limits);
    const auto result = parser.parse (pieces.front(), "fuzz/top.sfz");

    require (result.regions.size() <= limits.maxRegions, "region cap");
    require (result.warnings.size() <= 101, "warning cap");
    std::size_t bytes = 0;
    for (const auto& region : result.regions)
    {
        require (region.opcodes.size() <= 4 * limits.maxOpcodesPerHeader, "opcodes per region");
        for (const auto& [name, value] : region.opcodes)
        {
            bytes += name.size() + value.size();
            if (Importers::SfzParser::isKeyOpcode (name))
                if (const auto key = Importers::SfzParser::parseKey (value))
                    require (*key >= -1 && *key <= 127, "key range");
            if (name == "sample")
                require (value.find ('\\') == std::string::npos, "sample paths use slashes");
        }
    }
    require (bytes <= limits.maxResolvedBytes, "resolved bytes");
    return 0;
}
