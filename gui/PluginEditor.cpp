#include "gui/PluginEditor.h"

#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/zone/Zone.h"
#include "gui/FileCommands.h"
#include "gui/framework/UISection.h"
#include "gui/framework/ZoneStructureAction.h"
#include "gui/framework/EditorColours.h"
#include "gui/framework/UISection.h"
#include "gui/keyboard/UISectionSamplerKeyboard.h"
#include "gui/zones/UIPageZones.h"
#include "plugin/PluginProcessor.h"

namespace
{
    constexpr int pollHz = 30;
    constexpr int fileButtonWidth = 96;
    constexpr int fileButtonGap = 4;
    constexpr int fileButtonsRightInset = 100;
    const juce::String xmlPattern { "*.xml" };
    const juce::String programPattern { "*.xml;*.sfz;*.sf2;*.sf3" };   // programs and the instruments made elsewhere
    constexpr int messageHeight = 26;
    constexpr int messageInset = 4;

    juce::Rectangle<int> partButtonBounds (std::size_t part) { return { 8 + 36 * static_cast<int> (part), 7, 32, 18 }; }
    // In the gap between the part buttons (to 580) and the file buttons (from
    // 624), clear of the gap's middle, which stays background.
    const juce::Rectangle<int> renderThreadsButtonBounds { 602, 7, 20, 18 };
    juce::Rectangle<int> fileButtonBounds (int fromRight) { return { PluginEditor::width - fileButtonsRightInset - fromRight * (fileButtonWidth + fileButtonGap), 7, fileButtonWidth, 18 }; }
}

PluginEditor::PluginEditor (PluginProcessor& owner)
    : juce::AudioProcessorEditor (owner), processor (owner)
{
    setLookAndFeel (&look);
    setSize (width, height);
    setResizeLimits (width, height, width, height);
    markStructureSeen();
    publishSelection ({});   // a former editor's selection does not carry over

    pages.push_back (std::make_unique<SamplerGUI::UIPageZones> (*this));
    for (auto& page : pages)
        addAndMakeVisible (*page);

    for (std::size_t part = 0; part < SamplerEngine::partCount; ++part)
    {
        partButtons[part] = std::make_unique<juce::TextButton> (juce::String (part + 1));
        partButtons[part]->setClickingTogglesState (true);
        makeButton (*partButtons[part], partButtonBounds (part));
    }
    makeButton (exportProgramButton, fileButtonBounds (0));
    makeButton (importProgramButton, fileButtonBounds (1));
    makeButton (exportMultiButton, fileButtonBounds (2));
    makeButton (importMultiButton, fileButtonBounds (3));
    makeButton (renderThreadsButton, renderThreadsButtonBounds);
    messageStrip.setBounds (messageInset, height - messageInset - messageHeight, width - 2 * messageInset, messageHeight);
    addChildComponent (messageStrip);   // last: drawn over the page

    tooltipLook.setColour (juce::TooltipWindow::backgroundColourId, SamplerGUI::EditorColours::titleBackground);
    tooltipLook.setColour (juce::TooltipWindow::outlineColourId, SamplerGUI::EditorColours::titleOutline);
    tooltipLook.setColour (juce::TooltipWindow::textColourId, SamplerGUI::EditorColours::messageText);
    tooltipWindow.setLookAndFeel (&tooltipLook);
    addChildComponent (tooltipWindow);   // shown by itself over whatever the mouse rests on
    SamplerGUI::UISection::setTooltips ({
        { exportProgramButton, "Saves the current part's zones as a program file" },
        { importProgramButton, "Replaces the current part with a program, an SFZ instrument or a preset of an SF2 bank" },
        { exportMultiButton, "Saves all parts as a multi file" },
        { importMultiButton, "Replaces all parts with a multi file" },
    });
    for (std::size_t part = 0; part < SamplerEngine::partCount; ++part)
        partButtons[part]->setTooltip ("Part " + juce::String (part + 1) + ": shows and edits this part's zones");
    showRenderThreadsChoice();

    selectPart (0);
    if (auto* zonesPage = getZonesPage())
        zonesPage->getSamplerKeyboard().scrollToLowestZone();

    // The window takes the keyboard focus whenever a click leaves it nowhere.
    setWantsKeyboardFocus (true);
    addMouseListener (this, true);
    history.onStepTaken = [this] (const std::vector<SamplerEngine::Zone*>& placed) { stepTaken (placed); };
    startTimerHz (pollHz);
}

PluginEditor::~PluginEditor()
{
    stopTimer();
    removeMouseListener (this);
    history.clear();   // its zones are freed here, by the editor that took them out
    pages.clear();   // the zones page detaches the keyboard relay first
    processor.editorClosing (this);
    setLookAndFeel (nullptr);
}

void PluginEditor::makeButton (juce::TextButton& button, juce::Rectangle<int> bounds)
{
    button.setColour (juce::TextButton::buttonOnColourId, SamplerGUI::EditorColours::buttonOn);
    button.setWantsKeyboardFocus (false);   // the window keeps the focus: its key listener hears Delete
    button.addListener (this);
    button.setBounds (bounds);
    addAndMakeVisible (button);
}

void PluginEditor::paint (juce::Graphics& g)
{
    g.fillAll (SamplerGUI::EditorColours::windowBackground);
}

void PluginEditor::mouseDown (const juce::MouseEvent&)
{
    history.beginGesture();
    if (isShowing() && ! hasKeyboardFocus (true))
        grabKeyboardFocus();
}

bool PluginEditor::keyPressed (const juce::KeyPress& key)
{
    const auto command = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    const bool undoKey = key == juce::KeyPress ('z', command, 0);
    const bool redoKey = key == juce::KeyPress ('z', command | shift, 0) || key == juce::KeyPress ('y', command, 0);
    if (! undoKey && ! redoKey)
        return false;   // the host's: transport, its own shortcuts

    history.beginGesture();
    if (undoKey)
        history.undo();
    else
        history.redo();
    return true;
}

void PluginEditor::stepTaken (const std::vector<SamplerEngine::Zone*>& placedZones)
{
    auto* zonesPage = getZonesPage();
    if (zonesPage == nullptr)
        return;

    // Zones a step put back (an undone delete or move) are shown selected, in their part.
    const auto scope = access();
    if (! scope)
        return;
    if (! placedZones.empty())
        for (std::size_t index = 0; index < getMulti().getNumParts(); ++index)
            if (auto* part = getMulti().getPart (index); part != nullptr && part->containsZone (placedZones.front()))
                if (index != currentPart)
                    selectPart (index);
    zonesPage->getSamplerKeyboard().selectAfterHistoryStep ({ placedZones.begin(), placedZones.end() });
    repaint();
}

void PluginEditor::selectPart (std::size_t part)
{
    if (part >= SamplerEngine::partCount)
        return;
    currentPart = part;
    for (std::size_t other = 0; other < SamplerEngine::partCount; ++other)
        partButtons[other]->setToggleState (other == part, juce::dontSendNotification);
    for (auto& page : pages)
        page->partChanged (part);
}

SamplerGUI::UIPageZones* PluginEditor::getZonesPage() const
{
    for (const auto& page : pages)
        if (auto* zones = dynamic_cast<SamplerGUI::UIPageZones*> (page.get()))
            return zones;
    return nullptr;
}

void PluginEditor::buttonClicked (juce::Button* button)
{
    for (std::size_t part = 0; part < SamplerEngine::partCount; ++part)
    {
        if (button == partButtons[part].get())
        {
            selectPart (part);
            repaint();
            return;
        }
    }

    if (button == &importProgramButton)
        chooseAndImport (false);
    else if (button == &importMultiButton)
        chooseAndImport (true);
    else if (button == &exportProgramButton)
        chooseAndExport (false);
    else if (button == &exportMultiButton)
        chooseAndExport (true);
    else if (button == &renderThreadsButton)
        showRenderThreadsMenu();
}

juce::PopupMenu PluginEditor::makeRenderThreadsMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Render threads");
    const auto current = processor.getRenderThreadsChoice();
    for (std::size_t i = 0; i < RenderThreadsSetting::choices.size(); ++i)
    {
        const auto choice = RenderThreadsSetting::choices[i];
        menu.addItem (static_cast<int> (i) + 1, RenderThreadsSetting::nameOf (choice), true, choice == current);
    }
    return menu;
}

void PluginEditor::showRenderThreadsMenu()
{
    juce::Component::SafePointer<PluginEditor> editor (this);
    makeRenderThreadsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&renderThreadsButton),
                                           [editor] (int item)
    {
        if (editor != nullptr && item >= 1 && item <= static_cast<int> (RenderThreadsSetting::choices.size()))
            editor->chooseRenderThreads (RenderThreadsSetting::choices[static_cast<std::size_t> (item - 1)]);
    });
}

void PluginEditor::chooseRenderThreads (RenderThreadsSetting::Choice choice)
{
    processor.setRenderThreadsChoice (choice);
    showRenderThreadsChoice();
}

void PluginEditor::showRenderThreadsChoice()
{
    const auto choice = processor.getRenderThreadsChoice();
    renderThreadsButton.setTooltip ("Render threads: " + RenderThreadsSetting::nameOf (choice)
                                    + (choice == RenderThreadsSetting::Choice::off
                                           ? " (every block on the host's audio thread)"
                                           : " (busy blocks also on helper threads; the sound is the same)")
                                    + ". A setting of this computer's, kept for every project");
}

void PluginEditor::chooseAndImport (bool multi)
{
    juce::FileChooser chooser (multi ? "Import multi.." : "Import program..", {}, multi ? xmlPattern : programPattern, false, true, this);
    if (! chooser.browseForFileToOpen())
        return;
    if (multi)
    {
        SamplerGUI::FileCommands::importMulti (*this, chooser.getResult());
        repaint();
        return;
    }
    // A bank's preset menu opens under the button; the import follows the choice.
    juce::Component::SafePointer<juce::Component> button (&importProgramButton);
    SamplerGUI::FileCommands::importIntoCurrentPart (*this, chooser.getResult(), [button] (juce::PopupMenu menu, std::function<void (int)> chosen)
    {
        if (button != nullptr)
            menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (button.getComponent()), std::move (chosen));
    });
    repaint();
}

void PluginEditor::chooseAndExport (bool multi)
{
    juce::FileChooser chooser (multi ? "Export multi.." : "Export current program..", {}, xmlPattern, false, true, this);
    if (! chooser.browseForFileToSave (true))
        return;
    if (multi)
        SamplerGUI::FileCommands::exportMulti (*this, chooser.getResult());
    else
        SamplerGUI::FileCommands::exportProgram (*this, chooser.getResult());
}

void PluginEditor::selectionChanged (SamplerGUI::UISectionSamplerKeyboard& keyboard)
{
    const auto zones = keyboard.getSelectedZones();
    publishSelection (zones);
    for (auto& page : pages)
    {
        const auto sections = page->getSections();   // a refresh may build or remove child sections
        for (auto* section : sections)
        {
            section->setSelectedZones (zones);
            section->refresh();
        }
    }
}

void PluginEditor::dropZoneReferences()
{
    if (auto* zonesPage = getZonesPage())
        zonesPage->getSamplerKeyboard().forgetZones();
    publishSelection ({});
    for (auto& page : pages)
    {
        const auto sections = page->getSections();
        for (auto* section : sections)
        {
            section->setSelectedZones ({});
            section->refresh();
        }
    }
}

void PluginEditor::markStructureSeen()
{
    seenGeneration = processor.getInstrument().getStructureGeneration();
}

void PluginEditor::catchUpWithEngine()
{
    processor.playRelayedNotes();
    bool wantsRepaint = processor.consumeRepaintRequest();
    {
        const auto current = access();
        if (! current)
        {
            dropZoneReferences();
            history.clear();
            markStructureSeen();
            wantsRepaint = true;
        }
    }
    if (auto* zonesPage = getZonesPage())
    {
        zonesPage->getSamplerKeyboard().addDroppedZones();
        wantsRepaint = zonesPage->getSamplerKeyboard().consumeRepaintRequest() || wantsRepaint;
    }
    if (wantsRepaint)
        repaint();
}

void PluginEditor::timerCallback()
{
    catchUpWithEngine();
}

// SamplerGUI::EditorContext

SamplerGUI::EditorContext::Access PluginEditor::access()
{
    return Access (processor.getInstrument(), seenGeneration);
}

SamplerEngine::Multi& PluginEditor::getMulti()
{
    return processor.getMulti();
}

void PluginEditor::addZones (std::size_t part, std::vector<std::unique_ptr<SamplerEngine::Zone>> zones)
{
    // One structural step (Part::insertZones at the list's end), and one step of the history.
    const auto scope = access();
    if (getMulti().getPart (part) != nullptr)
        history.performStructure (SamplerGUI::ZoneStructureAction::adding (*this, part, std::move (zones)));
}

void PluginEditor::moveZonesToPart (const std::vector<SamplerEngine::Zone*>& zones, std::size_t target)
{
    const auto scope = access();
    if (! scope || getMulti().getPart (target) == nullptr)
        return;
    // Their voices end in the old part.
    history.performStructure (SamplerGUI::ZoneStructureAction::moving (*this, zones, target));
}

void PluginEditor::deleteZones (const std::vector<SamplerEngine::Zone*>& zones)
{
    const auto scope = access();
    if (! scope || zones.empty())
        return;
    history.performStructure (SamplerGUI::ZoneStructureAction::deleting (*this, zones));
}

void PluginEditor::installPart (std::size_t index, std::unique_ptr<SamplerEngine::Part> part)
{
    const auto scope = access();
    dropZoneReferences();
    history.clear();   // its steps name zones of the part going away
    processor.getInstrument().setPart (index, std::move (part));
    markStructureSeen();
}

void PluginEditor::installMulti (std::unique_ptr<SamplerEngine::Multi> multi)
{
    const auto scope = access();
    dropZoneReferences();
    history.clear();   // a host restore or an import: the steps name zones going away
    processor.setMulti (std::move (multi));
    markStructureSeen();
    if (auto* zonesPage = getZonesPage())
        zonesPage->getSamplerKeyboard().scrollToLowestZone();
}

void PluginEditor::installRestoredMulti (std::unique_ptr<SamplerEngine::Multi> multi)
{
    installMulti (std::move (multi));
}

void PluginEditor::renameZone (SamplerEngine::Zone& zone, std::string name)
{
    const auto scope = access();
    if (scope)
        zone.setName (std::move (name));
}

SamplerGUI::UISectionSamplerKeyboardListener& PluginEditor::getKeyboardListener()
{
    return processor;
}

void PluginEditor::attachKeyboardRelay (SamplerGUI::HostNoteRelay& relay, juce::MidiKeyboardState& relayState)
{
    processor.attachRelay (relay, relayState);
}

void PluginEditor::detachKeyboardRelay()
{
    processor.detachRelay();
}

void PluginEditor::publishSolo (bool on)
{
    processor.getInstrument().getSoloState().setSolo (on);
}

void PluginEditor::publishSelection (const std::set<SamplerEngine::Zone*>& zones)
{
    if (publishedSelection == zones)
        return;
    publishedSelection = zones;
    auto& instrument = processor.getInstrument();
    instrument.getSoloState().setSelection ({ zones.begin(), zones.end() }, &instrument.getEngineLock());
}

bool PluginEditor::isZoneSounding (const SamplerEngine::Zone& zone) const
{
    return zone.getSoundingVoices() > 0;
}

bool PluginEditor::consumeRepaintRequest()
{
    return processor.consumeRepaintRequest();
}

void PluginEditor::showMessage (juce::String text)
{
    if (text.isNotEmpty())
        messageStrip.show (text);
}

std::vector<std::pair<int, juce::String>> PluginEditor::getOutputBuses() const
{
    std::vector<std::pair<int, juce::String>> buses;
    for (int index = 0; index < processor.getBusCount (false); ++index)
        if (auto* bus = processor.getBus (false, index); bus != nullptr && bus->getName().isNotEmpty())
            buses.emplace_back (index, bus->getName());
    return buses;
}
