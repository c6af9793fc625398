#include "engine/zone/Zone.h"

#include "engine/core/EngineConstants.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <utility>

namespace SamplerEngine
{

Zone::Zone() = default;

Zone::Zone (std::string zoneName, std::unique_ptr<WaveFile> zoneWave, std::int32_t key, std::int32_t highestKey, std::int32_t zoneLayer)
    : name (std::move (zoneName)),
      aeg (std::make_unique<EnvelopeSettings>()),
      eg2 (std::make_unique<EnvelopeSettings>()),
      wave (std::move (zoneWave)),
      filter (std::make_unique<FilterSettings>()),
      modmatrix (std::make_unique<ModMatrix> (ModMatrix::slotCount)),
      basenote (key),
      minnote (key),
      maxnote (highestKey),
      minvelocity (0),
      maxvelocity (127),
      layer (zoneLayer)
{
    for (int i = 0; i < voiceLfoCount; ++i)
        lfos.push_back (std::make_unique<LfoSettings>());
}

Zone::~Zone() = default;

LfoSettings* Zone::getLfo (std::size_t index) const noexcept
{
    return index < lfos.size() ? lfos[index].get() : nullptr;
}

void Zone::normalizeNoteRange() noexcept
{
    const auto low = minnote.load();
    const auto high = maxnote.load();
    if (high < low)
    {
        minnote = high;
        maxnote = low;
    }
}

bool Zone::containsNote (std::int32_t note) const noexcept
{
    return minnote.load() <= note && note <= maxnote.load();
}

bool Zone::containsVelocity (std::int32_t velocity) const noexcept
{
    return minvelocity.load() <= velocity && velocity <= maxvelocity.load();
}

const char* Zone::playModeName (std::int32_t mode) noexcept
{
    switch (mode)
    {
        case 2: return "Loop";
        case 3: return "Shot";
        case 4: return "LoopUntilRelease";
        default: return "Standard";
    }
}

std::int32_t Zone::playModeFromName (const std::string& text) noexcept
{
    if (text == "Loop") return 2;
    if (text == "Shot") return 3;
    if (text == "LoopUntilRelease") return 4;
    return 1;
}

std::set<std::int32_t> Zone::getPlayModes()
{
    static const std::set<std::int32_t> modes { 1, 2, 3, 4 };
    return modes;
}

double Zone::crossfadeGain (std::int32_t velocity) const noexcept
{
    // The place within each fade, 0 … 1: below a fade-in nothing, above a
    // fade-out nothing, and exactly 1 outside both (so a zone without
    // crossfades keeps its gain bit for bit).
    // In doubles: a document may give any integers, whose differences need not fit.
    const auto v = static_cast<double> (velocity);
    double place = 1.0;
    const auto inLow = static_cast<double> (xfinlow.load());
    const auto inHigh = static_cast<double> (xfinhigh.load());
    if (v < inHigh)
        place = v <= inLow ? 0.0 : (v - inLow) / (inHigh - inLow);

    const auto outLow = static_cast<double> (xfoutlow.load());
    const auto outHigh = static_cast<double> (xfouthigh.load());
    if (v > outLow)
        place = std::min (place, v >= outHigh ? 0.0 : (outHigh - v) / (outHigh - outLow));

    if (place >= 1.0)
        return 1.0;
    return xfcurve.load() == CrossfadeCurve::Linear ? place : std::sqrt (place);
}

const char* Zone::triggerName (Trigger value) noexcept
{
    return value == Trigger::Release ? "Release" : "Attack";
}

const char* Zone::crossfadeCurveName (CrossfadeCurve curve) noexcept
{
    return curve == CrossfadeCurve::Linear ? "Linear" : "Power";
}

const char* Zone::interpolationName (Interpolation value) noexcept
{
    switch (value)
    {
        case Interpolation::Linear: return "Linear";
        case Interpolation::Cubic: return "Cubic";
        case Interpolation::None:
        default: return "None";
    }
}

} // namespace SamplerEngine

//==============================================================================
// Document form.

#include "persistence/Base64.h"
#include "persistence/TreeElementWriter.h"
#include "persistence/RecordXml.h"

namespace SamplerEngine
{

namespace
{
    /** The highest `num` of an lfo element the reader keeps. The format sets no
        bound, and every entry up to it gets an LFO that is written back in
        full; a larger one is discarded, so a document of tiny zones cannot
        make each zone dozens of LFOs nobody plays (voices read LFOs 1 … 3). */
    constexpr std::int32_t highestLfoNumber = 7;

    void writeEnvelope (Persistence::ElementWriter& writer, const EnvelopeSettings* envelope, const char* type)
    {
        if (envelope != nullptr)
            envelope->writeXml (writer, { "type", type });
    }

    void storeLfo (std::vector<std::unique_ptr<LfoSettings>>& lfos, std::int32_t number, std::unique_ptr<LfoSettings> lfo)
    {
        if (number < 0 || number > highestLfoNumber)
            return;
        const auto index = static_cast<std::size_t> (number);
        if (lfos.size() <= index)
            lfos.resize (index + 1);
        lfos[index] = std::move (lfo);
    }

    void fillInMissingRecords (Zone& zone)
    {
        if (zone.getEG2() == nullptr)
            zone.setEG2 (std::make_unique<EnvelopeSettings>());
        if (zone.getFilter() == nullptr)
            zone.setFilter (std::make_unique<FilterSettings>());
        if (zone.getModMatrix() == nullptr)
            zone.setModMatrix (std::make_unique<ModMatrix> (0));

        auto& lfos = zone.getLfoList();
        if (lfos.size() < voiceLfoCount)
            lfos.resize (voiceLfoCount);
        for (auto& lfo : lfos)
            if (lfo == nullptr)
                lfo = std::make_unique<LfoSettings>();
    }

    /** Only these are tested; a key of 200 or an upside-down range is kept as read. */
    bool isPlayable (const Zone& zone) noexcept
    {
        return ! zone.getName().empty() && zone.getWave() != nullptr && zone.getAEG() != nullptr
            && zone.getBaseNote() >= 0 && zone.getMinNote() >= 0 && zone.getMaxNote() >= 0
            && zone.getMinVelocity() >= 0 && zone.getMaxVelocity() >= 0 && zone.getOutputBus() >= 0;
    }

    /** The playing settings are written only where they differ from their
        defaults, so a zone that uses none of them writes the document it
        always wrote. */
    void writePlayingSettings (Persistence::ElementWriter& writer, const Zone& zone)
    {
        using namespace Persistence;
        const auto addInteger = [&writer] (const char* name, std::int32_t value, std::int32_t fallback)
        {
            if (value != fallback)
                writer.addTextElement (name, integerText (value));
        };
        const auto addReal = [&writer] (const char* name, float value, float fallback)
        {
            if (value != fallback)
                writer.addTextElement (name, shortestReal (value));
        };

        addInteger ("sequencelength", zone.getSequenceLength(), 1);
        addInteger ("sequenceposition", zone.getSequencePosition(), 1);
        addReal ("randomlow", zone.getRandomLow(), 0.0f);
        addReal ("randomhigh", zone.getRandomHigh(), 1.0f);
        addInteger ("chokegroup", zone.getChokeGroup(), 0);
        addInteger ("offby", zone.getOffBy(), 0);
        if (zone.getTrigger() != Trigger::Attack)
            writer.addTextElement ("trigger", Zone::triggerName (zone.getTrigger()));
        addInteger ("xfinlow", zone.getFadeInLow(), 0);
        addInteger ("xfinhigh", zone.getFadeInHigh(), 0);
        addInteger ("xfoutlow", zone.getFadeOutLow(), 127);
        addInteger ("xfouthigh", zone.getFadeOutHigh(), 127);
        if (zone.getCrossfadeCurve() != CrossfadeCurve::EqualPower)
            writer.addTextElement ("xfcurve", Zone::crossfadeCurveName (zone.getCrossfadeCurve()));
        if (zone.getInterpolation() != Interpolation::None)
            writer.addTextElement ("interpolation", Zone::interpolationName (zone.getInterpolation()));
    }

    void readZoneChild (Zone& zone, const xmlNode* child, std::string_view name)
    {
        using namespace Persistence;

        if (name == "playmode")            zone.setPlayMode (static_cast<PlayMode> (Zone::playModeFromName (elementText (child))));
        else if (name == "detune")         zone.setDetune (parseFloat (elementText (child)));
        else if (name == "pan")            zone.setPan (parseFloat (elementText (child)));
        else if (name == "gain")           zone.setGain (std::clamp (parseFloat (elementText (child)), -Zone::maximumGain, Zone::maximumGain));
        else if (name == "keytrack")       zone.setKeyTrack (parseFloat (elementText (child)));
        else if (name == "pitchbendrange") zone.setPitchBendRange (parseFloat (elementText (child)));
        else if (name == "reverse")        zone.setReverse (parseStrictFlag (elementText (child)));
        else if (name == "basenote")       zone.setBaseNote (parseInt (elementText (child)));
        else if (name == "minnote")        zone.setMinNote (parseInt (elementText (child)));
        else if (name == "maxnote")        zone.setMaxNote (parseInt (elementText (child)));
        else if (name == "minvelocity")    zone.setMinVelocity (parseInt (elementText (child)));
        else if (name == "maxvelocity")    zone.setMaxVelocity (parseInt (elementText (child)));
        else if (name == "layer")          zone.setLayer (parseInt (elementText (child)));
        else if (name == "outputbus")      zone.setOutputBus (parseInt (elementText (child)));
        else if (name == "sequencelength")   zone.setSequenceLength (std::clamp (parseInt (elementText (child)), 1, Zone::maximumSequenceLength));
        else if (name == "sequenceposition") zone.setSequencePosition (std::max (parseInt (elementText (child)), 1));
        else if (name == "randomlow")      zone.setRandomLow (parseFloat (elementText (child)));
        else if (name == "randomhigh")     zone.setRandomHigh (parseFloat (elementText (child)));
        else if (name == "chokegroup")     zone.setChokeGroup (parseInt (elementText (child)));
        else if (name == "offby")          zone.setOffBy (parseInt (elementText (child)));
        else if (name == "trigger")
            zone.setTrigger (enumFromLenientName (elementText (child), std::array { Trigger::Attack, Trigger::Release },
                                                  Zone::triggerName, Trigger::Attack));
        else if (name == "xfinlow")        zone.setFadeInLow (parseInt (elementText (child)));
        else if (name == "xfinhigh")       zone.setFadeInHigh (parseInt (elementText (child)));
        else if (name == "xfoutlow")       zone.setFadeOutLow (parseInt (elementText (child)));
        else if (name == "xfouthigh")      zone.setFadeOutHigh (parseInt (elementText (child)));
        else if (name == "xfcurve")
            zone.setCrossfadeCurve (enumFromLenientName (elementText (child), std::array { CrossfadeCurve::EqualPower, CrossfadeCurve::Linear },
                                                         Zone::crossfadeCurveName, CrossfadeCurve::EqualPower));
        else if (name == "interpolation")
            zone.setInterpolation (enumFromLenientName (elementText (child),
                                                        std::array { Interpolation::None, Interpolation::Linear, Interpolation::Cubic },
                                                        Zone::interpolationName, Interpolation::None));
        else if (name == "envelope")
        {
            // Read whatever its type: a bad number in it still abandons the document.
            const auto type = attributeValue (child, "type");
            auto envelope = EnvelopeSettings::fromXml (child);
            if (type == "amplitude")
                zone.setAEG (std::move (envelope));
            else if (type == "eg2")
                zone.setEG2 (std::move (envelope));
        }
        else if (name == "lfo")
        {
            const auto number = hasAttribute (child, "num") ? parseInt (attributeValue (child, "num")) : 0;
            storeLfo (zone.getLfoList(), number, LfoSettings::fromXml (child));
        }
        else if (name == "filter")    zone.setFilter (FilterSettings::fromXml (child));
        else if (name == "modmatrix") zone.setModMatrix (ModMatrix::fromXml (child));
        else if (name == "wave")      zone.setWave (WaveFile::fromXml (child));
    }
}

std::unique_ptr<Zone> Zone::snapshot() const
{
    auto copy = std::make_unique<Zone>();
    copy->name = name;
    copy->outputbus = getOutputBus();
    copy->playmode = getPlayMode();
    copy->detune = getDetune();
    copy->pan = getPan();
    copy->gain = getGain();
    copy->keytrack = getKeyTrack();
    copy->pitchbendrange = getPitchBendRange();
    copy->reverse = isReverse();
    copy->basenote = getBaseNote();
    copy->minnote = getMinNote();
    copy->maxnote = getMaxNote();
    copy->minvelocity = getMinVelocity();
    copy->maxvelocity = getMaxVelocity();
    copy->layer = getLayer();
    for (const auto field : { &Zone::sequencelength, &Zone::sequenceposition, &Zone::chokegroup, &Zone::offby,
                              &Zone::xfinlow, &Zone::xfinhigh, &Zone::xfoutlow, &Zone::xfouthigh })
        (*copy).*field = (this->*field).load();
    copy->randomlow = randomlow.load();
    copy->randomhigh = randomhigh.load();
    copy->trigger = trigger.load();
    copy->xfcurve = xfcurve.load();
    copy->interpolation = interpolation.load();

    // Absent records stay absent and missing LFO numbers stay missing: the
    // copy writes the same document as the zone.
    const auto copyOf = [] (const auto& record)
    {
        using Record = std::remove_cvref_t<decltype (*record)>;
        return record != nullptr ? std::make_unique<Record> (*record) : nullptr;
    };
    copy->aeg = copyOf (aeg);
    copy->eg2 = copyOf (eg2);
    copy->lfos.reserve (lfos.size());
    for (const auto& lfo : lfos)
        copy->lfos.push_back (copyOf (lfo));
    copy->wave = copyOf (wave);
    copy->filter = copyOf (filter);
    copy->modmatrix = copyOf (modmatrix);
    return copy;
}

void Zone::writeXml (Persistence::ElementWriter& writer) const
{
    using namespace Persistence;
    writer.startElement ("sample");
    writer.addAttribute ("name", name);

    writer.addTextElement ("playmode", playModeName (static_cast<std::int32_t> (getPlayMode())));
    writer.addTextElement ("detune", shortestReal (getDetune()));
    writer.addTextElement ("pan", shortestReal (getPan()));
    writer.addTextElement ("gain", shortestReal (getGain()));
    writer.addTextElement ("keytrack", shortestReal (getKeyTrack()));
    writer.addTextElement ("pitchbendrange", shortestReal (getPitchBendRange()));
    writer.addTextElement ("reverse", flagText (isReverse()));
    writer.addTextElement ("basenote", integerText (getBaseNote()));
    writer.addTextElement ("minnote", integerText (getMinNote()));
    writer.addTextElement ("maxnote", integerText (getMaxNote()));
    writer.addTextElement ("minvelocity", integerText (getMinVelocity()));
    writer.addTextElement ("maxvelocity", integerText (getMaxVelocity()));
    writer.addTextElement ("layer", integerText (getLayer()));
    writer.addTextElement ("outputbus", integerText (getOutputBus()));
    writePlayingSettings (writer, *this);

    writeEnvelope (writer, getAEG(), "amplitude");
    writeEnvelope (writer, getEG2(), "eg2");

    for (std::size_t i = 0; i < lfos.size(); ++i)
        if (lfos[i] != nullptr)
            lfos[i]->writeXml (writer, { "num", unsignedText (i) });

    if (const auto* zoneFilter = getFilter())
        zoneFilter->writeXml (writer);
    if (const auto* matrix = getModMatrix())
        matrix->writeXml (writer);
    if (const auto* zoneWave = getWave())
        zoneWave->writeXml (writer);
    writer.endElement();
}

xmlNode* Zone::toXml() const
{
    return Persistence::treeOf (*this);
}

std::size_t Zone::estimatedDocumentBytes() const noexcept
{
    return settingsDocumentBytes + (wave != nullptr ? Persistence::base64Length (wave->getDocumentByteCount()) : 0);
}

std::unique_ptr<Zone> Zone::fromXml (const xmlNode* element)
{
    if (! Persistence::isElementNamed (element, "sample"))
        return nullptr;

    auto zone = std::make_unique<Zone>();
    zone->setName (Persistence::attributeValue (element, "name"));
    Persistence::forEachChildElement (element, [&] (const xmlNode* child, std::string_view childName)
    {
        readZoneChild (*zone, child, childName);
    });

    fillInMissingRecords (*zone);
    return isPlayable (*zone) ? std::move (zone) : nullptr;
}

} // namespace SamplerEngine
