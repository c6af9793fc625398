#include "editor/SectionFixture.h"

#include "engine/shaping/EnvelopeSettings.h"
#include "engine/shaping/FilterSettings.h"
#include "gui/sections/UISectionAEG.h"
#include "gui/sections/UISectionEG2.h"
#include "gui/sections/UISectionFilter.h"

using SamplerEngine::EnvelopeSettings;
using SamplerEngine::FilterType;
using SamplerEngine::Zone;
using TestSupport::SectionFixture;

namespace
{
    using EnvelopeOf = EnvelopeSettings* (Zone::*)() const noexcept;

    struct EnvelopeCase
    {
        const char* title;
        SamplerGUI::UISectionEG& (*section) (SamplerGUI::UIPageZones&);
        EnvelopeOf edited;
        EnvelopeOf other;
    };

    SamplerGUI::UISectionEG& aeg (SamplerGUI::UIPageZones& page) { return page.getAEGSection(); }
    SamplerGUI::UISectionEG& eg2 (SamplerGUI::UIPageZones& page) { return page.getEG2Section(); }
}

TEST_F (SectionFixture, EnvelopeSectionsAreLaidOutWithTheReleaseColumnOnePixelRight)
{
    for (auto* section : { &aeg (page()), &eg2 (page()) })
    {
        const int left = section == &aeg (page()) ? 194 : 298;
        EXPECT_EQ (section->getBounds(), juce::Rectangle<int> (left, 472, 100, 133));
        EXPECT_EQ (section->getTitleLabel()->getBounds(), juce::Rectangle<int> (0, 0, 100, 18));
        const char* names[] = { "Attack", "Decay", "Sustain", "Release" };
        const char* captions[] = { "A", "D", "S", "R" };
        const int sliderX[] = { 8, 28, 48, 69 };
        const int captionX[] = { 5, 25, 45, 66 };
        for (int stage = 0; stage < 4; ++stage)
        {
            auto& slider = section->getSlider (stage);
            EXPECT_EQ (slider.getName(), names[stage]);
            EXPECT_EQ (slider.getBounds(), juce::Rectangle<int> (sliderX[stage], 16, 14, 100));
            EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearVertical);
            EXPECT_EQ (slider.getInterval(), 0.001);
            EXPECT_NE (dynamic_cast<SamplerGUI::SliderLookAndFeel*> (&slider.getLookAndFeel()), nullptr);
            EXPECT_EQ (section->getCaption (stage).getText(), captions[stage]);
            EXPECT_EQ (section->getCaption (stage).getBounds(), juce::Rectangle<int> (captionX[stage], 108, 18, 16));
            EXPECT_FALSE (slider.isVisible()) << "no zone selected: only the title shows";
        }
    }
    const auto image = snapshot();
    EXPECT_EQ (pixel (image, 194 + 70, 32 + 472 + 60), 0xff204040u) << "the hidden release slider leaves the background";
}

TEST_F (SectionFixture, EnvelopeSectionShowsTheFirstZoneAndWritesEverySelectedZone)
{
    const EnvelopeCase cases[] = {
        { "AEG", aeg, &Zone::getAEG, &Zone::getEG2 },
        { "EG2", eg2, &Zone::getEG2, &Zone::getAEG },
    };
    std::size_t partIndex = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        editor().selectPart (partIndex);
        const auto zones = addZones (2, partIndex++);
        (zones[0]->*c.edited)()->setAttack (0.2);
        auto& second = *(zones[1]->*c.edited)();
        second.setAttack (0.7);
        second.setDecay (0.3);
        second.setSustain (0.4);
        second.setRelease (0.5);
        selectAll();

        auto& section = c.section (page());
        EXPECT_EQ (section.getTitleLabel()->getText(), c.title);
        EXPECT_TRUE (section.getSlider (0).isVisible());
        EXPECT_DOUBLE_EQ (section.getSlider (0).getValue(), 0.2) << "the first zone is shown";
        EXPECT_DOUBLE_EQ (section.getSlider (2).getValue(), 1.0);
        EXPECT_DOUBLE_EQ (second.getAttack(), 0.7) << "a refresh writes nothing";

        section.getSlider (0).setValue (0.9, juce::sendNotificationSync);
        for (auto* zone : zones)
        {
            EXPECT_DOUBLE_EQ ((zone->*c.edited)()->getAttack(), 0.9);
            EXPECT_DOUBLE_EQ ((zone->*c.other)()->getAttack(), 0.0) << "the other envelope is untouched";
        }
        EXPECT_DOUBLE_EQ (second.getDecay(), 0.3);
        EXPECT_DOUBLE_EQ (second.getSustain(), 0.4);
        EXPECT_DOUBLE_EQ (second.getRelease(), 0.5);

        section.getSlider (3).setValue (0.25, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ (second.getRelease(), 0.25);
        EXPECT_DOUBLE_EQ ((zones[0]->*c.edited)()->getRelease(), 0.25);
    }
}

TEST_F (SectionFixture, FilterSectionLayoutRefreshAndEdits)
{
    auto& section = page().getFilterSection();
    EXPECT_EQ (section.getBounds(), juce::Rectangle<int> (402, 198, 204, 133));
    EXPECT_EQ (section.getTypeBox().getBounds(), juce::Rectangle<int> (4, 32, 180, 16));
    EXPECT_EQ (section.getCutoffSlider().getBounds(), juce::Rectangle<int> (48, 64, 150, 16));
    EXPECT_EQ (section.getResonanceSlider().getBounds(), juce::Rectangle<int> (48, 96, 150, 16));
    EXPECT_EQ (section.getCutoffSlider().getTextBoxPosition(), juce::Slider::NoTextBox);
    ASSERT_EQ (section.getTypeBox().getNumItems(), 3);
    EXPECT_EQ (section.getTypeBox().getItemText (0), "None");
    EXPECT_EQ (section.getTypeBox().getItemText (1), "LowPass");
    EXPECT_EQ (section.getTypeBox().getItemId (2), 3);
    EXPECT_FALSE (section.getTypeBox().isVisible());

    // A selection in which the box shows another type ...
    const auto zones = addZones (2);
    zones[0]->getFilter()->setType (FilterType::HighPass);
    zones[1]->getFilter()->setType (FilterType::LowPass);
    section.setSelectedZones ({ zones[1] });
    section.refresh();
    EXPECT_EQ (section.getTypeBox().getText(), "LowPass");

    // ... then both zones: the box shows the first zone's type and writes nothing ...
    zones[0]->getFilter()->setCutoff (0.25);
    zones[0]->getFilter()->setResonance (0.5);
    selectAll();
    EXPECT_TRUE (section.getTypeBox().isVisible());
    EXPECT_EQ (section.getTypeBox().getText(), "HighPass");
    EXPECT_DOUBLE_EQ (section.getCutoffSlider().getValue(), 0.25);
    EXPECT_DOUBLE_EQ (section.getResonanceSlider().getValue(), 0.5);
    EXPECT_EQ (zones[1]->getFilter()->getType(), FilterType::LowPass);
    EXPECT_DOUBLE_EQ (zones[1]->getFilter()->getCutoff(), 1.0);

    // ... and a change through the box ends with both zones on the type chosen.
    section.getTypeBox().setSelectedId (static_cast<int> (FilterType::None), juce::sendNotificationSync);
    section.getTypeBox().setSelectedId (static_cast<int> (FilterType::HighPass), juce::sendNotificationSync);
    for (auto* zone : zones)
        EXPECT_EQ (zone->getFilter()->getType(), FilterType::HighPass);

    section.getCutoffSlider().setValue (0.125, juce::sendNotificationSync);
    section.getResonanceSlider().setValue (0.75, juce::sendNotificationSync);
    for (auto* zone : zones)
    {
        EXPECT_DOUBLE_EQ (zone->getFilter()->getCutoff(), 0.125);
        EXPECT_DOUBLE_EQ (zone->getFilter()->getResonance(), 0.75);
    }
}
