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

/** The multi document's text (the host's saved state, "Export multi..").
    Empty text when memory runs out while it is built. */
std::string writeMultiDocument (const Multi& multi);

/** A program document's text: one part as the root `part` ("Export prg..");
    empty when memory runs out. */
std::string writeProgramDocument (const Part& part);

/** CT: the multi's document, byte for byte writeMultiDocument's text (and
    xmlToText of Multi::toXml), written into the output as it is made: the
    records write their elements as text (Persistence::TextElementWriter), and
    each wave's base64 text is encoded in pieces straight from its samples, so
    no tree is built and no second copy of the text is ever held. For a multi no other thread changes meanwhile: one that is not
    installed, or a snapshot (Multi::snapshot). False when memory runs out (the
    output's included); the output then holds an incomplete document. */
bool streamMultiDocument (const Multi& multi, Persistence::XmlOutput& output);

/** The same for a program document (writeProgramDocument's text). */
bool streamProgramDocument (const Part& part, Persistence::XmlOutput& output);

/** About the size in bytes of the multi's document: the waves' text exactly,
    the settings estimated. */
std::size_t estimatedDocumentSize (const Multi& multi) noexcept;

} // namespace SamplerEngine
