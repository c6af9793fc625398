#include "plugin/PluginProcessor.h"

#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "gui/PluginEditor.h"
#include "engine/documents/DocumentReader.h"
#include "engine/documents/DocumentWriter.h"
#include "plugin/MemoryBlockOutput.h"
#include "plugin/ProcessorListener.h"

#include <algorithm>
#include <limits>
#include <thread>

namespace
{
    constexpr double defaultTempoBpm = 120.0;
    constexpr float midiVelocityScale = 127.0f;

    /** Raises a flag for as long as it lives (sequentially consistent, so a
        thread that clears the pointer it guards and then reads the flag either
        sees it raised or is seen by every later read of the pointer). */
    struct FlagScope
    {
        explicit FlagScope (std::atomic<bool>& f) noexcept : flag (f) { flag.store (true); }
        ~FlagScope() { flag.store (false, std::memory_order_release); }
        std::atomic<bool>& flag;
    };
}

PluginProcessor::BusesProperties PluginProcessor::makeBusesProperties()
{
    // An LV2 host reads from the bundle's description which outputs it may leave
    // unconnected; JUCE marks those of the buses not on by default. The LV2
    // wrapper turns every bus on all the same, so the instrument still renders
    // all sixteen outputs. Other formats keep every bus on by default.
    const bool auxiliaryBusesOptional = juce::PluginHostType::getPluginLoadedAs() == wrapperType_LV2;
    BusesProperties properties;
    for (int bus = 1; bus <= numOutputBuses; ++bus)
        properties = properties.withOutput ("Output " + juce::String (bus), juce::AudioChannelSet::stereo(),
                                            bus == 1 || ! auxiliaryBusesOptional);
    return properties;
}

PluginProcessor::PluginProcessor() : juce::AudioProcessor (makeBusesProperties())
{
    busTable.resize (numOutputBuses);
    for (auto& entry : busTable)
        entry.channels.reserve (2);

    // The user's render threads, or the default for where it runs (the
    // wrapper sets wrapperType before it makes the processor).
    const bool standalone = wrapperType == wrapperType_Standalone;
    renderThreadsChoice = RenderThreadsSetting::read (RenderThreadsSetting::settingsFile())
                              .value_or (RenderThreadsSetting::defaultFor (standalone));
    instrument.setRenderThreads (RenderThreadsSetting::threadsFor (renderThreadsChoice));
    startTimerHz (voiceUpkeepHz);
}

void PluginProcessor::setRenderThreadsChoice (RenderThreadsSetting::Choice choice)
{
    renderThreadsChoice = choice;
    instrument.setRenderThreads (RenderThreadsSetting::threadsFor (choice));
    RenderThreadsSetting::write (RenderThreadsSetting::settingsFile(), choice);
}

void PluginProcessor::timerCallback()
{
    instrument.maintainVoices();
}

PluginProcessor::~PluginProcessor()
{
    stopTimer();
    detachRelay();
}

const juce::String PluginProcessor::getName() const
{
    return JucePlugin_Name;
}

const juce::String PluginProcessor::getProgramName (int)
{
    return JucePlugin_Name;
}

void PluginProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    instrument.prepare (sampleRate, maximumExpectedSamplesPerBlock);
}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Only the main output decides; a mono main bus is accepted (zones on it stay silent).
    if (layouts.outputBuses.isEmpty())
        return false;
    const auto& main = layouts.getMainOutputChannelSet();
    return main == juce::AudioChannelSet::mono() || main == juce::AudioChannelSet::stereo();
}

double PluginProcessor::readTempo() const
{
    if (auto* playHead = getPlayHead())
        if (const auto position = playHead->getPosition())
            if (const auto bpm = position->getBpm())
                return *bpm;
    return defaultTempoBpm;
}

void PluginProcessor::decodeMidi (const juce::MidiBuffer& midi)
{
    // The relay may be called while the flag is up: detachRelay waits for it.
    const FlagScope relayScope (relayInUse);
    for (const auto metadata : midi)
    {
        if (metadata.numBytes < 1)
            continue;

        const auto* bytes = metadata.data;
        const int status = bytes[0];
        const int d1 = metadata.numBytes > 1 ? bytes[1] : 0;
        const int d2 = metadata.numBytes > 2 ? bytes[2] : 0;
        const int channel = status >= 0xF0 ? 0 : (status & 0x0F) + 1;
        const int kind = status & 0xF0;

        if (channel < 1)
            continue;   // system messages: nothing to do

        eventOffset = static_cast<std::uint32_t> (std::max (0, metadata.samplePosition));

        if (kind == 0x90 && d2 != 0)
            hostNoteOn (channel - 1, d1 & 127, d2 & 127);
        else if (kind == 0x80 || (kind == 0x90 && d2 == 0))
            hostNoteOff (channel - 1, d1 & 127, d2 & 127);
        else if (kind == 0xE0)
            instrument.queueHostPitchBend (channel - 1, static_cast<double> ((d2 << 7) | d1) / 16383.0 * 2.0 - 1.0, eventOffset);
        else if (kind == 0xB0)
            instrument.queueHostController (channel - 1, d1, static_cast<double> (d2) / 127.0, eventOffset);
    }
    eventOffset = 0;
}

void PluginProcessor::buildBusTable (juce::AudioBuffer<float>& buffer, int numSamples)
{
    for (int bus = 0; bus < numOutputBuses; ++bus)
    {
        auto& entry = busTable[static_cast<std::size_t> (bus)];
        entry.deactivate();

        auto* outputBus = getBus (false, bus);
        if (outputBus == nullptr || ! outputBus->isEnabled() || outputBus->getNumberOfChannels() != 2)
            continue;

        auto busBuffer = outputBus->getBusBuffer (buffer);
        if (busBuffer.getNumChannels() != 2)
            continue;

        busBuffer.clear (0, numSamples);
        entry.active = true;
        entry.numSamples = numSamples;
        entry.channels.push_back (busBuffer.getWritePointer (0));
        entry.channels.push_back (busBuffer.getWritePointer (1));
    }
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const double tempo = readTempo();
    lastTempo.store (tempo, std::memory_order_relaxed);

    // A live host's blocks wait for a late render worker only so long; an
    // offline render (the tool, a bounce) waits for every task.
    instrument.setBoundedWaits (! isNonRealtime());
    instrument.beginBlock();
    decodeMidi (midi);
    midi.clear();

    const juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    buildBusTable (buffer, numSamples);

    if (instrument.renderBlock (busTable, tempo))
        repaintRequested.store (true);
}

bool PluginProcessor::isHostNoteOn (int midiChannel, int midiNoteNumber) const noexcept
{
    const int part = midiChannel - 1;
    if (part < 0 || part >= SamplerEngine::partCount || midiNoteNumber < 0 || midiNoteNumber >= SamplerEngine::noteCount)
        return false;
    const auto word = hostKeys[static_cast<std::size_t> (part)][static_cast<std::size_t> (midiNoteNumber) / 64].load (std::memory_order_relaxed);
    return ((word >> (midiNoteNumber % 64)) & 1) != 0;
}

void PluginProcessor::setHostKey (int part, int note, bool held) noexcept
{
    // The audio thread is the only writer: a relaxed read, change and store.
    auto& word = hostKeys[static_cast<std::size_t> (part)][static_cast<std::size_t> (note) / 64];
    const auto bit = std::uint64_t { 1 } << (note % 64);
    const auto now = word.load (std::memory_order_relaxed);
    word.store (held ? (now | bit) : (now & ~bit), std::memory_order_relaxed);
}

void PluginProcessor::handOver (int part, int note, int velocity, bool on) noexcept
{
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    relayedNoteFifo.prepareToWrite (1, start1, size1, start2, size2);
    if (size1 + size2 < 1)
    {
        droppedRelayedNotes.fetch_add (1, std::memory_order_relaxed);
        return;
    }
    auto& entry = relayedNotes[static_cast<std::size_t> (size1 > 0 ? start1 : start2)];
    entry.channel = static_cast<std::uint8_t> (part + 1);
    entry.note = static_cast<std::uint8_t> (note);
    entry.velocity = static_cast<std::uint8_t> (velocity);
    entry.on = on;
    relayedNoteFifo.finishedWrite (1);
}

void PluginProcessor::hostNoteOn (int part, int note, int velocity)
{
    if (part < 0 || part >= SamplerEngine::partCount)
        return;

    setHostKey (part, note, true);
    const auto key = static_cast<std::size_t> (note);
    if (auto* relayListener = relay.load())
    {
        relayAttachmentOfNote[static_cast<std::size_t> (part)][key] = relayAttachment.load();
        if (! relayListener->relayHostNoteOn (part + 1, note, static_cast<float> (velocity) / midiVelocityScale))
            return;   // the relay keeps it (the mouse holds that key)
        handOver (part, note, velocity, true);
    }
    else
    {
        directNotes[static_cast<std::size_t> (part)].set (key);
    }
    instrument.queueHostNoteOn (part, note, velocity, eventOffset);
}

void PluginProcessor::hostNoteOff (int part, int note, int velocity)
{
    if (part < 0 || part >= SamplerEngine::partCount || ! isHostNoteOn (part + 1, note))
        return;   // a note-off of a key the host does not hold reaches nothing

    setHostKey (part, note, false);
    auto& direct = directNotes[static_cast<std::size_t> (part)];
    const auto key = static_cast<std::size_t> (note);
    auto& carriedBy = relayAttachmentOfNote[static_cast<std::size_t> (part)][key];
    auto* relayListener = relay.load();
    const bool sameRelayCarriedIt = relayListener != nullptr && carriedBy == relayAttachment.load();

    bool relayed = false;
    if (relayListener != nullptr && relayListener->relayHostNoteOff (part + 1, note, static_cast<float> (velocity) / midiVelocityScale))
    {
        relayed = true;
        handOver (part, note, velocity, false);
    }

    // A note the current relay carried is released through it; a note
    // started directly, or through a relay that has since gone, is released
    // directly (the current relay never passed it on).
    carriedBy = 0;
    const bool releasedThroughRelay = sameRelayCarriedIt && ! direct.test (key);
    direct.reset (key);
    if (relayed || ! releasedThroughRelay)
        instrument.queueHostNoteOff (part, note, eventOffset);
}

void PluginProcessor::handleNoteOn (juce::MidiKeyboardState* source, int midiChannel, int midiNoteNumber, float velocity)
{
    const int part = midiChannel - 1;
    if (playingRelayedNotes || part < 0 || part >= SamplerEngine::partCount || midiNoteNumber < 0 || midiNoteNumber >= SamplerEngine::noteCount)
        return;   // a host note handed over: the engine has it already

    if (source != nullptr && source == relayState)
        mouseNotes[static_cast<std::size_t> (part)].set (static_cast<std::size_t> (midiNoteNumber));
    // Rounded, not truncated: JUCE gives a MIDI velocity v as v × (1/127),
    // which for 8 of the 128 values lies just below v / 127.
    instrument.queueUserNoteOn (part, midiNoteNumber, juce::jlimit (0, 127, juce::roundToInt (velocity * midiVelocityScale)));
}

void PluginProcessor::handleNoteOff (juce::MidiKeyboardState* source, int midiChannel, int midiNoteNumber, float)
{
    const int part = midiChannel - 1;
    if (playingRelayedNotes || part < 0 || part >= SamplerEngine::partCount || midiNoteNumber < 0 || midiNoteNumber >= SamplerEngine::noteCount)
        return;

    if (source != nullptr && source == relayState)
        mouseNotes[static_cast<std::size_t> (part)].reset (static_cast<std::size_t> (midiNoteNumber));
    instrument.queueUserNoteOff (part, midiNoteNumber);
}

void PluginProcessor::attachRelay (SamplerGUI::HostNoteRelay& relayListener, juce::MidiKeyboardState& state)
{
    detachRelay();
    relayState = &state;
    relayState->addListener (this);
    // Numbered before the pointer is published; never 0, which marks "no relay".
    auto next = relayAttachment.load() + 1;
    relayAttachment.store (next == 0 ? 1 : next);
    relay.store (&relayListener);
}

void PluginProcessor::detachRelay()
{
    if (relay.exchange (nullptr) == nullptr)
        return;

    // Wait out a block that may still be calling the old relay: at most the
    // decoding of one block's MIDI. The audio thread itself never waits here.
    while (relayInUse.load())
        std::this_thread::yield();

    // No block hands notes over any more until the next attachment: what the
    // old relay passed on is dropped (its keyboard state goes with it).
    relayedNoteFifo.reset();
    relayState->removeListener (this);
    relayState = nullptr;
    for (auto& channel : mouseNotes)
        channel.reset();
}

void PluginProcessor::playRelayedNotes()
{
    if (relayState == nullptr)
        return;

    const juce::ScopedValueSetter<bool> playing (playingRelayedNotes, true);
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    relayedNoteFifo.prepareToRead (relayedNoteFifo.getNumReady(), start1, size1, start2, size2);
    const auto play = [this] (int start, int size)
    {
        for (int index = start; index < start + size; ++index)
        {
            const auto& entry = relayedNotes[static_cast<std::size_t> (index)];
            // A key the mouse holds in that state keeps it until the mouse lets go.
            if (mouseNotes[static_cast<std::size_t> (entry.channel - 1)].test (entry.note))
                continue;
            if (entry.on)
                relayState->noteOn (entry.channel, entry.note, static_cast<float> (entry.velocity) / midiVelocityScale);
            else
                relayState->noteOff (entry.channel, entry.note, static_cast<float> (entry.velocity) / midiVelocityScale);
        }
    };
    play (start1, size1);
    play (start2, size2);
    relayedNoteFifo.finishedRead (size1 + size2);
}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    auto* made = new PluginEditor (*this);
    editor.store (made);
    editorListener.store (made);
    instrument.getSoloState().setEditorPresent (true);
    return made;
}

void PluginProcessor::editorClosing (juce::AudioProcessorEditor* closing) noexcept
{
    if (closing == editor.load())
    {
        instrument.getSoloState().setEditorPresent (false);
        editorListener = nullptr;
        editor = nullptr;
    }
}

void PluginProcessor::setMulti (std::unique_ptr<SamplerEngine::Multi> newMulti)
{
    instrument.setMulti (std::move (newMulti));
}

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The engine holds its edit lock only while it copies the multi's
    // settings; the document is then streamed into the block, which is sized
    // once for it. No second copy of the document is made.
    try
    {
        MemoryBlockOutput output (destData);
        if (instrument.saveState (output))
        {
            output.finish();
            return;
        }
    }
    catch (const std::bad_alloc&)
    {
    }
    destData.reset();
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    auto multi = SamplerEngine::readMultiDocument (static_cast<const char*> (data), static_cast<std::size_t> (sizeInBytes));
    if (multi == nullptr)
        return;

    // On the message thread the editor lets go of the old zones before they are
    // freed. On any other thread the swap happens under the edit lock, which
    // every editor read holds, and the editor catches up at its next look.
    auto* open = juce::MessageManager::existsAndIsCurrentThread() ? editorListener.load() : nullptr;
    if (open != nullptr)
        open->installRestoredMulti (std::move (multi));
    else
        setMulti (std::move (multi));
}

void PluginProcessor::zoneDeleted (std::size_t partIndex, SamplerEngine::Zone* zone)
{
    if (auto* part = instrument.getMulti().getPart (partIndex))
        part->removeZone (zone);
}

void PluginProcessor::zoneSelectionChanged (SamplerGUI::UISectionSamplerKeyboard* keyboard)
{
    if (auto* open = editorListener.load(); open != nullptr && keyboard != nullptr)
        open->selectionChanged (*keyboard);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}
