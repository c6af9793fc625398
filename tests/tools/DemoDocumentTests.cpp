// The demo multi's document (what `make-demo` writes at build time) is
// streamed zone by zone; its bytes are those of the whole tree dumped at once.
#include "tools/zentraphine/DemoMaker.h"

#include "engine/documents/DocumentReader.h"
#include "engine/documents/DocumentWriter.h"
#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "persistence/XmlDocument.h"

#include <gtest/gtest.h>

using namespace ZentraphineTool;

TEST (DemoDocument, StreamedBytesAreThoseOfTheWholeTree)
{
    const auto multi = DemoMaker::makeMulti();
    const auto expected = Persistence::xmlToText (multi->toXml());
    ASSERT_GT (expected.size(), 100000u);
    EXPECT_TRUE (SamplerEngine::writeMultiDocument (*multi) == expected);
    EXPECT_TRUE (SamplerEngine::writeMultiDocument (*multi->snapshot()) == expected);

    // Read back as a restore reads it (settings through the document's
    // number forms), and saved again.
    const auto read = SamplerEngine::readMultiDocument (expected.data(), expected.size());
    ASSERT_NE (read, nullptr);
    EXPECT_TRUE (SamplerEngine::writeMultiDocument (*read) == Persistence::xmlToText (read->toXml()));
    for (std::size_t i = 0; i < read->getNumParts(); ++i)
        EXPECT_TRUE (SamplerEngine::writeProgramDocument (*read->getPart (i)) == Persistence::xmlToText (read->getPart (i)->toXml())) << i;
}
