#pragma once

#include <cstddef>
#include <string>

namespace Persistence
{
class XmlOutput;
}

namespace SamplerEngine
{

class Multi;
class Part;

/** How a document is written: a part of fromZones zones or more on up to
    `threads` threads (Persistence::TextElementWriter::addElements; the bytes
    are the same for any count). */
struct DocumentWriting
{
    std::size_t threads;
    std::size_t fromZones;

    /** The machine's threads, at most eight, for parts of 64 zones and more. */
    static DocumentWriting standard() noexcept;
};

/** The multi document's text (the host's saved state, "Export multi..").
    Empty text when memory runs out while it is built. */
std::string writeMultiDocument (const Multi& multi, const DocumentWriting& writing = DocumentWriting::standard());

/** A program document's text: one part as the root `part` ("Export prg..");
    empty when memory runs out. */
std::string writeProgramDocument (const Part& part, const DocumentWriting& writing = DocumentWriting::standard());

/** CT: the multi's document, byte for byte writeMultiDocument's text (and
    xmlToText of Multi::toXml), written into the output as it is made: the
    records write their elements as text (Persistence::TextElementWriter), and
    each wave's base64 text is encoded in pieces straight from its samples, so
    no tree is built and no second copy of the text is ever held. For a multi no other thread changes meanwhile: one that is not
    installed, or a snapshot (Multi::snapshot). False when memory runs out (the
    output's included); the output then holds an incomplete document. */
bool streamMultiDocument (const Multi& multi, Persistence::XmlOutput& output,
                          const DocumentWriting& writing = DocumentWriting::standard());

/** The same for a program document (writeProgramDocument's text). */
bool streamProgramDocument (const Part& part, Persistence::XmlOutput& output,
                            const DocumentWriting& writing = DocumentWriting::standard());

/** About the size in bytes of the multi's document: the waves' text exactly,
    the settings estimated. */
std::size_t estimatedDocumentSize (const Multi& multi) noexcept;

} // namespace SamplerEngine
