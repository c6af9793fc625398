// The LV2 bundle's state interface as a host drives it (through lilv): the
// saved document is one string property that holds the document itself, it
// survives a state folder written and read by the host library byte for byte,
// a state in the wrapper's older encoding is still read, and a property of the
// wrong type or none at all leaves the instance's multi as it was.
#include "Lv2StateHost.h"

#include "engine/documents/DocumentWriter.h"
#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "support/SineZones.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>

#include <string>

namespace
{
    const std::string pluginUri = ZEN_LV2_URI;
    const std::string textKey = pluginUri + ":StateText";
    const std::string encodedKey = pluginUri + ":StateString";
    constexpr auto podAndPortable = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;

    // Zones on two parts, one with a name that Turtle must escape (quotes, a
    // backslash) and that is not ASCII, so the trip through state.ttl is tested.
    std::string makeDocument()
    {
        SamplerEngine::Multi multi;
        multi.getPart (0)->addZone (SineZones::makeZone ("Fl\xC3\xBBte \\ \"1\"\n", 0, 63));
        multi.getPart (5)->addZone (SineZones::makeZone ("sine", 64, 127, SamplerEngine::PlayMode::Shot));
        return SamplerEngine::writeMultiDocument (multi);
    }

    // The wrapper's own encoding of a state: the byte count, a dot, then the
    // bytes as a little-endian stream of 6-bit digits over its alphabet.
    std::string wrapperEncoding (const std::string& bytes)
    {
        static constexpr char digits[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
        std::string text = std::to_string (bytes.size()) + ".";
        for (std::size_t bit = 0; bit < bytes.size() * 8; bit += 6)
        {
            const auto byte = bit / 8;
            const auto shift = bit % 8;
            unsigned value = static_cast<unsigned char> (bytes[byte]) >> shift;
            if (shift > 2 && byte + 1 < bytes.size())
                value |= static_cast<unsigned> (static_cast<unsigned char> (bytes[byte + 1])) << (8 - shift);
            text += digits[value & 0x3F];
        }
        return text;
    }

    std::string withTerminator (const std::string& text) { return text + std::string (1, '\0'); }

    // The one property the instance stores, which must be its document as text.
    void expectStoresDocument (Lv2StateHost& host, const std::string& document)
    {
        const auto properties = host.storeProperties();
        ASSERT_EQ (properties.size(), 1u);
        const auto stored = properties.find (textKey);
        ASSERT_NE (stored, properties.end()) << properties.begin()->first;
        EXPECT_EQ (stored->second.type, LV2_ATOM__String);
        EXPECT_EQ (stored->second.flags, static_cast<std::uint32_t> (podAndPortable));
        EXPECT_TRUE (stored->second.value == withTerminator (document))
            << stored->second.value.size() << " bytes stored, " << document.size() + 1 << " expected";
    }

    class Lv2State : public ::testing::Test
    {
    protected:
        void SetUp() override { ASSERT_EQ (host.getError(), "") << "the built bundle is needed: " << ZEN_LV2_SEARCH_PATH; }

        Lv2StateHost host { ZEN_LV2_SEARCH_PATH, pluginUri };
        const std::string document = makeDocument();
    };
}

TEST_F (Lv2State, KeepsTheDocumentAsTextThroughAHostsStateFolder)
{
    ASSERT_EQ (host.restoreProperty (textKey, document), LV2_STATE_SUCCESS);
    expectStoresDocument (host, document);

    // The host library writes state.ttl and a fresh instance reads it back.
    TestSupport::TempDirectory folder;
    auto* captured = host.capture();
    ASSERT_NE (captured, nullptr);
    ASSERT_TRUE (host.save (captured, folder.getPath().string()));
    lilv_state_free (captured);

    Lv2StateHost reopened (ZEN_LV2_SEARCH_PATH, pluginUri);
    ASSERT_EQ (reopened.getError(), "");
    ASSERT_TRUE (reopened.load (folder.getPath().string()));
    expectStoresDocument (reopened, document);
}

TEST_F (Lv2State, ReadsAStateInTheWrappersOwnEncodingAndSavesItAsText)
{
    ASSERT_EQ (host.restoreProperty (encodedKey, wrapperEncoding (document)), LV2_STATE_SUCCESS);
    expectStoresDocument (host, document);
}

TEST_F (Lv2State, RefusesAStateOfTheWrongTypeOrNoneAndKeepsItsMulti)
{
    struct Case
    {
        const char* what;
        std::string key;
        std::string type;
        LV2_State_Status expected;
    };
    const Case cases[] = {
        { "text of a type other than a string", textKey, LV2_ATOM__Chunk, LV2_STATE_ERR_BAD_TYPE },
        { "the older encoding of a type other than a string", encodedKey, LV2_ATOM__Chunk, LV2_STATE_ERR_BAD_TYPE },
        { "no state property at all", "urn:zentraphine:test:unknown", LV2_ATOM__String, LV2_STATE_ERR_NO_PROPERTY },
    };

    ASSERT_EQ (host.restoreProperty (textKey, document), LV2_STATE_SUCCESS);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (host.restoreProperty (c.key, "<zentraphine><parts/></zentraphine>", c.type), c.expected);
        expectStoresDocument (host, document);
    }
}
