#include "gui/framework/UISection.h"

#include "gui/framework/EditHistory.h"
#include "gui/framework/EditorColours.h"
#include "gui/framework/UIPage.h"

namespace SamplerGUI
{

UISection::UISection (UIPage& owner, const juce::String& title) : page (owner)
{
    page.registerSection (this);

    if (title.isNotEmpty())
    {
        titleLabel = std::make_unique<juce::Label> (title, title);
        titleLabel->setJustificationType (juce::Justification::centred);
        titleLabel->setColour (juce::Label::backgroundColourId, EditorColours::titleBackground);
        titleLabel->setColour (juce::Label::outlineColourId, EditorColours::titleOutline);
        titleLabel->setFont (juce::Font (EditorMetrics::titleFontHeight));
        addAndMakeVisible (*titleLabel);
    }
}

UISection::~UISection()
{
    page.unregisterSection (this);
}

void UISection::paint (juce::Graphics& g)
{
    g.fillAll (EditorColours::sectionBackground);
}

void UISection::showControls (bool shown)
{
    for (auto* child : getChildren())
        if (child != titleLabel.get())
            child->setVisible (shown);
}

void UISection::resized()
{
    if (titleLabel != nullptr)
        titleLabel->setBounds (0, 0, getWidth(), EditorMetrics::titleHeight);
}

SamplerEngine::Zone* UISection::getRepresentativeZone() const noexcept
{
    return selectedZones.empty() ? nullptr : *selectedZones.begin();
}

EditorContext& UISection::getContext() const noexcept
{
    return page.getContext();
}

bool UISection::editZones (const std::vector<SamplerEngine::Zone*>& zones, const void* source,
                           const std::function<void (SamplerEngine::Zone&)>& edit)
{
    return getContext().getHistory().editZones (zones, source != nullptr ? source : this, edit);
}

void UISection::beginGestureAt (juce::Component& control)
{
    if (auto* section = control.findParentComponentOfClass<UISection>())
        section->getContext().getHistory().beginGesture();
}

void UISection::setTooltips (std::initializer_list<Tooltip> table)
{
    for (const auto& entry : table)
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (&entry.control))
            client->setTooltip (entry.text);
}

} // namespace SamplerGUI
