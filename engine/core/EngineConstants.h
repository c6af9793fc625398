#pragma once

namespace SamplerEngine
{

/** Parts in a multi: one for each MIDI channel. */
inline constexpr int partCount = 16;

/** MIDI note numbers, 0 … noteCount - 1. */
inline constexpr int noteCount = 128;

/** Stereo output buses a zone can play on ("Output 1" … "Output 8"). */
inline constexpr int outputBusCount = 8;

/** MIDI controller numbers, 0 … controllerCount - 1. */
inline constexpr int controllerCount = 128;

/** The LFOs of a zone that a voice runs (the sources LFO1 … LFO3); a zone the
    editor makes, or one read from a document, has at least as many. */
inline constexpr int voiceLfoCount = 3;

} // namespace SamplerEngine
