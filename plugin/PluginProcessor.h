#pragma once

#include "engine/core/BusBuffer.h"
#include "engine/core/EngineConstants.h"
#include "engine/instrument/Instrument.h"
#include "gui/UISectionSamplerKeyboardListener.h"
#include "gui/keyboard/HostNoteRelay.h"
#include "plugin/RenderThreadsSetting.h"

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

    Notes: host MIDI is decoded on the audio thread into the processor's own
    held keys (atomics) and queued to the engine; no lock is taken and nothing
    allocated. While the editor's keyboard is attached as a relay
    (attachRelay) it sees every host note first and decides whether it is
    played; the notes it passed on are queued for the message thread, which
    plays them into the relay's keyboard state (playRelayedNotes). Mouse notes
    come from that keyboard state, which the processor listens to
    (docs/threading.md). */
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

    // juce::MidiKeyboardState::Listener: notes played into the relay's
    // keyboard state on the message thread (the mouse).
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
    /** RT, CT: the host holds the note on that channel (1-16): a note-on came and no note-off yet. */
    bool isHostNoteOn (int midiChannel, int midiNoteNumber) const noexcept;
    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.load(); }
    double getSampleRate() const noexcept { return instrument.getSampleRate(); }

    /** Message thread: the editor's keyboard attaches itself as the relay of
        host notes. relayListener decides about every host note from now on;
        the notes it passes on are played into relayState by playRelayedNotes,
        and notes played into relayState otherwise (the mouse) reach the engine. */
    void attachRelay (SamplerGUI::HostNoteRelay& relayListener, juce::MidiKeyboardState& relayState);
    /** Message thread: undoes attachRelay; when it returns, relayListener is
        called no more (it waits out a block that is still decoding its MIDI). */
    void detachRelay();
    /** Message thread (the editor's timer): plays the host notes the relay
        passed on since the last call into its keyboard state, in order. */
    void playRelayedNotes();
    /** Host notes the relay passed on that found the hand-over queue full (they
        still played; only the relay's keyboard state missed them). */
    std::uint32_t getDroppedRelayedNotes() const noexcept { return droppedRelayedNotes.load (std::memory_order_relaxed); }

    /** Message thread: true once after a block in which some voice started or ended (the editor polls it). */
    bool consumeRepaintRequest() noexcept { return repaintRequested.exchange (false); }

    /** Message thread: the user's render-thread setting. Applied at once (the
        workers are made here, off the audio thread) and saved in the user's
        settings file (RenderThreadsSetting), which the next processor reads
        when it is made. */
    void setRenderThreadsChoice (RenderThreadsSetting::Choice choice);
    RenderThreadsSetting::Choice getRenderThreadsChoice() const noexcept { return renderThreadsChoice; }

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
    void hostNoteOn (int part, int note, int velocity);
    void hostNoteOff (int part, int note, int velocity);
    void setHostKey (int part, int note, bool held) noexcept;
    void handOver (int part, int note, int velocity, bool on) noexcept;

    SamplerEngine::Instrument instrument;
    RenderThreadsSetting::Choice renderThreadsChoice = RenderThreadsSetting::Choice::off;
    // The open editor, and the same object as the processor's listener; both
    // set and cleared on the message thread.
    std::atomic<juce::AudioProcessorEditor*> editor { nullptr };
    std::atomic<ProcessorListener*> editorListener { nullptr };

    // The keys the host holds, a bit per channel and note. Only the audio
    // thread writes them (whole words, relaxed); any thread may read them.
    static constexpr std::size_t keyWords = (SamplerEngine::noteCount + 63) / 64;
    std::array<std::array<std::atomic<std::uint64_t>, keyWords>, SamplerEngine::partCount> hostKeys {};

    std::atomic<SamplerGUI::HostNoteRelay*> relay { nullptr };
    // Set by the audio thread while it decodes a block's MIDI (and may call
    // the relay); detachRelay waits for it to fall after clearing the relay.
    std::atomic<bool> relayInUse { false };
    juce::MidiKeyboardState* relayState = nullptr;   // message thread
    // Host notes the processor started itself (no relay): their note-offs go the same way.
    std::array<std::bitset<SamplerEngine::noteCount>, SamplerEngine::partCount> directNotes {};
    // Which attachment of a relay carried each host note-on (0: none). A note-off
    // goes through the relay only when the same attachment carried its note-on:
    // a relay attached later never passed the note on, so it would refuse the
    // note-off and leave the voice sounding. Touched only by the audio thread.
    std::array<std::array<std::uint32_t, SamplerEngine::noteCount>, SamplerEngine::partCount> relayAttachmentOfNote {};
    std::atomic<std::uint32_t> relayAttachment { 0 };

    // The notes the relay passed on, from the audio thread (the one writer)
    // to the message thread (the one reader): a lock-free ring of fixed size.
    struct RelayedNote
    {
        std::uint8_t channel = 1, note = 0, velocity = 0;
        bool on = false;
    };
    static constexpr int relayedNoteCapacity = 16384;   // 64 KiB: twice the engine's event buffer
    juce::AbstractFifo relayedNoteFifo { relayedNoteCapacity };
    std::array<RelayedNote, relayedNoteCapacity> relayedNotes {};
    std::atomic<std::uint32_t> droppedRelayedNotes { 0 };
    // Message thread only: true while playRelayedNotes plays into relayState
    // (those notes have reached the engine already), and the keys the mouse
    // holds in relayState (a late hand-over never switches those off there).
    bool playingRelayedNotes = false;
    std::array<std::bitset<SamplerEngine::noteCount>, SamplerEngine::partCount> mouseNotes {};

    SamplerEngine::BusTable busTable;
    // The sample offset of the host event being decoded (audio thread only).
    std::uint32_t eventOffset = 0;
    std::atomic<bool> repaintRequested { false };
    std::atomic<double> lastTempo { 120.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
