// The hot part of the voice's modulation evaluation, inline: included by
// VoiceModulation.cpp (evaluateModulation, and the rest of the control-rate
// work) and by Voice.cpp, whose run loop evaluates at the head of every
// control period without a call. Expects Voice.h, Zone.h and ModMatrix.h.

namespace SamplerEngine
{

[[gnu::always_inline]] inline void Voice::stepGenerators (double sampleRate, double tempo) noexcept
{
    const double dtSeconds = static_cast<double> (controlInterval) / sampleRate;

    aeg.step (dtSeconds);
    eg2.step (dtSeconds);

    for (std::size_t i = 0; i < numLfos; ++i)
        if (auto* lfo = liveLfos[i])
            lfo->step (dtSeconds, tempo);
}

// Inlined into the evaluation: most zones route nothing, which takes these few lines.
[[gnu::always_inline]] inline void Voice::routeModulationSlots() noexcept
{
    const auto* matrix = zone->getModMatrix();
    if (matrix == nullptr)
        return;

    // The count is read before the slots: an edit it has not yet shown is
    // seen at the next evaluation after it shows.
    const auto changes = matrix->getChangeCount();
    if (matrix != routed.matrix || changes != routed.changes)
        listRoutedSlots (*matrix, changes);
    if (routed.count == 0 && ! routed.whole)
        return;   // nothing routed: no destination is written
    sumRoutedSlots (*matrix);
}

[[gnu::always_inline]] inline bool Voice::evaluateInline (double sampleRate, double tempo) noexcept
{
    const auto counter = controlCounter++;

    if (counter % controlInterval != 0)
        return false;

    routeModulationSlots();
    stepGenerators (sampleRate, tempo);
    return true;
}

} // namespace SamplerEngine
