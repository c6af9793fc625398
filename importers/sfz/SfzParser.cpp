#include "importers/sfz/SfzParser.h"

#include <algorithm>
#include <array>

namespace Importers
{

namespace
{
    constexpr std::size_t maximumWarnings = 100;

    bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }
    bool isNameChar (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }
    char lower (char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c; }

    /** Opcodes whose value may hold spaces: it runs to the next opcode, header or line end. */
    bool takesWholeRest (const std::string& name)
    {
        return name == "sample" || name == "default_path";
    }

    /** The text with its comments turned into spaces, line ends kept, so lines keep their numbers. */
    std::string withoutComments (const std::string& text)
    {
        std::string out (text);
        std::size_t i = 0;
        while (i < out.size())
        {
            if (out[i] == '/' && i + 1 < out.size() && out[i + 1] == '/')
            {
                while (i < out.size() && out[i] != '\n' && out[i] != '\r')
                    out[i++] = ' ';
            }
            else if (out[i] == '/' && i + 1 < out.size() && out[i + 1] == '*')
            {
                out[i] = out[i + 1] = ' ';
                i += 2;
                // An unterminated comment runs to the end of the file.
                while (i < out.size() && ! (out[i] == '*' && i + 1 < out.size() && out[i + 1] == '/'))
                {
                    if (out[i] != '\n' && out[i] != '\r')
                        out[i] = ' ';
                    ++i;
                }
                if (i < out.size())
                {
                    out[i] = out[i + 1] = ' ';
                    i += 2;
                }
            }
            else
            {
                ++i;
            }
        }
        return out;
    }

    std::string trimmedRight (const std::string& text, std::size_t begin, std::size_t end)
    {
        while (end > begin && isSpace (text[end - 1]))
            --end;
        return text.substr (begin, end - begin);
    }

    bool startsWithWord (const std::string& text, std::size_t at, const char* word)
    {
        for (std::size_t i = 0; word[i] != 0; ++i)
            if (at + i >= text.size() || text[at + i] != word[i])
                return false;
        return true;
    }

    /** The text in quotes, at most 40 characters of it. Built by appending:
        "\"" + text trips a false alarm of GCC 12's overlap check. */
    std::string quoted (const std::string& text)
    {
        std::string out (1, '"');
        out.append (text, 0, 40);
        out += '"';
        return out;
    }

    std::size_t bytesOf (const std::map<std::string, std::string>& opcodes)
    {
        std::size_t bytes = 0;
        for (const auto& [name, value] : opcodes)
            bytes += name.size() + value.size();
        return bytes;
    }
}

const std::string* SfzParser::Region::find (const std::string& name) const
{
    const auto found = opcodes.find (name);
    return found != opcodes.end() ? &found->second : nullptr;
}

SfzParser::SfzParser (FileSource& source) : SfzParser (source, Limits {})
{
}

SfzParser::SfzParser (FileSource& source, Limits l) : files (source), limits (l)
{
}

//==============================================================================
std::optional<int> SfzParser::parseKey (const std::string& text)
{
    if (text.empty() || text.size() > 5)
        return std::nullopt;

    if ((text[0] >= '0' && text[0] <= '9') || text[0] == '-')
    {
        int value = 0;
        const std::size_t first = text[0] == '-' ? 1 : 0;
        if (first == text.size())
            return std::nullopt;
        for (std::size_t i = first; i < text.size(); ++i)
        {
            if (text[i] < '0' || text[i] > '9')
                return std::nullopt;
            value = value * 10 + (text[i] - '0');
        }
        value = first == 1 ? -value : value;
        if (value < -1 || value > 127)
            return std::nullopt;
        return value;
    }

    // c, d, e, f, g, a, b as semitones above c.
    static constexpr std::array<int, 7> steps { 9, 11, 0, 2, 4, 5, 7 };
    const char letter = lower (text[0]);
    if (letter < 'a' || letter > 'g')
        return std::nullopt;
    int note = steps[static_cast<std::size_t> (letter - 'a')];
    std::size_t i = 1;
    if (i < text.size() && text[i] == '#')
        ++note, ++i;
    else if (i < text.size() && lower (text[i]) == 'b')
        --note, ++i;

    bool negative = false;
    if (i < text.size() && text[i] == '-')
        negative = true, ++i;
    if (i == text.size() || i + 1 < text.size())
        return std::nullopt;   // one digit of octave, from -1 to 9
    if (text[i] < '0' || text[i] > '9')
        return std::nullopt;
    const int octave = negative ? -(text[i] - '0') : text[i] - '0';
    if (octave < -1)
        return std::nullopt;

    const int key = (octave + 1) * 12 + note;
    if (key < 0 || key > 127)
        return std::nullopt;
    return key;
}

bool SfzParser::isKeyOpcode (const std::string& name)
{
    static const std::array<const char*, 13> names { "lokey", "hikey", "key", "pitch_keycenter",
                                                     "sw_lokey", "sw_hikey", "sw_last", "sw_lolast", "sw_hilast",
                                                     "sw_down", "sw_up", "sw_previous", "sw_default" };
    return std::any_of (names.begin(), names.end(), [&] (const char* n) { return name == n; });
}

std::string SfzParser::toSlashes (std::string path)
{
    std::replace (path.begin(), path.end(), '\\', '/');
    return path;
}

std::string SfzParser::folderOf (const std::string& path)
{
    const auto slash = path.rfind ('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string ("/") : path.substr (0, slash);
}

std::string SfzParser::joinPath (const std::string& folder, const std::string& relative)
{
    const bool absolute = ! relative.empty() && (relative[0] == '/' || (relative.size() > 1 && relative[1] == ':'));
    const std::string joined = absolute || folder.empty() ? relative
                             : folder.back() == '/'        ? folder + relative
                                                            : folder + "/" + relative;

    // Fold "." and "name/.." so that the same file reached two ways has one name (cycles are found by name).
    std::vector<std::string> parts;
    std::size_t start = 0;
    const bool rooted = ! joined.empty() && joined[0] == '/';
    while (start <= joined.size())
    {
        auto end = joined.find ('/', start);
        if (end == std::string::npos)
            end = joined.size();
        const auto part = joined.substr (start, end - start);
        if (part == "..")
        {
            if (! parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (! rooted)
                parts.push_back (part);
        }
        else if (! part.empty() && part != ".")
        {
            parts.push_back (part);
        }
        start = end + 1;
    }

    std::string out = rooted ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i > 0 ? "/" : "") + parts[i];
    return out;
}

//==============================================================================
SfzParser::Result SfzParser::parse (const std::string& text, const std::string& path)
{
    result = {};
    defines.clear();
    global.clear();
    master.clear();
    group.clear();
    region.reset();
    level = Level::None;
    totalBytes = 0;
    resolvedBytes = 0;
    suppressedWarnings = 0;
    topFolder = folderOf (toSlashes (path));
    includeStack = { joinPath ({}, toSlashes (path)) };

    const auto topPath = includeStack.back();   // a copy: the stack grows while the file is read
    parseFile (text, topPath, 0);
    finishRegion();

    if (suppressedWarnings > 0)
        result.warnings.push_back ("... and " + std::to_string (suppressedWarnings) + " more problems like these");
    return std::move (result);
}

void SfzParser::warn (const Position& where, const std::string& message)
{
    // Past the limit only counted, so a hostile file cannot fill memory with messages.
    if (result.warnings.size() < maximumWarnings)
        result.warnings.push_back (*where.file + ":" + std::to_string (where.line) + ": " + message);
    else
        ++suppressedWarnings;
}

void SfzParser::stop (const Position& where, const std::string& why)
{
    if (result.truncated)
        return;
    warn (where, why + "; the rest of the instrument is not read");
    result.truncated = true;
}

void SfzParser::parseFile (const std::string& text, const std::string& path, int depth)
{
    const Position whole { &path, 0 };
    if (text.size() > limits.maxFileBytes)
    {
        warn (whole, "longer than " + std::to_string (limits.maxFileBytes) + " bytes: not read");
        return;
    }
    totalBytes += text.size();
    if (totalBytes > limits.maxTotalBytes)
        return stop (whole, "more than " + std::to_string (limits.maxTotalBytes) + " bytes of text with the includes");

    const auto clean = withoutComments (text);
    std::size_t start = 0;
    int lineNumber = 0;
    while (start < clean.size() && ! stopped())
    {
        auto end = start;
        while (end < clean.size() && clean[end] != '\n' && clean[end] != '\r')
            ++end;
        const auto line = clean.substr (start, end - start);
        ++lineNumber;
        start = end + (end + 1 < clean.size() && clean[end] == '\r' && clean[end + 1] == '\n' ? 2 : 1);

        const Position where { &path, lineNumber };
        auto first = line.find_first_not_of (" \t\f\v");
        if (first == std::string::npos)
            continue;
        // A #define's own line is not substituted: its value is, when it is stored.
        if (startsWithWord (line, first, "#define"))
            parseLine (line, where, depth);
        else if (line.find ('$') == std::string::npos)
            parseLine (line, where, depth);
        else if (auto substituted = substitute (line))
            parseLine (*substituted, where, depth);
        else
            warn (where, "longer than " + std::to_string (limits.maxLineBytes) + " bytes after #define substitution: skipped");
    }
}

std::optional<std::string> SfzParser::substitute (const std::string& line) const
{
    if (defines.empty())
        return line;

    std::string out;
    std::size_t i = 0;
    while (i < line.size())
    {
        if (line[i] != '$')
        {
            out += line[i++];
        }
        else
        {
            // The longest defined name that starts here.
            auto end = i + 1;
            while (end < line.size() && isNameChar (line[end]))
                ++end;
            bool replaced = false;
            for (auto length = end - i; length > 1; --length)
            {
                const auto found = defines.find (line.substr (i, length));
                if (found != defines.end())
                {
                    out += found->second;
                    i += length;
                    replaced = true;
                    break;
                }
            }
            if (! replaced)
                out += line[i++];
        }
        if (out.size() > limits.maxLineBytes)
            return std::nullopt;
    }
    return out;
}

void SfzParser::parseLine (const std::string& line, const Position& where, int depth)
{
    std::size_t i = 0;
    while (i < line.size() && ! stopped())
    {
        while (i < line.size() && isSpace (line[i]))
            ++i;
        if (i == line.size())
            break;

        if (line[i] == '<')
        {
            const auto close = line.find ('>', i);
            if (close == std::string::npos)
            {
                warn (where, "a header without its '>': the rest of the line is skipped");
                return;
            }
            openHeader (line.substr (i + 1, close - i - 1), where);
            i = close + 1;
            continue;
        }

        if (line[i] == '#')
        {
            auto end = i + 1;
            while (end < line.size() && isNameChar (line[end]))
                ++end;
            const auto directive = line.substr (i, end - i);
            i = end;
            while (i < line.size() && isSpace (line[i]))
                ++i;

            if (directive == "#include")
            {
                std::string file;
                if (i < line.size() && line[i] == '"')
                {
                    const auto close = line.find ('"', i + 1);
                    if (close == std::string::npos)
                    {
                        warn (where, "#include without its closing quote: skipped");
                        return;
                    }
                    file = line.substr (i + 1, close - i - 1);
                    i = close + 1;
                }
                else
                {
                    const auto start = i;
                    while (i < line.size() && ! isSpace (line[i]))
                        ++i;
                    file = line.substr (start, i - start);
                }
                if (file.empty())
                    warn (where, "#include without a file: skipped");
                else if (auto substituted = substitute (file))
                    include (*substituted, where, depth);
            }
            else if (directive == "#define")
            {
                const auto nameStart = i;
                while (i < line.size() && ! isSpace (line[i]))
                    ++i;
                const auto name = line.substr (nameStart, i - nameStart);
                while (i < line.size() && isSpace (line[i]))
                    ++i;
                const auto valueStart = i;
                while (i < line.size() && ! isSpace (line[i]))
                    ++i;
                const auto value = line.substr (valueStart, i - valueStart);
                const bool nameIsGood = name.size() > 1 && name[0] == '$'
                                     && std::all_of (name.begin() + 1, name.end(), isNameChar);
                if (! nameIsGood)
                    warn (where, "#define of " + quoted (name) + ", which is no $NAME: skipped");
                else if (defines.size() >= limits.maxDefines && defines.count (name) == 0)
                    warn (where, "more than " + std::to_string (limits.maxDefines) + " #define names: " + name + " skipped");
                else if (auto substituted = substitute (value))
                    defines[name] = std::move (*substituted);
                else
                    warn (where, "#define of " + quoted (name) + " longer than " + std::to_string (limits.maxLineBytes)
                                     + " bytes after #define substitution: skipped");
            }
            else
            {
                warn (where, "unknown directive " + directive + ": the rest of the line is skipped");
                return;
            }
            continue;
        }

        // name=value
        const auto nameStart = i;
        while (i < line.size() && ! isSpace (line[i]) && line[i] != '=' && line[i] != '<')
            ++i;
        if (i == line.size() || line[i] != '=' || i == nameStart)
        {
            warn (where, quoted (line.substr (nameStart, i - nameStart)) + " is no opcode: skipped");
            if (i < line.size() && line[i] == '=')
                ++i;
            continue;
        }
        const auto name = line.substr (nameStart, i - nameStart);
        ++i;

        const auto valueStart = i;
        std::size_t valueEnd = i;
        if (takesWholeRest (name))
        {
            // To the next "name=", header or directive: a space alone does not end it.
            valueEnd = line.size();
            auto j = i;
            while (j < line.size())
            {
                if (line[j] == '<')
                {
                    valueEnd = j;
                    break;
                }
                if (! isSpace (line[j]))
                {
                    ++j;
                    continue;
                }
                auto k = j;
                while (k < line.size() && isSpace (line[k]))
                    ++k;
                if (k < line.size() && (line[k] == '<' || line[k] == '#'))
                {
                    valueEnd = j;
                    break;
                }
                auto n = k;
                while (n < line.size() && isNameChar (line[n]))
                    ++n;
                if (n > k && n < line.size() && line[n] == '=')
                {
                    valueEnd = j;
                    break;
                }
                j = k;
            }
            i = valueEnd;
            setOpcode (name, trimmedRight (line, valueStart, valueEnd), where);
        }
        else
        {
            while (valueEnd < line.size() && ! isSpace (line[valueEnd]) && line[valueEnd] != '<')
                ++valueEnd;
            i = valueEnd;
            setOpcode (name, line.substr (valueStart, valueEnd - valueStart), where);
        }
    }
}

void SfzParser::include (const std::string& given, const Position& where, int depth)
{
    if (depth + 1 > limits.maxIncludeDepth)
    {
        warn (where, "#include \"" + given + "\" nested deeper than " + std::to_string (limits.maxIncludeDepth) + " files: refused");
        return;
    }

    const auto relative = toSlashes (given);
    std::vector<std::string> candidates { joinPath (topFolder, relative) };
    const auto besideIncluder = joinPath (folderOf (includeStack.back()), relative);
    if (besideIncluder != candidates.front())
        candidates.push_back (besideIncluder);

    for (const auto& candidate : candidates)
    {
        if (std::find (includeStack.begin(), includeStack.end(), candidate) != includeStack.end())
        {
            warn (where, "#include \"" + given + "\" includes itself (through " + std::to_string (includeStack.size())
                             + " files): refused");
            return;
        }
        auto text = files.read (candidate, limits.maxFileBytes);
        if (! text)
            continue;

        includeStack.push_back (candidate);
        parseFile (*text, candidate, depth + 1);
        includeStack.pop_back();
        return;
    }
    warn (where, "#include \"" + given + "\": no such file (looked for " + candidates.front()
                     + (candidates.size() > 1 ? " and " + candidates.back() : std::string()) + ")");
}

void SfzParser::openHeader (const std::string& rawName, const Position& where)
{
    finishRegion();

    std::string name;
    for (char c : rawName)
        name += lower (c);

    if (name == "control")
        level = Level::Control;
    else if (name == "global")
    {
        global.clear();
        master.clear();
        group.clear();
        level = Level::Global;
    }
    else if (name == "master")
    {
        master.clear();
        group.clear();
        level = Level::Master;
    }
    else if (name == "group")
    {
        group.clear();
        level = Level::Group;
    }
    else if (name == "region")
    {
        if (result.regions.size() >= limits.maxRegions)
            return stop (where, "more than " + std::to_string (limits.maxRegions) + " regions");

        Region made;
        made.opcodes = global;
        for (const auto& level2 : { &master, &group })
            for (const auto& [opcode, value] : *level2)
                made.opcodes[opcode] = value;
        made.file = *where.file;
        made.line = where.line;

        resolvedBytes += bytesOf (made.opcodes) + made.file.size();
        if (resolvedBytes > limits.maxResolvedBytes)
            return stop (where, "the regions hold more than " + std::to_string (limits.maxResolvedBytes) + " bytes of opcodes");

        region = std::move (made);
        level = Level::Region;
    }
    else
    {
        level = Level::Ignored;
        ignoredHeader = name.substr (0, 40);
    }
}

void SfzParser::setOpcode (const std::string& name, std::string value, const Position& where)
{
    if (isKeyOpcode (name))
    {
        if (const auto key = parseKey (value))
            value = std::to_string (*key);
    }
    else if (takesWholeRest (name))
    {
        value = toSlashes (std::move (value));
    }

    auto store = [&] (std::map<std::string, std::string>& opcodes)
    {
        auto found = opcodes.find (name);
        if (found != opcodes.end())
        {
            found->second = std::move (value);
            return;
        }
        if (opcodes.size() >= limits.maxOpcodesPerHeader)
        {
            warn (where, "more than " + std::to_string (limits.maxOpcodesPerHeader) + " opcodes under one header: " + name.substr (0, 40) + " skipped");
            return;
        }
        opcodes.emplace (name, std::move (value));
    };

    switch (level)
    {
        case Level::None:
            warn (where, "opcode " + name.substr (0, 40) + " before any header: skipped");
            break;
        case Level::Control:
            if (name == "default_path")
                result.defaultPath = value;
            store (result.control);
            break;
        case Level::Global:  store (global); break;
        case Level::Master:  store (master); break;
        case Level::Group:   store (group); break;
        case Level::Region:
        {
            resolvedBytes += name.size() + value.size();
            if (resolvedBytes > limits.maxResolvedBytes)
                return stop (where, "the regions hold more than " + std::to_string (limits.maxResolvedBytes) + " bytes of opcodes");
            store (region->opcodes);
            break;
        }
        case Level::Ignored:
            ++result.ignoredHeaders[ignoredHeader];
            break;
    }
}

void SfzParser::finishRegion()
{
    if (region)
        result.regions.push_back (std::move (*region));
    region.reset();
}

} // namespace Importers
