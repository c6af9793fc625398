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

namespace
{
    constexpr double defaultTempoBpm = 120.0;

    // True on the thread that is inside processBlock: keyboard-state callbacks
    // made from there are host notes of this block; all others come from the
    // message thread (the editor's keyboard).
    thread_local bool insideProcessBlock = false;

    struct ProcessBlockScope
    {
        ProcessBlockScope() noexcept { insideProcessBlock = true; }
        ~ProcessBlockScope() { insideProcessBlock = false; }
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
    keyboardState.addListener (this);
    busTable.resize (numOutputBuses);
    for (auto& entry : busTable)
        entry.channels.reserve (2);
    startTimerHz (voiceUpkeepHz);
}

void PluginProcessor::timerCallback()
{
    instrument.maintainVoices();
}

PluginProcessor::~PluginProcessor()
{
    stopTimer();
    detachRelay();
    keyboardState.removeListener (this);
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

        // Notes reach the queue through the keyboard states' callbacks, on this thread.
        eventOffset = static_cast<std::uint32_t> (std::max (0, metadata.samplePosition));

        if (kind == 0x90 && d2 != 0)
            keyboardState.noteOn (channel, d1 & 127, static_cast<float> (d2) / 127.0f);
        else if (kind == 0x80 || (kind == 0x90 && d2 == 0))
            keyboardState.noteOff (channel, d1 & 127, static_cast<float> (d2) / 127.0f);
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
    const ProcessBlockScope scope;

    const double tempo = readTempo();
    lastTempo.store (tempo, std::memory_order_relaxed);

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

void PluginProcessor::queueNoteOn (int part, int note, int velocity)
{
    if (insideProcessBlock)
        instrument.queueHostNoteOn (part, note, velocity, eventOffset);
    else
        instrument.queueUserNoteOn (part, note, velocity);
}

void PluginProcessor::queueNoteOff (int part, int note)
{
    if (insideProcessBlock)
        instrument.queueHostNoteOff (part, note, eventOffset);
    else
        instrument.queueUserNoteOff (part, note);
}

void PluginProcessor::handleNoteOn (juce::MidiKeyboardState* source, int midiChannel, int midiNoteNumber, float velocity)
{
    const int part = midiChannel - 1;
    if (part < 0 || part >= SamplerEngine::partCount || midiNoteNumber < 0 || midiNoteNumber >= SamplerEngine::noteCount)
        return;

    if (source == &keyboardState)
    {
        const auto note = static_cast<std::size_t> (midiNoteNumber);
        if (auto* relayListener = relay.load())
        {
            relayAttachmentOfNote[static_cast<std::size_t> (part)][note] = relayAttachment.load();
            relayListener->handleNoteOn (source, midiChannel, midiNoteNumber, velocity);
            return;   // reaches the engine through the relay's keyboard state
        }
        directNotes[static_cast<std::size_t> (part)].set (note);
    }

    // Rounded, not truncated: JUCE gives a MIDI velocity v as v × (1/127),
    // which for 8 of the 128 values lies just below v / 127.
    queueNoteOn (part, midiNoteNumber, juce::jlimit (0, 127, juce::roundToInt (velocity * 127.0f)));
}

void PluginProcessor::handleNoteOff (juce::MidiKeyboardState* source, int midiChannel, int midiNoteNumber, float velocity)
{
    const int part = midiChannel - 1;
    if (part < 0 || part >= SamplerEngine::partCount || midiNoteNumber < 0 || midiNoteNumber >= SamplerEngine::noteCount)
        return;

    if (source == &keyboardState)
    {
        auto& direct = directNotes[static_cast<std::size_t> (part)];
        const auto note = static_cast<std::size_t> (midiNoteNumber);
        auto& carriedBy = relayAttachmentOfNote[static_cast<std::size_t> (part)][note];
        auto* relayListener = relay.load();
        const bool sameRelayCarriedIt = relayListener != nullptr && carriedBy == relayAttachment.load();

        if (relayListener != nullptr)
            relayListener->handleNoteOff (source, midiChannel, midiNoteNumber, velocity);

        // A note the current relay carried is released through it; a note
        // started directly, or through a relay that has since gone, is released
        // directly (the current relay's keyboard state never held it).
        carriedBy = 0;
        if (sameRelayCarriedIt && ! direct.test (note))
            return;
        direct.reset (note);
    }

    queueNoteOff (part, midiNoteNumber);
}

void PluginProcessor::attachRelay (juce::MidiKeyboardState::Listener& relayListener, juce::MidiKeyboardState& state)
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

    // Wait out a host-note dispatch that may still be calling the old relay.
    keyboardState.removeListener (&lockBarrier);
    relayState->removeListener (this);
    relayState = nullptr;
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
