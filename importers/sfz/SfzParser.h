#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Importers
{

/** Reads the text of an SFZ instrument into a flat list of regions, each with
    every opcode it holds after inheritance (global, then master, then group,
    then the region's own), plus the file's <control> settings. It knows
    nothing of samples or zones: values stay text, except key numbers, which
    are given as MIDI note numbers (c4, c#4, db4 and 60 alike; middle C is C4 = 60).

    Includes are read through a FileSource, so tests and the fuzzer feed text
    without a disk. An include path is tried against the top file's folder
    first (as players resolve them), then against the including file's folder.

    Everything is bounded (Limits): hostile text gives warnings and a shorter
    list, never a crash or a hang. Plain C++, no JUCE. */
class SfzParser
{
public:
    /** Where included files come from. */
    class FileSource
    {
    public:
        virtual ~FileSource() = default;
        /** The whole text of the file at the path (folders joined with '/'),
            or none when there is no such file or it may not be read. At most
            maximumBytes are wanted: a longer file may be refused. */
        virtual std::optional<std::string> read (const std::string& path, std::size_t maximumBytes) = 0;
    };

    struct Limits
    {
        /** Regions kept; the rest of the file is not read once this many are made. */
        std::size_t maxRegions = 100000;
        /** Nesting of #include (the top file is depth 0). */
        int maxIncludeDepth = 16;
        /** One file's text. */
        std::size_t maxFileBytes = 16u << 20;
        /** All the text read, the top file and every include together (a file included many times counts each time). */
        std::size_t maxTotalBytes = 64u << 20;
        /** A line after #define substitution. */
        std::size_t maxLineBytes = 64u << 10;
        /** Distinct #define names. */
        std::size_t maxDefines = 4096;
        /** Distinct opcodes at one header level. */
        std::size_t maxOpcodesPerHeader = 1024;
        /** The bytes of every region's names and values together: what the list holds in memory. */
        std::size_t maxResolvedBytes = 256u << 20;
    };

    struct Region
    {
        /** Every opcode of the region after inheritance: name to value. */
        std::map<std::string, std::string> opcodes;
        /** The file and line of its <region> header, for messages. */
        std::string file;
        int line = 0;

        /** The value of the opcode, or none. */
        const std::string* find (const std::string& name) const;
    };

    struct Result
    {
        std::vector<Region> regions;
        /** The opcodes of every <control> header, the last one of a name winning. */
        std::map<std::string, std::string> control;
        /** <control>'s default_path, backslashes turned into slashes ("" when none). */
        std::string defaultPath;
        /** Problems that skipped something: file:line and what. */
        std::vector<std::string> warnings;
        /** Opcodes under headers this parser does not take (<curve>, <effect>, <midi>, <sample>, unknown ones), by header name. */
        std::map<std::string, std::uint64_t> ignoredHeaders;
        /** Whether the text was cut short by one of the limits. */
        bool truncated = false;
    };

    explicit SfzParser (FileSource& files);
    SfzParser (FileSource& files, Limits limits);

    /** Parses the top file's text; its path (folders joined with '/') names it in
        messages and gives the folder includes are resolved against. */
    Result parse (const std::string& text, const std::string& path);

    /** A key as SFZ writes one: a MIDI number (0 … 127) or a note name (c4 = 60,
        c#4 = db4 = 61, from c-1 = 0 to g9 = 127), case-insensitive. None for anything else. */
    static std::optional<int> parseKey (const std::string& text);
    /** Whether the opcode's value is a key (lokey, hikey, key, pitch_keycenter and their kin). */
    static bool isKeyOpcode (const std::string& name);
    /** Backslashes to slashes. */
    static std::string toSlashes (std::string path);
    /** The folder part of a path ("" for a bare name), without the trailing slash. */
    static std::string folderOf (const std::string& path);
    /** folder + '/' + relative, unless relative is absolute or folder is empty; "." and ".." folded. */
    static std::string joinPath (const std::string& folder, const std::string& relative);

private:
    enum class Level { None, Control, Global, Master, Group, Region, Ignored };

    struct Position
    {
        const std::string* file;
        int line;
    };

    void parseFile (const std::string& text, const std::string& path, int depth);
    void parseLine (const std::string& line, const Position& where, int depth);
    void include (const std::string& relative, const Position& where, int depth);
    void openHeader (const std::string& name, const Position& where);
    void setOpcode (const std::string& name, std::string value, const Position& where);
    void finishRegion();
    /** The text with every $NAME defined so far replaced (the longest defined name wins); none past maxLineBytes. */
    std::optional<std::string> substitute (const std::string& text) const;
    void warn (const Position& where, const std::string& message);
    bool stopped() const noexcept { return result.truncated; }
    void stop (const Position& where, const std::string& why);

    FileSource& files;
    Limits limits;
    Result result;
    std::string topFolder;
    std::vector<std::string> includeStack;
    std::size_t totalBytes = 0;
    std::size_t resolvedBytes = 0;
    std::size_t suppressedWarnings = 0;
    std::map<std::string, std::string> defines;

    Level level = Level::None;
    std::string ignoredHeader;
    std::map<std::string, std::string> global, master, group;
    std::optional<Region> region;
};

} // namespace Importers
