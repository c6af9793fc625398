#pragma once

#include "engine/core/BusBuffer.h"
#include "engine/core/EngineConstants.h"
#include "engine/instrument/Instrument.h"
#include "gui/UISectionSamplerKeyboardListener.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <memory>

namespace SamplerEngine
{
class Multi;
}

class ProcessorListener;

/** The object the host talks to: bus layout, MIDI intake, block rendering,
    editor creation and the host's state. The engine behind it is an
    SamplerEngine::Instrument; this class only translates between JUCE and it.

    Notes: host MIDI goes into keyboardState. While no relay is attached the
    processor plays those notes itself; while the editor's keyboard is attached
    as a relay (attachRelay), host notes reach the engine only through the
    relay's own keyboard state, which the processor listens to. Every note is
    queued to the engine (docs/threading.md), never applied under a keyboard
    state's lock. */
class PluginProcessor : public juce::AudioProcessor,
                        public juce::MidiKeyboardState::Listener,
                        public SamplerGUI::UISectionSamplerKeyboardListener,
                        private juce::Timer
{
public:
    PluginProcessor();
    ~PluginProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    /** Called by the editor's destructor: the processor forgets it and Solo stops applying. */
    void editorClosing (juce::AudioProcessorEditor* closing) noexcept;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // juce::MidiKeyboardState::Listener
    void handleNoteOn (juce::MidiKeyboardState* source, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState* source, int midiChannel, int midiNoteNumber, float velocity) override;

    // SamplerGUI::UISectionSamplerKeyboardListener
    void zoneDeleted (std::size_t partIndex, SamplerEngine::Zone* zone) override;
    void zoneSelectionChanged (SamplerGUI::UISectionSamplerKeyboard* keyboard) override;

    /** CT: the current multi (read it on the message thread). */
    SamplerEngine::Multi& getMulti() const noexcept { return instrument.getMulti(); }
    /** CT: installs a multi and deletes the old one. */
    void setMulti (std::unique_ptr<SamplerEngine::Multi> newMulti);
    SamplerEngine::Instrument& getInstrument() noexcept { return instrument; }
    juce::MidiKeyboardState& getKeyboardState() noexcept { return keyboardState; }
    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.load(); }
    double getSampleRate() const noexcept { return instrument.getSampleRate(); }

    /** CT: the editor's keyboard attaches itself as the relay of host notes.
        relayListener hears every host note from now on (instead of the engine);
        the processor listens to relayState, through which notes reach the engine. */
    void attachRelay (juce::MidiKeyboardState::Listener& relayListener, juce::MidiKeyboardState& relayState);
    /** CT: undoes attachRelay; when it returns, relayListener is called no more. */
    void detachRelay();

    /** Message thread: true once after a block in which some voice started or ended (the editor polls it). */
    bool consumeRepaintRequest() noexcept { return repaintRequested.exchange (false); }

    /** The tempo used by the last block (120 without host tempo). */
    double getLastTempo() const noexcept { return lastTempo.load (std::memory_order_relaxed); }

    static constexpr int numOutputBuses = SamplerEngine::outputBusCount;

private:
    /** Message thread: the voice upkeep (Instrument::maintainVoices), so that
        after a large chord the next one finds its voices made. */
    void timerCallback() override;
    static constexpr int voiceUpkeepHz = 10;

    static BusesProperties makeBusesProperties();
    double readTempo() const;
    void decodeMidi (const juce::MidiBuffer& midi);
    void buildBusTable (juce::AudioBuffer<float>& buffer, int numSamples);
    void queueNoteOn (int part, int note, int velocity);
    void queueNoteOff (int part, int note);

    /** A listener that is never added anywhere: removing it from a keyboard
        state takes that state's lock, which waits out a dispatch in progress. */
    struct LockBarrier : juce::MidiKeyboardState::Listener
    {
        void handleNoteOn (juce::MidiKeyboardState*, int, int, float) override {}
        void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override {}
    };

    juce::MidiKeyboardState keyboardState;
    SamplerEngine::Instrument instrument;
    // The open editor, and the same object as the processor's listener; both
    // set and cleared on the message thread.
    std::atomic<juce::AudioProcessorEditor*> editor { nullptr };
    std::atomic<ProcessorListener*> editorListener { nullptr };

    std::atomic<juce::MidiKeyboardState::Listener*> relay { nullptr };
    juce::MidiKeyboardState* relayState = nullptr;
    LockBarrier lockBarrier;
    // Host notes the processor started itself (no relay): their note-offs go the same way.
    std::array<std::bitset<SamplerEngine::noteCount>, SamplerEngine::partCount> directNotes {};
    // Which attachment of a relay carried each host note-on (0: none). A note-off
    // goes through the relay only when the same attachment carried its note-on:
    // a relay attached later never held the note, so its keyboard state would
    // drop the note-off and leave the voice sounding. Written and read only
    // inside the processor keyboard state's dispatch (under its lock).
    std::array<std::array<std::uint32_t, SamplerEngine::noteCount>, SamplerEngine::partCount> relayAttachmentOfNote {};
    std::atomic<std::uint32_t> relayAttachment { 0 };

    SamplerEngine::BusTable busTable;
    // The sample offset of the host event being decoded (audio thread only).
    std::uint32_t eventOffset = 0;
    std::atomic<bool> repaintRequested { false };
    std::atomic<double> lastTempo { 120.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
