// The SFZ parser on texts made here: inheritance, includes, defines, note
// names, comments, paths, and hostile sizes. No disk: includes come from a map.
#include "importers/sfz/SfzParser.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using Importers::SfzParser;

namespace
{
    /** Include files by path; counts the reads. */
    class MapSource final : public SfzParser::FileSource
    {
    public:
        explicit MapSource (std::map<std::string, std::string> f) : files (std::move (f)) {}

        std::optional<std::string> read (const std::string& path, std::size_t maximumBytes) override
        {
            ++reads;
            const auto found = files.find (path);
            if (found == files.end() || found->second.size() > maximumBytes)
                return std::nullopt;
            return found->second;
        }

        std::map<std::string, std::string> files;
        int reads = 0;
    };

    using Opcodes = std::map<std::string, std::string>;

    struct Case
    {
        const char* name;
        std::string text;
        std::vector<Opcodes> regions;
        std::map<std::string, std::string> includes = {};
        /** Texts every warning together must hold, in order of the list (empty: no warning at all). */
        std::vector<std::string> warningsHold = {};
    };

    std::string joined (const std::vector<std::string>& lines)
    {
        std::string all;
        for (const auto& line : lines)
            all += line + "\n";
        return all;
    }

    /** Pieces appended one by one (literal + std::string chains trip a false alarm of GCC 12). */
    std::string cat (std::initializer_list<std::string> pieces)
    {
        std::string out;
        for (const auto& piece : pieces)
            out += piece;
        return out;
    }

    void check (const Case& c, const SfzParser::Result& result)
    {
        SCOPED_TRACE (c.name);
        ASSERT_EQ (result.regions.size(), c.regions.size()) << joined (result.warnings);
        for (std::size_t i = 0; i < c.regions.size(); ++i)
            EXPECT_EQ (result.regions[i].opcodes, c.regions[i]) << "region " << i;
        const auto warnings = joined (result.warnings);
        if (c.warningsHold.empty())
        {
            EXPECT_TRUE (result.warnings.empty()) << warnings;
        }
        for (const auto& part : c.warningsHold)
            EXPECT_NE (warnings.find (part), std::string::npos) << "\"" << part << "\" not in:\n" << warnings;
    }
}

TEST (SfzParser, TextsMakeTheRegionsTheySay)
{
    const std::vector<Case> cases {
        { "inheritance: region over group over master over global",
          "<global> volume=-6 tune=1 pan=5 amplitude=50\n"
          "<master> tune=2 pan=6\n"
          "<group> pan=7 lovel=10\n"
          "<region> sample=a.wav lovel=20\n"
          "<region> sample=b.wav\n",
          { { { "volume", "-6" }, { "tune", "2" }, { "pan", "7" }, { "amplitude", "50" }, { "lovel", "20" }, { "sample", "a.wav" } },
            { { "volume", "-6" }, { "tune", "2" }, { "pan", "7" }, { "amplitude", "50" }, { "lovel", "10" }, { "sample", "b.wav" } } } },
        { "a new header resets its level and the levels below",
          "<global> volume=1\n<master> tune=3\n<group> pan=4\n<region> sample=a\n"
          "<group> lovel=5\n<region> sample=b\n"
          "<master>\n<region> sample=c\n"
          "<global>\n<region> sample=d\n",
          { { { "volume", "1" }, { "tune", "3" }, { "pan", "4" }, { "sample", "a" } },
            { { "volume", "1" }, { "tune", "3" }, { "lovel", "5" }, { "sample", "b" } },
            { { "volume", "1" }, { "sample", "c" } },
            { { "sample", "d" } } } },
        { "headers and opcodes on one line, case of headers, CR LF and CR line ends",
          "<Group>lokey=1 hikey=2<REGION>sample=a.wav\r\n<region> sample=b.wav\rkey=3",
          { { { "lokey", "1" }, { "hikey", "2" }, { "sample", "a.wav" } },
            { { "lokey", "1" }, { "hikey", "2" }, { "sample", "b.wav" }, { "key", "3" } } } },
        { "note names: middle C is c4 = 60, sharps and flats, octave -1, numbers kept",
          "<region> lokey=c4 hikey=C#4 pitch_keycenter=db4\n<region> lokey=c-1 hikey=g9 key=B3\n<region> lokey=a0 hikey=127 sw_last=eb2\n",
          { { { "lokey", "60" }, { "hikey", "61" }, { "pitch_keycenter", "61" } },
            { { "lokey", "0" }, { "hikey", "127" }, { "key", "59" } },
            { { "lokey", "21" }, { "hikey", "127" }, { "sw_last", "39" } } } },
        { "a value that is no key stays as written",
          "<region> lokey=h4 hikey=c10 tune=c4\n",
          { { { "lokey", "h4" }, { "hikey", "c10" }, { "tune", "c4" } } } },
        { "comments: line, block over lines, unterminated block, inside a line",
          "// <region> sample=never.wav\n"
          "<region> sample=a.wav // a comment\n"
          "/* <region> sample=no.wav\n  still comment */ <region> sample=b.wav /* inline */ volume=3\n"
          "<region> sample=c.wav /* runs to the end\n<region> sample=d.wav\n",
          { { { "sample", "a.wav" } }, { { "sample", "b.wav" }, { "volume", "3" } }, { { "sample", "c.wav" } } } },
        { "spaces in sample paths run to the next opcode; backslashes become slashes",
          "<region> sample=My Piano\\Soft C4.wav lokey=60  hikey=62\n"
          "<region> sample=Strings Long Vib.flac   \n"
          "<region> sample=a b<region>sample=..\\up one.wav #define $X 1\n",
          { { { "sample", "My Piano/Soft C4.wav" }, { "lokey", "60" }, { "hikey", "62" } },
            { { "sample", "Strings Long Vib.flac" } },
            { { "sample", "a b" } },
            { { "sample", "../up one.wav" } } } },
        { "control: default_path is kept apart and regions do not inherit it",
          "<control> default_path=Samples\\Piano\\ note_offset=12\n<region> sample=a.wav\n",
          { { { "sample", "a.wav" } } } },
        { "#define and $NAME, the longest name first, in values, names and include paths",
          "#define $KEY 60\n#define $KEYS 61\n#define $VOL volume\n"
          "<region> key=$KEY hikey=$KEYS $VOL=-3 sample=$KEY$KEYS.wav tune=$UNDEFINED\n"
          "#define $KEY c5\n<region> key=$KEY\n",
          { { { "key", "60" }, { "hikey", "61" }, { "volume", "-3" }, { "sample", "6061.wav" }, { "tune", "$UNDEFINED" } },
            { { "key", "72" } } } },
        { "includes: top folder first, then beside the including file; headers in them count",
          "<group> lovel=1\n#include \"parts/one.sfz\"\n<region> sample=after.wav\n",
          { { { "lovel", "1" }, { "sample", "one.wav" } },
            { { "lovel", "2" }, { "sample", "nested.wav" } },
            { { "sample", "topfolder.wav" } },
            { { "sample", "after.wav" } } },
          { { "lib/parts/one.sfz", "<region> sample=one.wav\n#include \"two.sfz\"\n#include \"three.sfz\"\n<group>\n" },
            { "lib/parts/two.sfz", "<group> lovel=2 <region> sample=nested.wav\n" },
            { "lib/three.sfz", "<group> <region> sample=topfolder.wav\n" },
            { "lib/parts/three.sfz", "<region> sample=beside.wav\n" } } },
        { "an include cycle is refused and the rest imports",
          "<region> sample=a.wav\n#include \"b.sfz\"\n<region> sample=c.wav\n",
          { { { "sample", "a.wav" } }, { { "sample", "b.wav" } }, { { "sample", "c.wav" } } },
          { { "lib/b.sfz", "<region> sample=b.wav\n#include \"./sub/../top.sfz\"\n" } },
          { "lib/b.sfz:2: #include \"./sub/../top.sfz\" includes itself" } },
        { "a missing include is told, the rest imports",
          "#include \"gone.sfz\"\n<region> sample=a.wav\n",
          { { { "sample", "a.wav" } } }, {},
          { "lib/top.sfz:1: #include \"gone.sfz\": no such file" } },
        { "stray words, headers without '>', opcodes before any header and unknown directives are told",
          "volume=3\n<region> sample=a.wav junk lokey=1\n<region\n#pragma once\n<region> hikey=5 =7\n",
          { { { "sample", "a.wav junk" }, { "lokey", "1" } }, { { "hikey", "5" } } }, {},
          { "lib/top.sfz:1: opcode volume before any header", "lib/top.sfz:3: a header without its '>'",
            "lib/top.sfz:4: unknown directive #pragma", "lib/top.sfz:5: \"\" is no opcode" } },
        { "opcodes under other headers are counted, not kept",
          "<curve> curve_index=1 v000=0\n<effect> type=reverb\n<region> sample=a.wav\n",
          { { { "sample", "a.wav" } } } },
    };

    for (const auto& c : cases)
    {
        MapSource source (c.includes);
        SfzParser parser (source);
        check (c, parser.parse (c.text, "lib/top.sfz"));
    }

    MapSource none ({});
    SfzParser parser (none);
    auto control = parser.parse (cases[7].text, "lib/top.sfz");
    EXPECT_EQ (control.defaultPath, "Samples/Piano/");
    EXPECT_EQ (control.control.at ("note_offset"), "12");
    auto others = parser.parse (cases.back().text, "top.sfz");
    EXPECT_EQ (others.ignoredHeaders, (std::map<std::string, std::uint64_t> { { "curve", 2 }, { "effect", 1 } }));
    EXPECT_EQ (others.regions.front().file, "top.sfz");
    EXPECT_EQ (others.regions.front().line, 3);
}

TEST (SfzParser, PathHelpersAndKeys)
{
    EXPECT_EQ (SfzParser::joinPath ("lib/sub", "../a/./b.wav"), "lib/a/b.wav");
    EXPECT_EQ (SfzParser::joinPath ("lib", "../../x.wav"), "../x.wav");
    EXPECT_EQ (SfzParser::joinPath ("/lib", "../../x.wav"), "/x.wav");
    EXPECT_EQ (SfzParser::joinPath ("lib", "/abs/x.wav"), "/abs/x.wav");
    EXPECT_EQ (SfzParser::joinPath ("", "x.wav"), "x.wav");
    EXPECT_EQ (SfzParser::folderOf ("/top.sfz"), "/");
    EXPECT_EQ (SfzParser::folderOf ("a/b/top.sfz"), "a/b");
    EXPECT_EQ (SfzParser::folderOf ("top.sfz"), "");

    const std::vector<std::pair<const char*, std::optional<int>>> keys {
        { "c4", 60 }, { "C4", 60 }, { "c#4", 61 }, { "db4", 61 }, { "cb4", 59 }, { "b#3", 60 }, { "c-1", 0 }, { "g9", 127 },
        { "g#9", std::nullopt }, { "cb-1", std::nullopt }, { "0", 0 }, { "127", 127 }, { "-1", -1 }, { "128", std::nullopt },
        { "c", std::nullopt }, { "c44", std::nullopt }, { "", std::nullopt }, { "x4", std::nullopt }, { "6 0", std::nullopt },
    };
    for (const auto& [text, key] : keys)
        EXPECT_EQ (SfzParser::parseKey (text), key) << text;
}

TEST (SfzParser, HostileTextsStayBounded)
{
    SfzParser::Limits limits;
    limits.maxRegions = 1000;
    limits.maxIncludeDepth = 4;
    limits.maxFileBytes = 1 << 20;
    limits.maxTotalBytes = 2 << 20;
    limits.maxLineBytes = 1 << 12;
    limits.maxOpcodesPerHeader = 50;
    limits.maxResolvedBytes = 1 << 20;

    auto parse = [&] (const std::string& text, std::map<std::string, std::string> includes = {})
    {
        MapSource source (std::move (includes));
        SfzParser parser (source, limits);
        auto result = parser.parse (text, "top.sfz");
        return std::make_pair (std::move (result), source.reads);
    };

    {
        std::string many;
        for (int i = 0; i < 5000; ++i)
            many += cat ({ "<region> sample=s", std::to_string (i), ".wav\n" });
        const auto [result, reads] = parse (many);
        EXPECT_EQ (result.regions.size(), 1000u);
        EXPECT_TRUE (result.truncated);
        ASSERT_FALSE (result.warnings.empty());
        EXPECT_NE (result.warnings.front().find ("top.sfz:1001: more than 1000 regions"), std::string::npos) << result.warnings.front();
    }
    {
        // Each file includes the next; the chain ends at the depth limit.
        std::map<std::string, std::string> chain;
        for (int i = 0; i < 10; ++i)
            chain[cat ({ "d", std::to_string (i), ".sfz" })] = cat ({ "<region> sample=", std::to_string (i), "\n#include \"d", std::to_string (i + 1), ".sfz\"\n" });
        const auto [result, reads] = parse ("#include \"d0.sfz\"\n", chain);
        EXPECT_EQ (result.regions.size(), 4u);
        EXPECT_EQ (reads, 4);
        ASSERT_EQ (result.warnings.size(), 1u);
        EXPECT_NE (result.warnings.front().find ("d3.sfz:2: #include \"d4.sfz\" nested deeper than 4 files"), std::string::npos);
    }
    {
        // A file including another twice, four deep: the total text limit stops the doubling.
        std::map<std::string, std::string> doubling;
        const std::string padding (200000, ' ');
        for (int i = 0; i < 4; ++i)
            doubling[cat ({ "x", std::to_string (i), ".sfz" })] = cat ({ padding, "\n#include \"x", std::to_string (i + 1), ".sfz\"\n#include \"x", std::to_string (i + 1), ".sfz\"\n" });
        doubling["x4.sfz"] = padding + "<region> sample=leaf\n";
        const auto [result, reads] = parse ("#include \"x0.sfz\"\n", doubling);
        EXPECT_TRUE (result.truncated);
        EXPECT_LT (reads, 16);
        EXPECT_LT (result.regions.size(), 16u);
    }
    {
        // #define doubling each line: the expanded line limit refuses it.
        std::string text = "#define $A0 xx\n";
        for (int i = 1; i < 20; ++i)
            text += cat ({ "#define $A", std::to_string (i), " $A", std::to_string (i - 1), "$A", std::to_string (i - 1), "\n" });
        text += "<region> sample=$A19\n<region> sample=$A3\n";
        const auto [result, reads] = parse (text);
        ASSERT_EQ (result.regions.size(), 2u);
        EXPECT_EQ (result.regions[1].opcodes.at ("sample"), std::string (16, 'x'));
        EXPECT_LE (result.regions[0].opcodes.at ("sample").size(), limits.maxLineBytes);
        ASSERT_FALSE (result.warnings.empty());
        EXPECT_NE (result.warnings.front().find ("top.sfz:13: #define of \"$A12\" longer than 4096 bytes"), std::string::npos)
            << result.warnings.front();
    }
    {
        // Thousands of distinct opcodes under one group, and a group's bytes copied into every region.
        std::string text = "<group>";
        for (int i = 0; i < 3000; ++i)
            text += cat ({ " op", std::to_string (i), "=", std::string (100, 'v') });
        text += "\n";
        for (int i = 0; i < 1000; ++i)
            text += "<region>\n";
        const auto [result, reads] = parse (text);
        EXPECT_TRUE (result.truncated);
        EXPECT_LT (result.regions.size(), 1000u);
        for (const auto& region : result.regions)
            EXPECT_EQ (region.opcodes.size(), 50u);
        EXPECT_LE (result.warnings.size(), 101u);
    }
    {
        // Text over the file limit, and bytes no text holds: no regions, no crash.
        const auto [big, r1] = parse (std::string ((1 << 20) + 1, '<'));
        EXPECT_TRUE (big.regions.empty());
        std::string binary;
        for (int i = 0; i < 100000; ++i)
            binary += static_cast<char> ((i * 7919) % 256);
        const auto [junk, r2] = parse (binary);
        EXPECT_LE (junk.warnings.size(), 101u);
    }
}
