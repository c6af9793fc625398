#include "engine/shaping/LfoSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

namespace SamplerEngine
{

namespace
{
    /** Truncation towards zero into the 32-bit range (saturating; NaN gives 0). */
    std::int32_t truncateToInt32 (double v) noexcept
    {
        if (std::isnan (v))
            return 0;
        constexpr double lowest = std::numeric_limits<std::int32_t>::min();
        constexpr double highest = std::numeric_limits<std::int32_t>::max();
        return static_cast<std::int32_t> (std::clamp (v, lowest, highest));
    }

    /** Serialises the message-thread edits of step lists (a single-entry
        write is a read, a copy and a swap); the audio thread never takes it. */
    std::mutex& stepEditMutex()
    {
        static std::mutex mutex;
        return mutex;
    }
}

const char* lfoWaveformName (LfoWaveform waveform) noexcept
{
    switch (waveform)
    {
        case LfoWaveform::Sine: return "Sine";
        case LfoWaveform::Triangle: return "Triangle";
        case LfoWaveform::Pulse: return "Pulse";
        case LfoWaveform::Rectangle: return "Rectangle";
        case LfoWaveform::Sawtooth: return "Sawtooth";
        case LfoWaveform::Random: return "Random";
        case LfoWaveform::Custom: return "Custom";
        default: return "None";
    }
}

std::vector<LfoWaveform> allLfoWaveforms()
{
    return { LfoWaveform::Sine, LfoWaveform::Triangle, LfoWaveform::Pulse, LfoWaveform::Rectangle,
             LfoWaveform::Sawtooth, LfoWaveform::Random, LfoWaveform::Custom };
}

LfoSettings::LfoSettings() : steps (new StepList { { 1.0, -1.0 } }) {}

LfoSettings::LfoSettings (const LfoSettings& other) : steps (new StepList { other.getSteps() })
{
    copyScalarSettingsFrom (other);
}

LfoSettings& LfoSettings::operator= (const LfoSettings& other)
{
    if (this == &other)
        return *this;

    auto list = std::make_unique<StepList> (StepList { other.getSteps() });
    copyScalarSettingsFrom (other);
    const std::lock_guard<std::mutex> lock (stepEditMutex());
    publish (std::move (list));
    noteChange();
    return *this;
}

LfoSettings::~LfoSettings()
{
    delete steps.load();
}

LfoSettings::Values LfoSettings::getValues() const noexcept
{
    return { waveform, frequency, syncenabled, syncbeats, delaysyncenabled, delaysecs, delaybeats,
             fadeinsyncenabled, fadeinsecs, fadeinbeats, onceenabled, randomphaseenabled,
             quantizeenabled, quantize };
}

void LfoSettings::copyScalarSettingsFrom (const LfoSettings& other) noexcept
{
    waveform = other.waveform;
    frequency = other.frequency;
    syncenabled = other.syncenabled;
    syncbeats = other.syncbeats;
    delaysyncenabled = other.delaysyncenabled;
    delaysecs = other.delaysecs;
    delaybeats = other.delaybeats;
    fadeinsyncenabled = other.fadeinsyncenabled;
    fadeinsecs = other.fadeinsecs;
    fadeinbeats = other.fadeinbeats;
    onceenabled = other.onceenabled;
    randomphaseenabled = other.randomphaseenabled;
    quantizeenabled = other.quantizeenabled;
    quantize = other.quantize;
}

/* A reader marks itself before it loads the list and unmarks after its copy;
   a publisher exchanges the list and then waits until no reader is marked. A
   reader that still got the old list was marked before the exchange (both are
   sequentially consistent), so the publisher sees it and waits: the old list
   is never freed under a copy. */
void LfoSettings::copyStepsInto (std::vector<double>& into) const noexcept
{
    readers.fetch_add (1);
    const auto& source = steps.load()->values;
    // Within the reserved room (a voice's storage) this never allocates; a
    // list longer than that (never one the editor or a document makes) is cut.
    const auto count = std::min (source.size(), std::max (into.capacity(), reservedSteps));
    into.assign (source.begin(), source.begin() + static_cast<std::ptrdiff_t> (count));
    readers.fetch_sub (1, std::memory_order_release);
}

void LfoSettings::publish (std::unique_ptr<StepList> list)
{
    std::unique_ptr<StepList> previous (steps.exchange (list.release()));
    while (readers.load() != 0)
        std::this_thread::yield();
    // previous is freed here, on the editing thread, with no copy from it left.
}

std::vector<double> LfoSettings::getSteps() const
{
    readers.fetch_add (1);
    std::vector<double> copy;
    try
    {
        copy = steps.load()->values;
    }
    catch (...)
    {
        readers.fetch_sub (1, std::memory_order_release);
        throw;
    }
    readers.fetch_sub (1, std::memory_order_release);
    return copy;
}

void LfoSettings::setSteps (std::vector<double> newSteps)
{
    auto list = std::make_unique<StepList> (StepList { std::move (newSteps) });
    const std::lock_guard<std::mutex> lock (stepEditMutex());
    publish (std::move (list));
    noteChange();
}

void LfoSettings::setStep (std::size_t index, double stepValue)
{
    const std::lock_guard<std::mutex> lock (stepEditMutex());
    const auto& current = steps.load()->values;
    if (index >= current.size())
        return;
    auto list = std::make_unique<StepList> (StepList { current });
    list->values[index] = stepValue;
    publish (std::move (list));
    noteChange();
}

std::size_t LfoSettings::getNumSteps() const
{
    readers.fetch_add (1);
    const auto count = steps.load()->values.size();
    readers.fetch_sub (1, std::memory_order_release);
    return count;
}

double LfoSettings::stepValue (std::uint64_t index) const
{
    readers.fetch_add (1);
    const auto& list = steps.load()->values;
    const double v = index < list.size() ? list[index] : 0.0;
    const bool inList = index < list.size();
    readers.fetch_sub (1, std::memory_order_release);
    return inList ? quantised (v, quantizeenabled, quantize) : 0.0;
}

double LfoSettings::quantised (double v, bool quantizeEnabled, std::uint64_t divisions) noexcept
{
    // A grid of zero divisions would divide by zero; such a list plays unquantised.
    if (! quantizeEnabled || divisions == 0)
        return v;

    const double q = static_cast<double> (divisions);
    const double scaled = v >= 0.0 ? v * q + 0.5 : v * q - 0.5;   // half away from zero
    return truncateToInt32 (scaled) / q;
}

} // namespace SamplerEngine

//==============================================================================
// Document form.

#include "persistence/TreeElementWriter.h"
#include "persistence/RecordXml.h"

namespace SamplerEngine
{

namespace
{
    /** A name the format has no waveform for; written back as "None". */
    constexpr auto unnamedWaveform = static_cast<LfoWaveform> (8);

    std::string stepListText (const std::vector<double>& steps)
    {
        std::vector<std::string> pieces;
        pieces.reserve (steps.size());
        for (const auto step : steps)
            pieces.push_back (Persistence::twoDecimalReal (step));
        return Persistence::join (pieces, ",");
    }

    /** The list of the text's first token: its comma-separated pieces, each a
        number (one that does not parse throws Persistence::ParseError), empty
        pieces skipped. Only the first reservedSteps are kept, because voices
        copy the list into storage of that size on the audio thread, where a
        longer list would have to allocate. One pass over the text, without
        copying it: only the steps kept are stored, whatever its length. */
    std::vector<double> stepListFromText (std::string_view text)
    {
        constexpr std::string_view whitespace = "\r\n\t ";
        const auto start = text.find_first_not_of (whitespace);
        if (start == std::string_view::npos)
            return {};
        auto token = text.substr (start);
        token = token.substr (0, token.find_first_of (whitespace));

        std::vector<double> steps;
        while (! token.empty())
        {
            const auto comma = token.find (',');
            const auto piece = token.substr (0, comma);
            if (! piece.empty())
            {
                const auto step = Persistence::parseDouble (piece);
                if (steps.size() < LfoSettings::reservedSteps)
                    steps.push_back (step);
            }
            token = comma == std::string_view::npos ? std::string_view {} : token.substr (comma + 1);
        }
        steps.shrink_to_fit();
        return steps;
    }
}

void LfoSettings::writeXml (Persistence::ElementWriter& writer, const Persistence::ExtraAttribute& attribute) const
{
    using namespace Persistence;
    writer.startElement ("lfo");
    writer.addAttribute (attribute);
    writer.addTextElement ("waveform", lfoWaveformName (getWaveform()));
    writer.addTextElement ("frequency", shortestReal (getFrequency()));
    writer.addTextElement ("syncenabled", flagText (isSyncEnabled()));
    writer.addTextElement ("syncbeats", twoDecimalReal (getSyncBeats()));
    writer.addTextElement ("delaysyncenabled", flagText (isDelaySyncEnabled()));
    writer.addTextElement ("delaysecs", twoDecimalReal (getDelaySecs()));
    writer.addTextElement ("delaybeats", twoDecimalReal (getDelayBeats()));
    writer.addTextElement ("fadeinsyncenabled", flagText (isFadeInSyncEnabled()));
    writer.addTextElement ("fadeinsecs", twoDecimalReal (getFadeInSecs()));
    writer.addTextElement ("fadeinbeats", twoDecimalReal (getFadeInBeats()));
    writer.addTextElement ("onceenabled", flagText (isOnceEnabled()));
    writer.addTextElement ("randomphaseenabled", flagText (isRandomPhaseEnabled()));

    writer.startElement ("custom");
    writer.addAttribute ("quantizeenabled", flagText (isQuantizeEnabled()));
    writer.addAttribute ("quantize", unsignedText (getQuantize()));
    writer.addText (stepListText (getSteps()));
    writer.endElement();
    writer.endElement();
}

void LfoSettings::writeXml (Persistence::ElementWriter& writer) const
{
    writeXml (writer, {});
}

xmlNode* LfoSettings::toXml() const
{
    return Persistence::treeOf (*this);
}

std::unique_ptr<LfoSettings> LfoSettings::fromXml (const xmlNode* element)
{
    using namespace Persistence;
    if (! isElementNamed (element, "lfo"))
        return nullptr;

    auto lfo = std::make_unique<LfoSettings>();
    forEachChildElement (element, [&] (const xmlNode* child, std::string_view name)
    {
        const auto flag = [child] { return parseLenientFlag (elementText (child)); };

        if (name == "waveform")
            lfo->setWaveform (enumFromLenientName (elementText (child), allLfoWaveforms(), lfoWaveformName, unnamedWaveform));
        else if (name == "frequency")          lfo->setFrequency (widenedFloatText (child));
        else if (name == "syncenabled")        lfo->setSyncEnabled (flag());
        else if (name == "syncbeats")          lfo->setSyncBeats (widenedFloatText (child));
        else if (name == "delaysyncenabled")   lfo->setDelaySyncEnabled (flag());
        else if (name == "delaysecs")          lfo->setDelaySecs (widenedFloatText (child));
        else if (name == "delaybeats")         lfo->setDelayBeats (widenedFloatText (child));
        else if (name == "fadeinsyncenabled")  lfo->setFadeInSyncEnabled (flag());
        else if (name == "fadeinsecs")         lfo->setFadeInSecs (widenedFloatText (child));
        else if (name == "fadeinbeats")        lfo->setFadeInBeats (widenedFloatText (child));
        else if (name == "onceenabled")        lfo->setOnceEnabled (flag());
        else if (name == "randomphaseenabled") lfo->setRandomPhaseEnabled (flag());
        else if (name == "custom")
        {
            if (hasAttribute (child, "quantizeenabled"))
                lfo->setQuantizeEnabled (parseLenientFlag (attributeValue (child, "quantizeenabled")));
            if (hasAttribute (child, "quantize"))
                lfo->setQuantize (parseUnsigned (firstToken (attributeValue (child, "quantize"))));
            lfo->setSteps (stepListFromText (elementTextView (child)));
        }
    });
    return lfo;
}

} // namespace SamplerEngine
