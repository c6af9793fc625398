#include "gui/sections/UISectionLFO.h"

#include "engine/shaping/LfoSettings.h"
#include "engine/zone/Zone.h"
#include "gui/framework/EditorColours.h"

namespace SamplerGUI
{

namespace
{
    using SamplerEngine::LfoSettings;

    /** The values a field offers in one mode. */
    using FieldRange = ZoneSettingBinding::CycleRange;

    /** A row's setting: a sync flag chooses between a free value and one in beats. */
    struct TimedSetting
    {
        const char* caption;
        bool (LfoSettings::*isSynced)() const noexcept;
        void (LfoSettings::*setSynced) (bool) noexcept;
        double (LfoSettings::*getFree)() const noexcept;
        void (LfoSettings::*setFree) (double) noexcept;
        double (LfoSettings::*getBeats)() const noexcept;
        void (LfoSettings::*setBeats) (double) noexcept;
        FieldRange free;
        FieldRange synced;
    };

    const TimedSetting timedSettings[UISectionLFO::numRows] = {
        { "Rate:", &LfoSettings::isSyncEnabled, &LfoSettings::setSyncEnabled, &LfoSettings::getFrequency, &LfoSettings::setFrequency,
          &LfoSettings::getSyncBeats, &LfoSettings::setSyncBeats, { 0.01, 10.0, 0.01, "{:.2f}", "Hz" }, { 0.1, 10.0, 0.1, "{:.1f}", "b" } },
        { "Delay:", &LfoSettings::isDelaySyncEnabled, &LfoSettings::setDelaySyncEnabled, &LfoSettings::getDelaySecs, &LfoSettings::setDelaySecs,
          &LfoSettings::getDelayBeats, &LfoSettings::setDelayBeats, { 0.0, 10.0, 0.01, "{:.2f}", "s" }, { 0.0, 10.0, 0.1, "{:.1f}", "b" } },
        { "Fade In:", &LfoSettings::isFadeInSyncEnabled, &LfoSettings::setFadeInSyncEnabled, &LfoSettings::getFadeInSecs, &LfoSettings::setFadeInSecs,
          &LfoSettings::getFadeInBeats, &LfoSettings::setFadeInBeats, { 0.0, 10.0, 0.01, "{:.2f}", "s" }, { 0.0, 10.0, 0.1, "{:.1f}", "b" } },
    };

    constexpr int rowPitch = 22;
    const juce::Rectangle<int> stepEditorBounds { 138, 22, 272, 109 };
}

UISectionLFO::UISectionLFO (UIPage& owner) : UISection (owner, "LFO")
{
    for (std::size_t i = 0; i < numLfos; ++i)
    {
        auto& button = *(chooserButtons[i] = std::make_unique<juce::TextButton> (juce::String (i + 1)));
        makeToggle (button, { 2 + 18 * static_cast<int> (i), 1, 16, 16 });
        button.onClick = [this, i] { choose (i); };
    }

    waveLabel.setBounds (0, 22, 48, 18);
    addAndMakeVisible (waveLabel);
    for (const auto waveform : SamplerEngine::allLfoWaveforms())
        waveformBox.addItem (SamplerEngine::lfoWaveformName (waveform), static_cast<int> (waveform));
    waveformBox.setBounds (46, 22, 88, 18);
    addAndMakeVisible (waveformBox);

    for (int row = 0; row < numRows; ++row)
        buildRow (static_cast<Row> (row));
    makeToggle (onceButton, { 16, 112, 52, 16 });
    makeToggle (randomPhaseButton, { 72, 112, 52, 16 });

    stepEditor.setBounds (stepEditorBounds);
    addAndMakeVisible (stepEditor);

    const char* const rowTips[numRows] = {
        "Rate: how fast the LFO swings, in hertz, or in beats with sync on",
        "Delay: how long after the key is struck the LFO starts, in seconds or beats",
        "Fade in: how long the LFO takes to grow to its full depth, in seconds or beats",
    };
    for (int row = 0; row < numRows; ++row)
        setTooltips ({
            { rows[row]->caption, rowTips[row] },
            { rows[row]->field, rowTips[row] },
            { rows[row]->sync, "Sync: counts this time in beats of the host's tempo instead of seconds or hertz" },
        });
    for (auto& button : chooserButtons)
        setTooltips ({ { *button, "Chooses which of the zone's LFOs this section shows" } });
    setTooltips ({
        { waveLabel, "Wave: the shape the LFO repeats" },
        { waveformBox, "Wave: the shape the LFO repeats" },
        { onceButton, "Once: the LFO runs through its shape one time, then holds" },
        { randomPhaseButton, "Random phase: every note starts the LFO at another point of its shape" },
        { stepEditor, "Steps: draw the levels of a stepped LFO with the mouse" },
    });

    bindSettings();
    for (std::size_t i = 0; i < numLfos; ++i)
        chooserButtons[i]->setToggleState (i == 0, juce::dontSendNotification);
    refresh();
}

UISectionLFO::~UISectionLFO() = default;

void UISectionLFO::makeToggle (juce::TextButton& button, juce::Rectangle<int> bounds)
{
    button.setButtonText (button.getName());
    button.setBounds (bounds);
    button.setClickingTogglesState (true);
    button.setColour (juce::TextButton::buttonOnColourId, EditorColours::buttonOn);
    addAndMakeVisible (button);
}

void UISectionLFO::buildRow (Row row)
{
    auto& controls = *(rows[row] = std::make_unique<RowControls>());
    const int offset = rowPitch * row;
    controls.caption.setText (timedSettings[row].caption, juce::dontSendNotification);
    controls.caption.setBounds (0, 44 + offset, 48, 18);
    addAndMakeVisible (controls.caption);

    controls.field.setBounds (46, 47 + offset, 47, 13);
    controls.field.setColour (juce::Label::outlineColourId, EditorColours::cycleOutline);
    controls.field.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (controls.field);

    makeToggle (controls.sync, { 103, 46 + offset, 30, 16 });
}

void UISectionLFO::bindSettings()
{
    using SamplerEngine::Zone;
    const auto chosenOf = [this] (const Zone& zone) { return zone.getLfo (getChosenLfo()); };
    const auto bindSwitch = [this, chosenOf] (juce::Button& button, auto isOn, auto setOn) {
        switchBinding.bind (
            button,
            [chosenOf, isOn] (const Zone& zone) {
                const auto* lfo = chosenOf (zone);
                return lfo != nullptr && (lfo->*isOn)();
            },
            [chosenOf, setOn] (Zone& zone, bool on) {
                if (auto* lfo = chosenOf (zone))
                    (lfo->*setOn) (on);
            });
    };

    valueBinding.bind (
        waveformBox,
        [chosenOf] (const Zone& zone) {
            const auto* lfo = chosenOf (zone);
            return lfo != nullptr ? static_cast<int> (lfo->getWaveform()) : 0;
        },
        [chosenOf] (Zone& zone, int id) {
            if (auto* lfo = chosenOf (zone))
                lfo->setWaveform (static_cast<SamplerEngine::LfoWaveform> (id));
        });

    for (int row = 0; row < numRows; ++row)
    {
        const auto& setting = timedSettings[row];
        auto& controls = *rows[row];
        valueBinding.bind (
            controls.field,
            [chosenOf, &setting] (const Zone& zone) {
                const auto* lfo = chosenOf (zone);
                if (lfo == nullptr)
                    return 0.0;
                return (lfo->*setting.isSynced)() ? (lfo->*setting.getBeats)() : (lfo->*setting.getFree)();
            },
            [chosenOf, &setting, &sync = controls.sync] (Zone& zone, double value) {
                // Zones whose flag differs from the button's keep their value: the field shows another unit.
                const bool synced = sync.getToggleState();
                auto* lfo = chosenOf (zone);
                if (lfo != nullptr && (lfo->*setting.isSynced)() == synced)
                    (lfo->*(synced ? setting.setBeats : setting.setFree)) (value);
            },
            [chosenOf, &setting] (const Zone& zone) {
                const auto* lfo = chosenOf (zone);
                return lfo != nullptr && (lfo->*setting.isSynced)() ? setting.synced : setting.free;
            });
        bindSwitch (controls.sync, setting.isSynced, setting.setSynced);
    }
    bindSwitch (onceButton, &LfoSettings::isOnceEnabled, &LfoSettings::setOnceEnabled);
    bindSwitch (randomPhaseButton, &LfoSettings::isRandomPhaseEnabled, &LfoSettings::setRandomPhaseEnabled);
    switchBinding.onEdit = [this] { update(); };
}

void UISectionLFO::resized()
{
    UISection::resized();   // every other control was placed once at construction
}

std::size_t UISectionLFO::getChosenLfo() const
{
    for (std::size_t i = 0; i < numLfos; ++i)
        if (chooserButtons[i]->getToggleState())
            return i;
    return 0;
}

SamplerEngine::LfoSettings* UISectionLFO::getShownLfo() const
{
    auto* zone = getRepresentativeZone();
    return zone != nullptr ? zone->getLfo (getChosenLfo()) : nullptr;
}

void UISectionLFO::refresh()
{
    const auto access = getContext().access();
    const bool shown = access && getRepresentativeZone() != nullptr;
    showControls (shown);
    if (shown)
        update();
}

void UISectionLFO::update()
{
    const auto access = getContext().access();
    if (! access || getShownLfo() == nullptr)
        return;
    stepEditor.update();
    valueBinding.show (*getRepresentativeZone());
    switchBinding.show (*getRepresentativeZone());
}

void UISectionLFO::choose (std::size_t lfo)
{
    for (std::size_t i = 0; i < numLfos; ++i)
        chooserButtons[i]->setToggleState (i == lfo, juce::dontSendNotification);
    refresh();
}

} // namespace SamplerGUI
