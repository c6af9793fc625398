#pragma once

#include "engine/core/EngineConstants.h"
#include "gui/framework/EditHistory.h"
#include "gui/framework/EditorContext.h"
#include "gui/framework/EditorLookAndFeel.h"
#include "gui/framework/MessageStrip.h"
#include "gui/framework/TightTextButton.h"
#include "plugin/ProcessorListener.h"
#include "plugin/RenderThreadsSetting.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class PluginProcessor;

namespace SamplerGUI
{
class UIPage;
class UIPageZones;
class UISectionSamplerKeyboard;
}

/** The plug-in window: a fixed 1024 × 640 area with the sixteen part buttons
    and the four file buttons on top, the zones page below, and the message
    strip over its bottom edge when there is something to tell. It is the
    editor's door to the processor and the engine (SamplerGUI::EditorContext):
    pages and sections reach both only through it. The processor reaches it
    only as its ProcessorListener.

    It polls on its own timer for what the audio thread or another thread did
    (voices started or ended, host notes relayed, a state restored), so nothing
    is ever posted to the message thread. */
class PluginEditor : public juce::AudioProcessorEditor,
                     public SamplerGUI::EditorContext,
                     public ProcessorListener,
                     private juce::Button::Listener,
                     private juce::Timer
{
public:
    static constexpr int width = 1024;
    static constexpr int height = 640;

    explicit PluginEditor (PluginProcessor& processor);
    ~PluginEditor() override;

    void paint (juce::Graphics& g) override;
    /** Every press of the mouse in the window (the editor listens to all its
        children): a new step of the undo history begins, and the window holds
        the keyboard focus (the sections' controls may not take it), so Delete
        and the undo keys reach it. */
    void mouseDown (const juce::MouseEvent& event) override;
    /** Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo (Cmd on a Mac); every other
        key goes on to the host (false). Text being typed never reaches here. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** Selection model: the part whose zones the page shows and edits (0-15). */
    void selectPart (std::size_t part) override;
    std::size_t getCurrentPart() const override { return currentPart; }
    SamplerGUI::UIPageZones* getZonesPage() const;

    // ProcessorListener
    /** The refresh protocol: every section of every page takes the keyboard's
        effective selection and refreshes; the engine's Solo sees it too. */
    void selectionChanged (SamplerGUI::UISectionSamplerKeyboard& keyboard) override;
    /** The same as installMulti. */
    void installRestoredMulti (std::unique_ptr<SamplerEngine::Multi> multi) override;

    /** Forgets every zone the editor refers to (selection, sections' copies,
        the published Solo selection), without touching any of them. */
    void dropZoneReferences();
    /** What the timer does: catch up with a structure replaced on another
        thread, add the zones of dropped files read meanwhile, and repaint
        when the audio thread asked for it. */
    void catchUpWithEngine();

    juce::TextButton& getPartButton (std::size_t part) const { return *partButtons[part]; }
    /** The small "CPU" button in the top bar's gap: its menu sets the render
        threads (Off, 2, 4, 8, All), a setting of the user's, not the project's. */
    SamplerGUI::TightTextButton& getRenderThreadsButton() noexcept { return renderThreadsButton; }
    /** The button's menu, the current choice ticked (item i + 1 is RenderThreadsSetting::choices[i]). */
    juce::PopupMenu makeRenderThreadsMenu() const;
    /** What choosing an item of that menu does: the processor applies and saves it. */
    void chooseRenderThreads (RenderThreadsSetting::Choice choice);
    /** The strip over the bottom of the window that showMessage writes to. */
    SamplerGUI::MessageStrip& getMessageStrip() noexcept { return messageStrip; }

    // SamplerGUI::EditorContext
    Access access() override;
    SamplerEngine::Multi& getMulti() override;
    juce::Component& getEditorComponent() override { return *this; }
    void addZones (std::size_t part, std::vector<std::unique_ptr<SamplerEngine::Zone>> zones) override;
    void moveZonesToPart (const std::vector<SamplerEngine::Zone*>& zones, std::size_t target) override;
    void deleteZones (const std::vector<SamplerEngine::Zone*>& zones) override;
    SamplerGUI::EditHistory& getHistory() override { return history; }
    void installPart (std::size_t index, std::unique_ptr<SamplerEngine::Part> part) override;
    void installMulti (std::unique_ptr<SamplerEngine::Multi> multi) override;
    void renameZone (SamplerEngine::Zone& zone, std::string name) override;
    SamplerGUI::UISectionSamplerKeyboardListener& getKeyboardListener() override;
    void attachKeyboardRelay (SamplerGUI::HostNoteRelay& relay, juce::MidiKeyboardState& relayState) override;
    void detachKeyboardRelay() override;
    void publishSolo (bool on) override;
    void publishSelection (const std::set<SamplerEngine::Zone*>& zones) override;
    bool isZoneSounding (const SamplerEngine::Zone& zone) const override;
    bool consumeRepaintRequest() override;
    std::vector<std::pair<int, juce::String>> getOutputBuses() const override;
    void showMessage (juce::String text) override;

private:
    void buttonClicked (juce::Button* button) override;
    void timerCallback() override;
    void makeButton (juce::TextButton& button, juce::Rectangle<int> bounds);
    void chooseAndImport (bool multi);
    void chooseAndExport (bool multi);
    void showRenderThreadsMenu();
    void showRenderThreadsChoice();
    void markStructureSeen();
    void stepTaken (const std::vector<SamplerEngine::Zone*>& placedZones);

    PluginProcessor& processor;
    // The look every child inherits (combo menus open inside the window);
    // declared first, so it outlives every component that uses it.
    SamplerGUI::EditorLookAndFeel look;
    SamplerGUI::EditHistory history { *this };
    std::vector<std::unique_ptr<SamplerGUI::UIPage>> pages;
    std::size_t currentPart = 0;
    std::array<std::unique_ptr<juce::TextButton>, SamplerEngine::partCount> partButtons;
    juce::TextButton exportProgramButton { "Export prg.." };
    juce::TextButton importProgramButton { "Import prg.." };
    juce::TextButton exportMultiButton { "Export multi.." };
    juce::TextButton importMultiButton { "Import multi.." };
    SamplerGUI::TightTextButton renderThreadsButton { "CPU" };
    SamplerGUI::MessageStrip messageStrip;
    // Tooltips are drawn inside the window, in the title bars' colours; the
    // look outlives the window that uses it.
    juce::LookAndFeel_V4 tooltipLook;
    juce::TooltipWindow tooltipWindow { nullptr, 600 };
    std::uint64_t seenGeneration = 0;
    // What the engine's Solo sees; republished only when it differs, so a drag
    // that keeps the selection takes the engine's edit lock no more.
    std::optional<std::set<SamplerEngine::Zone*>> publishedSelection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
