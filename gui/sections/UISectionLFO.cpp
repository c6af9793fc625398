#include "gui/sections/UISectionLFO.h"

#include "engine/shaping/LfoSettings.h"
#include "engine/zone/Zone.h"
#include "gui/framework/EditorColours.h"
#include "gui/framework/ZoneSettingBinding.h"

namespace SamplerGUI
{

namespace
{
    using SamplerEngine::LfoSettings;

    /** The values a field offers in one mode. */
    struct FieldRange
    {
        double minimum;
        double maximum;
        double step;
        const char* format;
        const char* unit;
    };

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
    for (int i = 0; i < numLfos; ++i)
    {
        auto& button = *(chooserButtons[static_cast<std::size_t> (i)] = std::make_unique<juce::TextButton> (juce::String (i + 1)));
        makeToggle (button, { 2 + 18 * i, 1, 16, 16 });
    }

    waveLabel.setBounds (0, 22, 48, 18);
    addAndMakeVisible (waveLabel);
    for (const auto waveform : SamplerEngine::allLfoWaveforms())
        waveformBox.addItem (SamplerEngine::lfoWaveformName (waveform), static_cast<int> (waveform));
    waveformBox.setBounds (46, 22, 88, 18);
    waveformBox.addListener (this);
    addAndMakeVisible (waveformBox);

    for (int row = 0; row < numRows; ++row)
        buildRow (static_cast<Row> (row));
    makeToggle (onceButton, { 16, 112, 52, 16 });
    makeToggle (randomPhaseButton, { 72, 112, 52, 16 });

    stepEditor.setBounds (stepEditorBounds);
    addAndMakeVisible (stepEditor);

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
    button.addListener (this);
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
    controls.field.addListener (this);
    addAndMakeVisible (controls.field);

    makeToggle (controls.sync, { 103, 46 + offset, 30, 16 });
}

void UISectionLFO::paint (juce::Graphics& g)
{
    g.fillAll (EditorColours::sectionBackground);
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
    ZoneSettingBinding::showControls (*this, shown);
    if (shown)
        update();
}

void UISectionLFO::update()
{
    const auto access = getContext().access();
    const auto* lfo = access ? getShownLfo() : nullptr;
    if (lfo == nullptr)
        return;
    stepEditor.update();
    waveformBox.setSelectedId (static_cast<int> (lfo->getWaveform()), juce::dontSendNotification);
    for (int row = 0; row < numRows; ++row)
        showRow (static_cast<Row> (row), *lfo);
    onceButton.setToggleState (lfo->isOnceEnabled(), juce::dontSendNotification);
    randomPhaseButton.setToggleState (lfo->isRandomPhaseEnabled(), juce::dontSendNotification);
}

void UISectionLFO::showRow (Row row, const SamplerEngine::LfoSettings& lfo)
{
    const auto& setting = timedSettings[row];
    auto& controls = *rows[row];
    const bool synced = (lfo.*setting.isSynced)();
    controls.sync.setToggleState (synced, juce::dontSendNotification);
    const auto& range = synced ? setting.synced : setting.free;
    controls.field.setRange (range.minimum, range.maximum, range.step, range.format, range.unit);
    controls.field.setValue (synced ? (lfo.*setting.getBeats)() : (lfo.*setting.getFree)());
}

template <typename Edit>
void UISectionLFO::editChosenLfos (Edit&& edit)
{
    const auto chosen = getChosenLfo();
    editSelectedZones ([&] (SamplerEngine::Zone& zone) {
        if (auto* lfo = zone.getLfo (chosen))
            edit (*lfo);
    });
}

void UISectionLFO::buttonClicked (juce::Button* button)
{
    for (std::size_t i = 0; i < numLfos; ++i)
        if (button == chooserButtons[i].get())
            return choose (i);
    writeFlag (*button);
}

void UISectionLFO::choose (std::size_t lfo)
{
    for (std::size_t i = 0; i < numLfos; ++i)
        chooserButtons[i]->setToggleState (i == lfo, juce::dontSendNotification);
    refresh();
}

void UISectionLFO::writeFlag (const juce::Button& button)
{
    const bool on = button.getToggleState();
    if (&button == &onceButton)
        editChosenLfos ([on] (LfoSettings& lfo) { lfo.setOnceEnabled (on); });
    else if (&button == &randomPhaseButton)
        editChosenLfos ([on] (LfoSettings& lfo) { lfo.setRandomPhaseEnabled (on); });
    else
        for (int row = 0; row < numRows; ++row)
            if (&button == &rows[row]->sync)
                editChosenLfos ([on, &setting = timedSettings[row]] (LfoSettings& lfo) { (lfo.*setting.setSynced) (on); });
    update();
}

void UISectionLFO::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &waveformBox || box->getSelectedId() <= 0)
        return;
    const auto waveform = static_cast<SamplerEngine::LfoWaveform> (box->getSelectedId());
    editChosenLfos ([waveform] (LfoSettings& lfo) { lfo.setWaveform (waveform); });
}

void UISectionLFO::labelTextChanged (juce::Label* label)
{
    for (int row = 0; row < numRows; ++row)
        if (label == &rows[row]->field)
            writeRowValue (static_cast<Row> (row));
}

void UISectionLFO::writeRowValue (Row row)
{
    const auto& setting = timedSettings[row];
    const double value = rows[row]->field.getValue();
    const bool synced = rows[row]->sync.getToggleState();
    // Zones whose flag differs from the button's keep their value: the field shows another unit.
    editChosenLfos ([&] (LfoSettings& lfo) {
        if ((lfo.*setting.isSynced)() == synced)
            (lfo.*(synced ? setting.setBeats : setting.setFree)) (value);
    });
}

} // namespace SamplerGUI
