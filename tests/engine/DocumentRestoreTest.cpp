// A restore reads the document in pieces, decodes each wave's text while the
// document is parsed, and reads each zone as soon as its element is parsed
// (then frees that element's tree), instead of keeping the text and the whole
// tree and reading them afterwards. These tests hold it to the reader that
// keeps everything (the tree parsed whole, then Multi::fromXml or
// Part::fromXml) over a table of documents: the same multi or part or none,
// the same re-saved bytes and the same sample bytes in every zone. A large
// document's zones are parsed apart and read on several threads: the same
// again, for any thread count, falling back to one thread wherever the split
// does not hold.
#include "engine/documents/DocumentReader.h"
#include "engine/documents/DocumentWriter.h"
#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/wave/WaveFile.h"
#include "engine/zone/Zone.h"
#include "persistence/Base64.h"
#include "persistence/ParseError.h"
#include "persistence/XmlDocument.h"
#include "support/HostileDocuments.h"
#include "support/TestDocuments.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <filesystem>
#include <fstream>
#include <atomic>
#include <iterator>
#include <map>
#include <mutex>

using namespace SamplerEngine;

namespace
{
    /** The reader as it was: the whole text kept in the tree, then decoded. */
    template <typename Record>
    std::unique_ptr<Record> readKeepingText (const std::string& text)
    {
        // Both kinds of refusal come out as null here: a text that gives no document, and a record
        // whose fromXml throws ParseError. The tests can then compare "read" with "not read"
        // without caring which step refused. An exception of another type still escapes and fails
        // the test.
        try
        {
            // The document owns the tree that getRootElement points into, so it has to stay in
            // scope until fromXml has returned.
            const auto document = Persistence::parseXmlText (text.data(), text.size(), Persistence::WaveText::kept);
            return document ? Record::fromXml (document.getRootElement()) : nullptr;
        }
        catch (const Persistence::ParseError&)
        {
            return nullptr;
        }
    }

    // Adds one entry for each zone, in zone order, so comparing two lists also compares how many
    // zones there are. A zone without a wave gets the marker 1, 2, 3 instead of an empty vector;
    // otherwise a missing wave and a wave with no data would compare equal.
    void appendSampleBytes (const Part& part, std::vector<std::vector<std::uint8_t>>& bytes)
    {
        for (const auto& zone : part.getZones())
            bytes.push_back (zone->getWave() != nullptr ? zone->getWave()->getData() : std::vector<std::uint8_t> { 1, 2, 3 });
    }

    // Joins the zones of all the parts into one list, in part order. The list doesn't show where
    // one part ends and the next begins, so a zone that moved to a neighbouring part could go
    // unnoticed here; the tests compare the re-saved text as well, which covers that.
    std::vector<std::vector<std::uint8_t>> sampleBytes (const Multi& multi)
    {
        std::vector<std::vector<std::uint8_t>> bytes;
        for (std::size_t p = 0; p < partCount; ++p)
            appendSampleBytes (*multi.getPart (p), bytes);
        return bytes;
    }

    std::vector<std::vector<std::uint8_t>> sampleBytes (const Part& part)
    {
        std::vector<std::vector<std::uint8_t>> bytes;
        appendSampleBytes (part, bytes);
        return bytes;
    }

    std::string programText (const std::string& num, const std::vector<std::string>& samples)
    {
        return "<?xml version=\"1.0\"?>\n" + TestDocuments::partText (num, samples);
    }

    // Builds a multi with one zone whose wave has exactly the given data elements. The sample text
    // is made without its own data, then dataElements goes in just before the last closing wave
    // tag, so the caller decides how many data elements there are and what they contain. nsamples
    // is the frame count the wave promises, set separately from the data so that the two can
    // disagree.
    std::string waveWithData (const std::string& dataElements, const std::string& nsamples = "4")
    {
        using namespace TestDocuments;
        SampleText sample;
        sample.wave.nsamples = nsamples;
        sample.wave.withData = false;
        auto text = sample.toText();
        text.insert (text.rfind ("</wave>"), dataElements);
        return multiText ({ partText ("0", { text }) });
    }

    // The table shared by the tests below, as pairs of a name for the failure trace and a text. It
    // mixes documents that are read with documents that are refused, because a refusal has to
    // match too. The directory order of the corpus files doesn't matter: each document is compared
    // only with itself, read another way.
    std::vector<std::pair<std::string, std::string>> documents()
    {
        using namespace TestDocuments;
        std::vector<std::pair<std::string, std::string>> texts;
        for (const auto& entry : std::filesystem::directory_iterator (ZEN_FUZZ_CORPUS_DIR))
        {
            // Binary mode and the stream buffer iterator keep each byte as it is stored, including
            // line endings and whitespace, which a formatted read would change or skip.
            std::ifstream file (entry.path(), std::ios::binary);
            texts.emplace_back (entry.path().filename().string(), std::string (std::istreambuf_iterator<char> (file), {}));
        }
        for (auto& document : HostileDocuments::all())
            if (document.name.find ("20,000 zones") == std::string::npos)
                texts.emplace_back (document.name, std::move (document.text));

        // Eight bytes make two full groups of three and a remainder of two, so the text is twelve
        // characters: AAABAAIAAwA=. The cases below cut it at fixed places. Cutting at 4 falls
        // between two groups, while the reference at index 5 stands inside the second group and
        // replaces an A with a reference to the same letter.
        const auto good = Persistence::base64Encode (std::vector<std::uint8_t> { 0, 0, 1, 0, 2, 0, 3, 0 });
        // Each entry splits, wraps or spoils the text of a data element differently. The parser
        // can report such text in several runs, with comments, CDATA sections, references or child
        // elements between them, and a decoder working during the parse has to end up with what
        // reading the finished tree gives. No expected bytes are listed, because the reader that
        // keeps the text supplies the answer.
        const std::pair<const char*, std::string> waves[] = {
            { "plain", "<data>" + good + "</data>" },
            { "empty data", "<data></data>" },
            { "empty element", "<data/>" },
            { "whitespace only", "<data>\n   \n</data>" },
            { "whitespace around", "<data> " + good + " </data>" },
            { "comment first", "<data><!--" + good + "--></data>" },
            { "comment after", "<data>" + good + "<!-- x -->AAAA</data>" },
            { "comment within", "<data>" + good.substr (0, 4) + "<!-- x -->" + good.substr (4) + "</data>" },
            { "cdata", "<data><![CDATA[" + good + "]]></data>" },
            { "text then cdata", "<data>" + good.substr (0, 4) + "<![CDATA[" + good.substr (4) + "]]></data>" },
            { "character references", "<data>&#65;&#65;AA" + good + "</data>" },
            { "reference in the middle", "<data>" + good.substr (0, 5) + "&#x41;" + good.substr (6) + "</data>" },
            { "ampersand", "<data>AA&amp;A" + good + "</data>" },
            { "element inside", "<data>" + good + "<x>AAAA</x></data>" },
            { "element first", "<data><x/>" + good + "</data>" },
            { "two data elements", "<data>AAAA</data><data>" + good + "</data>" },
            { "a bad one last", "<data>" + good + "</data><data>A!AA</data>" },
            { "padding in the middle", "<data>AA==" + good + "</data>" },
            { "one byte", "<data>AA==</data>" },
            { "one byte, fourth unread", "<data>AA=B</data>" },
            { "two bytes", "<data>AAA=</data>" },
            { "length not a multiple of four", "<data>" + good + "A</data>" },
            { "non-ASCII", "<data>" + good + "\xC3\xA9</data>" },
            { "longer than promised", "<data>" + Persistence::base64Encode (std::vector<std::uint8_t> (1001, 7)) + "</data>" },
        };
        // Each data form is tried twice, with four promised frames and with none, so a
        // disagreement that depends on the header's frame count shows up as well.
        for (const auto& [name, data] : waves)
        {
            texts.emplace_back (name, waveWithData (data));
            texts.emplace_back (std::string (name) + ", no frames", waveWithData (data, "0"));
        }
        texts.emplace_back ("data outside a wave", multiWithSample (sampleWith ("<data>" + good + "</data>")));

        // Zones where the readers look for them and elsewhere, with what the
        // parser reports besides elements around and inside them.
        const auto zone = [] (const std::string& name) { SampleText s; s.nameAttribute = " name=\"" + name + "\""; return s.toText(); };
        // A well-formed zone with a value that isn't a number. The XML parser has no objection to
        // it, so a refusal can come only from reading the zone.
        const auto badZone = sampleWith (element ("detune", "not a number")).toText();
        const auto inSamples = [] (const std::string& samples) { return "<part num=\"1\"><samples>" + samples + "</samples></part>"; };
        const auto inParts = [] (const std::string& parts) { return "<?xml version=\"1.0\"?>\n<zentraphine><parts>" + parts + "</parts></zentraphine>"; };
        // Puts samples directly in a samples element, inside another sample, beside samples, and
        // in a second samples element that follows an empty one. Picking elements by path while
        // parsing must choose the same zones as walking the finished tree.
        texts.emplace_back ("zones in every place", inParts (inSamples (zone ("a") + "<sample><sample name=\"nested\"/></sample>" + zone ("b"))
                                                             + "<part num=\"2\">" + zone ("beside samples") + "<samples/><samples>" + zone ("second samples") + "</samples></part>")
                                                     + "<samples>" + zone ("outside") + "</samples>");
        texts.emplace_back ("a part outside the parts", "<zentraphine><part num=\"3\"><samples>" + zone ("lost") + "</samples></part><parts>"
                                                        + inSamples (zone ("kept")) + "</parts><parts>" + inSamples (zone ("again")) + "</parts></zentraphine>");
        // The second zone's comment and instruction go in right after the first closing bracket,
        // that is, after its start tag. They become the zone's first children, ahead of any
        // element.
        texts.emplace_back ("comments and instructions among and in zones",
                            inParts (inSamples ("<!-- before -->" + zone ("a") + "<?pi x?>"
                                                + zone ("b").insert (zone ("b").find ('>') + 1, "<!-- first child --><?pi y?>") + "<!-- after -->")));
        texts.emplace_back ("entities and references in names", inParts (inSamples (zone ("&lt;&amp;&gt;&quot;&apos; &#9;&#10;&#13;&#x1F3B9; a\tb\nc"))));
        // Seven is the length of "<sample", so the default namespace lands directly after the tag
        // name, in front of the name attribute. The other zone has a prefix on both its element
        // and its attribute.
        texts.emplace_back ("namespaces", inParts (inSamples ("<x:sample xmlns:x=\"urn:z\" x:name=\"prefixed\"><basenote>60</basenote></x:sample>"
                                                                + zone ("plain").insert (7, " xmlns=\"urn:d\""))));
        texts.emplace_back ("an undeclared prefix", inParts (inSamples ("<y:sample name=\"undeclared\"/>" + zone ("after"))));
        texts.emplace_back ("a bad zone after good ones", inParts (inSamples (zone ("a") + zone ("b") + badZone)));
        // The bad zone is complete before the parser reaches the unfinished tag at the end, so the
        // early reader can meet the bad value first while the tree reader meets the broken XML
        // first. Both must return nothing.
        texts.emplace_back ("a bad zone, then a broken document", inParts (inSamples (zone ("a") + badZone)) + "<broken");
        // Here the zones are good and have already been read when the surplus closing tag turns
        // up. Having read them early must not let a malformed document through.
        texts.emplace_back ("good zones, then a broken document", inParts (inSamples (zone ("a") + zone ("b"))) + "</zentraphine>");
        texts.emplace_back ("a bad part number after its zones", inParts ("<part num=\"x\"><samples>" + zone ("a") + "</samples></part>"));
        texts.emplace_back ("a bad zone in a part the multi drops", inParts ("<part num=\"99\"><samples>" + badZone + "</samples></part>"));
        texts.emplace_back ("a program", programText ("4", { zone ("p1"), zone ("p2") }));
        texts.emplace_back ("a program in a program", "<part num=\"1\"><samples>" + zone ("outer") + "</samples><part num=\"2\"><samples>"
                                                       + zone ("inner") + "</samples></part></part>");
        texts.emplace_back ("a program with a bad zone", programText ("4", { zone ("p1"), badZone }));

        // Waves of every length modulo three, long enough to come in many pieces.
        for (const std::size_t length : { 299'999u, 300'000u, 300'001u })
        {
            // The lengths leave remainders of 2, 0 and 1 when divided by three, so the encoded
            // text ends with one, no and two padding characters. That is about 400,000 characters
            // each time. The byte pattern changes along the wave, so a piece that is lost or
            // shifted by a few bytes shows in the comparison.
            std::vector<std::uint8_t> bytes (length);
            for (std::size_t i = 0; i < length; ++i)
                bytes[i] = static_cast<std::uint8_t> (i * 7919u >> 3);
            texts.emplace_back ("long wave " + std::to_string (length),
                                waveWithData ("<data>" + Persistence::base64Encode (bytes) + "</data>", std::to_string (length / 2)));
        }
        return texts;
    }
}

// Reads every text both as a multi and as a program, whatever it was written as, so each reader
// must also turn down the other kind just as the tree reader does. The null checks are ASSERTs
// because the lines after them dereference both results; a mismatch therefore ends the test at
// that document.
TEST (DocumentRestore, ReadingWhileParsingReadsWhatKeepingEverythingRead)
{
    std::size_t multisRead = 0, programsRead = 0;
    for (const auto& [name, text] : documents())
    {
        SCOPED_TRACE (name);
        const auto before = readKeepingText<Multi> (text);
        const auto now = readMultiDocument (text.data(), text.size());
        ASSERT_EQ (before == nullptr, now == nullptr);
        if (before != nullptr)
        {
            ++multisRead;
            EXPECT_EQ (writeMultiDocument (*before), writeMultiDocument (*now));
            EXPECT_EQ (sampleBytes (*before), sampleBytes (*now));
        }

        const auto programBefore = readKeepingText<Part> (text);
        const auto program = readProgramDocument (text.data(), text.size());
        ASSERT_EQ (programBefore == nullptr, program == nullptr);
        if (programBefore != nullptr)
        {
            ++programsRead;
            EXPECT_EQ (writeProgramDocument (*programBefore), writeProgramDocument (*program));
            EXPECT_EQ (sampleBytes (*programBefore), sampleBytes (*program));
        }
    }
    // If every document were refused, the comparisons above would all pass with nothing compared.
    // These lower bounds make sure that enough of the table is really read.
    EXPECT_GT (multisRead, 40u);
    EXPECT_GE (programsRead, 3u);
}

// Looks at the parser alone, without building a Multi or a Part. Keeping or decoding wave text,
// parsing at once or in pieces, and emptying elements early must all give the same problem text as
// the plain parse.
TEST (DocumentRestore, RefusalsAndTheirReasonsAreUnchanged)
{
    for (const auto& [name, text] : documents())
    {
        SCOPED_TRACE (name);
        const auto kept = Persistence::parseXmlText (text.data(), text.size(), Persistence::WaveText::kept);
        const auto decoded = Persistence::parseXmlText (text.data(), text.size(), Persistence::WaveText::decoded);
        EXPECT_EQ (static_cast<bool> (kept), static_cast<bool> (decoded));
        EXPECT_EQ (kept.getProblem(), decoded.getProblem());
        const auto inPieces = Persistence::parseXmlTextInPieces (text.data(), text.size(), Persistence::WaveText::decoded);
        EXPECT_EQ (kept.getProblem(), inPieces.getProblem());

        // Elements read early and emptied change nothing about what is refused, nor why.
        std::size_t early = 0;
        // The names are the path from the root down to the elements handed over early. The
        // callback only counts, so a zone with bad values is not refused here and any difference
        // comes from the parser.
        const Persistence::EarlyElements everySample { { "zentraphine", "parts", "part", "samples", "sample" }, [&early] (const xmlNode*) { ++early; } };
        const auto emptied = Persistence::parseXmlTextInPieces (text.data(), text.size(), Persistence::WaveText::decoded, &everySample);
        EXPECT_EQ (kept.getProblem(), emptied.getProblem());
    }
}

namespace
{
    /** A multi of three parts with `zones` zones each, and what may stand between them. */
    std::string manyZones (std::size_t zones, const std::string& between = "\n", const std::string& oddZone = {}, std::size_t oddAt = 0)
    {
        using namespace TestDocuments;
        // The counter made runs on across the three parts, so oddAt is a position in the whole
        // document. With 20 zones a part, 31 is the twelfth zone of part 5, and 59 is the last
        // zone of part 15. The default position 0 replaces nothing, because an empty oddZone
        // leaves the ordinary sample in place.
        std::vector<std::string> parts;
        std::size_t made = 0;
        for (const auto* num : { "0", "5", "15" })
        {
            std::vector<std::string> samples;
            for (std::size_t z = 0; z < zones; ++z, ++made)
            {
                SampleText sample;
                sample.nameAttribute = " name=\"zone " + std::to_string (made) + "\"";
                // The base note repeats after 60 zones, running from 36 to 95, which keeps it
                // within MIDI's 0 to 127 however many zones are asked for.
                sample.keysAndVelocities = element ("basenote", std::to_string (36 + made % 60)) + element ("minnote", "0")
                                         + element ("maxnote", "127") + element ("minvelocity", "0") + element ("maxvelocity", "127");
                samples.push_back ((made == oddAt && ! oddZone.empty() ? oddZone : sample.toText()) + between);
            }
            parts.push_back (partText (num, samples));
        }
        return multiText (parts);
    }

    // Documents for splitting the zones among threads. The first five are expected to split; each
    // of the rest has something that sends the parser back to one thread. The names matter: the
    // test that checks where elements were parsed picks the splitting ones by comparing these
    // strings, so a renamed entry has to be renamed there too.
    std::vector<std::pair<std::string, std::string>> splitDocuments()
    {
        using namespace TestDocuments;
        const auto badZone = sampleWith (element ("detune", "not a number")).toText();
        // Gives one sample 33 attributes, a0 to a32, all with different names, so that it is their
        // number and not a duplicate that sets this zone apart.
        std::string manyAttributes = "<sample";
        for (int i = 0; i < 33; ++i)
            manyAttributes += " a" + std::to_string (i) + "=\"\"";
        manyAttributes += "/>";
        return {
            { "many zones", manyZones (20) },
            { "text between the zones", manyZones (20, " text &amp; more ") },
            { "an element between the zones", manyZones (20, "<x/>") },
            { "a bad zone in the middle", manyZones (20, "\n", badZone, 31) },
            { "an unplayable zone in the middle", manyZones (20, "\n", "<sample name=\"no wave\"/>", 31) },
            { "a broken tag in the middle", manyZones (20, "\n", "<sample name=\"x\"><basenote>60</basenote", 31) },
            { "a zone that never ends", manyZones (20, "\n", "<sample name=\"x\">", 59) },
            { "a comment in a zone", manyZones (20, "\n", sampleWith ("<!-- c -->").toText(), 31) },
            { "too many attributes in a zone", manyZones (20, "\n", manyAttributes, 31) },
            { "a zone within a zone", manyZones (20, "\n", "<sample>" + badZone + "</sample>", 31) },
            { "a prefixed zone", manyZones (20, "\n", "<x:sample xmlns:x=\"urn:z\" name=\"p\"/>", 31) },
            { "junk after the document", manyZones (20) + "<junk/>" },
        };
    }

    struct ReadElement
    {
        std::string name;
        bool apart;   // parsed on its own, not in the document's tree
        bool operator== (const ReadElement&) const = default;
    };

    /** Every element read early, by number, as the threads left them. */
    struct ReadLog
    {
        std::mutex lock;
        // A number maps to a list because a failed split is followed by a second reading of the
        // same elements. Entries are appended as the reads happen, so the last one is the most
        // recent.
        std::map<std::size_t, std::vector<ReadElement>> byNumber;

        Persistence::EarlyElements early (std::size_t threads)
        {
            Persistence::EarlyElements elements { { "zentraphine", "parts", "part", "samples", "sample" }, [this] (const xmlNode* sample)
            {
                // In the full document a sample's grandparent is its part, an element. When the
                // grandparent is the document node instead, the sample hangs directly under a root
                // element, which means it was parsed in a small document of its own.
                const bool apart = sample->parent != nullptr && sample->parent->parent != nullptr
                                && sample->parent->parent->type == XML_DOCUMENT_NODE;
                const std::scoped_lock hold (lock);
                byNumber[Persistence::earlyReadNumber (sample)].push_back ({ Persistence::attributeValue (sample, "name"), apart });
            } };
            elements.threads = threads;
            // A threshold of zero lets even these short texts be split; with a larger one the test
            // could stay on one thread and prove nothing about the split.
            elements.parallelFromBytes = 0;
            return elements;
        }
    };
}

// Runs both tables, so documents that split and documents that fall back are each compared with
// the tree reader. Two, three and eight threads divide the zones differently, and the result must
// not depend on where the divisions fall.
TEST (DocumentRestore, ReadingOnSeveralThreadsReadsWhatOneThreadReads)
{
    auto texts = documents();
    for (auto& document : splitDocuments())
        texts.push_back (std::move (document));
    for (const auto& [name, text] : texts)
        for (const std::size_t threads : { 2u, 3u, 8u })
        {
            SCOPED_TRACE (name + ", " + std::to_string (threads) + " threads");
            const DocumentReading reading { threads, 0 };
            const auto before = readKeepingText<Multi> (text);
            const auto now = readMultiDocument (text.data(), text.size(), reading);
            ASSERT_EQ (before == nullptr, now == nullptr);
            if (before != nullptr)
            {
                EXPECT_EQ (writeMultiDocument (*before), writeMultiDocument (*now));
                EXPECT_EQ (sampleBytes (*before), sampleBytes (*now));
            }
            const auto programBefore = readKeepingText<Part> (text);
            const auto program = readProgramDocument (text.data(), text.size(), reading);
            ASSERT_EQ (programBefore == nullptr, program == nullptr);
            if (programBefore != nullptr)
            {
                EXPECT_EQ (writeProgramDocument (*programBefore), writeProgramDocument (*program));
            }
        }
}

// Parses each document with one thread and with four, logs every early read, and compares the logs
// by element number. The callbacks don't judge values, so the document with a bad zone still
// counts as one that splits.
TEST (DocumentRestore, ElementsAreParsedApartWhereTheSplitHoldsAndInPlaceOtherwise)
{
    for (const auto& [name, text] : splitDocuments())
    {
        SCOPED_TRACE (name);
        ReadLog one, several;
        const auto oneEarly = one.early (1);
        const auto severalEarly = several.early (4);
        const auto whole = Persistence::parseXmlTextInPieces (text.data(), text.size(), Persistence::WaveText::decoded, &oneEarly);
        const auto split = Persistence::parseXmlTextInPieces (text.data(), text.size(), Persistence::WaveText::decoded, &severalEarly);
        EXPECT_EQ (static_cast<bool> (whole), static_cast<bool> (split));
        EXPECT_EQ (whole.getProblem(), split.getProblem());

        // The split holds for the instrument's own form, with anything between the zones.
        const bool splits = name == "many zones" || name == "text between the zones" || name == "an element between the zones"
                         || name == "a bad zone in the middle" || name == "an unplayable zone in the middle";

        // Every element the one thread read, under the same number. Where the
        // split holds, each was read once, apart; where it fails, the one-thread
        // road runs after it and reads every element again, in place, last
        // (what the split had read is read over).
        for (const auto& [number, reads] : one.byNumber)
        {
            ASSERT_EQ (reads.size(), 1u);
            ASSERT_FALSE (reads.front().apart);
            // Indexing the map adds an empty list for a number that was never read, which the next
            // assertion then reports by number instead of failing on a missing key.
            const auto& again = several.byNumber[number];
            ASSERT_FALSE (again.empty()) << number;
            EXPECT_EQ (again.back().name, reads.front().name) << number;
            EXPECT_EQ (again.back().apart, splits) << number;
            if (splits)
            {
                EXPECT_EQ (again.size(), 1u) << number;
            }
        }
        if (splits)
        {
            // Each number from the single thread has been found in the other log by now, so equal
            // sizes mean that the split read no extra ones.
            EXPECT_EQ (one.byNumber.size(), several.byNumber.size());
        }
        if (splits && split)
        {
            // The stand-ins are numbered in document order.
            std::vector<std::size_t> numbers;
            using Persistence::firstChild, Persistence::nextSibling;
            // Goes down from the root to parts, then over each part, its first child samples, and
            // the children of that. The name check passes over the x elements that one of the
            // documents puts between its zones.
            for (auto* part = firstChild (firstChild (split.getRootElement())); part != nullptr; part = nextSibling (part))
                for (auto* sample = firstChild (firstChild (part)); sample != nullptr; sample = nextSibling (sample))
                    if (Persistence::isElementNamed (sample, "sample"))
                        numbers.push_back (Persistence::earlyReadNumber (sample));
            // Three parts of 20 zones. Numbering starts at 1, so the element at index 0 carries
            // number 1 and the last one carries 60.
            ASSERT_EQ (numbers.size(), 60u);
            for (std::size_t i = 0; i < numbers.size(); ++i)
                EXPECT_EQ (numbers[i], i + 1);
        }
    }
}

// An exception raised in the callback on a worker thread has to reach the caller of the parse as
// the same ParseError that a single thread would let out.
TEST (DocumentRestore, AReadThatThrowsOnAThreadThrowsAsOnOne)
{
    const auto text = manyZones (20);
    // Up to four threads call the callback at once, so the counter has to be atomic.
    std::atomic<int> calls { 0 };
    Persistence::EarlyElements throwing { { "zentraphine", "parts", "part", "samples", "sample" }, [&calls] (const xmlNode* sample)
    {
        ++calls;
        // Numbers start at 1, so this is the zone named "zone 36", in the second part, with zones
        // before and after it for other threads to be working on. The test is on the number and
        // not on a count of calls, so the same element throws again when it is read a second time.
        if (Persistence::earlyReadNumber (sample) == 37)
            throw Persistence::ParseError ("no");
    } };
    throwing.threads = 4;
    throwing.parallelFromBytes = 0;
    EXPECT_THROW (Persistence::parseXmlTextInPieces (text.data(), text.size(), Persistence::WaveText::decoded, &throwing),
                  Persistence::ParseError);
    // The one-thread road ran after the split failed: it read up to the 37th.
    EXPECT_GE (calls.load(), 37);
}
