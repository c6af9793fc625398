#include "gui/sections/UISectionLayering.h"

#include "engine/zone/Zone.h"
#include "gui/framework/SectionControls.h"

namespace SamplerGUI
{

namespace
{
    constexpr int leftColumn = 2;
    constexpr int rightColumn = 104;

    juce::StringArray velocityTexts()
    {
        juce::StringArray texts;
        for (int velocity = 0; velocity < 128; ++velocity)
            texts.add (juce::String (velocity));
        return texts;
    }
}

UISectionLayering::UISectionLayering (UIPage& owner)
    : UISection (owner, "Layering"),
      fadeInLowCycle (velocityTexts()),
      fadeInHighCycle (velocityTexts()),
      fadeOutLowCycle (velocityTexts()),
      fadeOutHighCycle (velocityTexts())
{
    addValueField (*this, fadeInLowCaption, fadeInLowCycle, { leftColumn, 26 });
    addValueField (*this, fadeInHighCaption, fadeInHighCycle, { rightColumn, 26 });
    addValueField (*this, fadeOutLowCaption, fadeOutLowCycle, { leftColumn, 48 });
    addValueField (*this, fadeOutHighCaption, fadeOutHighCycle, { rightColumn, 48 });

    using SamplerEngine::CrossfadeCurve;
    using SamplerEngine::Interpolation;
    using SamplerEngine::Zone;
    for (const auto curve : { CrossfadeCurve::EqualPower, CrossfadeCurve::Linear })
        curveBox.addItem (Zone::crossfadeCurveName (curve), static_cast<int> (curve) + 1);
    addChoiceField (*this, curveCaption, curveBox, { leftColumn, 72 });
    for (const auto interpolation : { Interpolation::None, Interpolation::Linear, Interpolation::Cubic })
        interpolationBox.addItem (Zone::interpolationName (interpolation), static_cast<int> (interpolation) + 1);
    addChoiceField (*this, interpolationCaption, interpolationBox, { leftColumn, 100 });

    const auto fadeIn = "Crossfade in: over these velocities the zone fades in, silent at lo and full at hi (both equal: no fade)";
    const auto fadeOut = "Crossfade out: over these velocities the zone fades out, full at lo and silent at hi (both equal: no fade)";
    const auto curve = "Curve: Power keeps the loudness even across a crossfade, Linear fades the level in a straight line";
    const auto interpolation = "Interpolation: how the sample is read between its points when it plays at another pitch "
                               "(None: rawest and cheapest, Linear: smoother, Cubic: smoothest)";
    setTooltips ({
        { fadeInLowCycle, fadeIn },
        { fadeInLowCaption, fadeIn },
        { fadeInHighCycle, fadeIn },
        { fadeInHighCaption, fadeIn },
        { fadeOutLowCycle, fadeOut },
        { fadeOutLowCaption, fadeOut },
        { fadeOutHighCycle, fadeOut },
        { fadeOutHighCaption, fadeOut },
        { curveBox, curve },
        { curveCaption, curve },
        { interpolationBox, interpolation },
        { interpolationCaption, interpolation },
    });
    bindSettings();
}

void UISectionLayering::bindSettings()
{
    using SamplerEngine::Zone;
    bindOrderedRange (binding, fadeInLowCycle, fadeInHighCycle, &Zone::getFadeInLow, &Zone::setFadeInLow,
                      &Zone::getFadeInHigh, &Zone::setFadeInHigh);
    bindOrderedRange (binding, fadeOutLowCycle, fadeOutHighCycle, &Zone::getFadeOutLow, &Zone::setFadeOutLow,
                      &Zone::getFadeOutHigh, &Zone::setFadeOutHigh);
    bindChoiceSetting (binding, curveBox, &Zone::getCrossfadeCurve, &Zone::setCrossfadeCurve);
    bindChoiceSetting (binding, interpolationBox, &Zone::getInterpolation, &Zone::setInterpolation);

    binding.onEdit = [this] { refresh(); };   // an end pushed along shows its new value
}

void UISectionLayering::refresh()
{
    const auto access = getContext().access();
    auto* zone = access ? getRepresentativeZone() : nullptr;
    showControls (zone != nullptr);
    if (zone != nullptr)
        binding.show (*zone);
}

} // namespace SamplerGUI
