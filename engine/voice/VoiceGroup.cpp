#include "engine/voice/VoiceGroup.h"

#include "engine/voice/Voice.h"

#include <algorithm>
#include <cstring>

namespace SamplerEngine
{

VoiceGroup::VoiceGroup (VoicePool& voicePool, double rate, double blockTempo) noexcept
    : pool (voicePool), sampleRate (rate), tempo (blockTempo)
{
}

bool VoiceGroup::render (Voice& voice, BusBuffer& bus) noexcept
{
    const auto samples = static_cast<std::uint64_t> (bus.numSamples);
    if (numVoices > 0 && count != samples)
        flush();

    pool.useScratchSlot (voice, numVoices);
    const bool alive = voice.renderDry (samples, sampleRate, tempo);
    if (alive && numVoices == 0 && ! voice.filtersEverySample (samples))
    {
        // No filter work and no voice waiting to be mixed before it:
        // finished at once, while its scratch is in cache.
        voice.finishBlock (bus.channels[0], bus.channels[1], samples, sampleRate);
    }
    else if (alive)
    {
        add (voice, bus, samples);
        if (numVoices == capacity)
            flush();
    }
    else if (voice.playedBeforeEnding())
    {
        // What it played before its end is mixed now, after the voices
        // before it, since the voice goes back to the pool after this.
        flush();
        voice.finishBlock (bus.channels[0], bus.channels[1], samples, sampleRate);
    }
    return alive;
}

void VoiceGroup::add (Voice& voice, BusBuffer& bus, std::uint64_t samples) noexcept
{
    voices[numVoices] = &voice;
    buses[numVoices] = &bus;
    count = samples;
    ++numVoices;
}

void VoiceGroup::flush() noexcept
{
    std::array<float*, capacity> lefts, rights;
    for (std::size_t v = 0; v < numVoices; ++v)
    {
        lefts[v] = buses[v]->channels[0];
        rights[v] = buses[v]->channels[1];
    }
    Voice::finishGroup (voices.data(), lefts.data(), rights.data(), numVoices, count, sampleRate);
    numVoices = 0;
}

void VoiceGroup::renderApart (VoicePool& pool, Voice* const* voices, float* const* lefts, float* const* rights,
                              bool* alive, bool* alike, std::size_t numVoices, std::uint64_t count,
                              double sampleRate, double tempo, std::size_t firstSlot) noexcept
{
    std::array<Voice*, capacity> mixed {};
    std::array<float*, capacity> mixedLefts {}, mixedRights {};
    std::size_t numMixed = 0;
    for (std::size_t v = 0; v < numVoices && v < capacity; ++v)
    {
        auto& voice = *voices[v];
        // What the next voices read first, fetched while this one renders (as a part does).
        if (v + 2 < numVoices)
            voices[v + 2]->prefetchState();
        if (v + 1 < numVoices)
            voices[v + 1]->prefetchRead();
        pool.useScratchSlot (voice, firstSlot + v);
        alive[v] = voice.renderDry (count, sampleRate, tempo);
        // The same input and the same memory on both sides: the filter (and
        // the plain mix) does the same arithmetic on each, so one side is kept.
        const auto& memory = voice.filter.getMemory();
        alike[v] = voice.rightSamples() == voice.leftScratch
                && std::memcmp (&memory[0], &memory[2], 2 * sizeof (double)) == 0
                && std::memcmp (&memory[4], &memory[6], 2 * sizeof (double)) == 0;
        float* right = alike[v] ? nullptr : rights[v];
        if (alive[v] || voice.playedBeforeEnding())
        {
            mixed[numMixed] = &voice;
            mixedLefts[numMixed] = lefts[v];
            mixedRights[numMixed] = right;
            ++numMixed;
            continue;
        }
        // Ended at the block's start: it adds nothing.
        std::fill (lefts[v], lefts[v] + count, 0.0f);
        if (right != nullptr)
            std::fill (right, right + count, 0.0f);
    }
    // Written, not added into cleared blocks: a voice's block is then the
    // very samples a part adds into its bus, -0 included (added into
    // silence it would have become +0, which only a bus holding -0 could
    // tell apart). Each voice's filter runs on its own samples whatever the
    // group (its lanes are its own), so the group's make-up changes no output.
    Voice::writeGroup (mixed.data(), mixedLefts.data(), mixedRights.data(), numMixed, count, sampleRate);
}

} // namespace SamplerEngine
