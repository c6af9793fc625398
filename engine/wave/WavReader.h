#pragma once

#include <memory>
#include <string>

namespace SamplerEngine
{

class WaveFile;

/** CT: reads a WAV file of integer PCM (format tag 1) or 32-bit float (tag 3), or an
    extensible one (tag 0xFFFE) of either sub-format, mono or stereo; 8-, 16-,
    24- and 32-bit integers give converters. Float samples are held as 32-bit
    integer PCM: round (v × 2^31), so every float of at least 2^-8 in magnitude
    below full scale is kept exactly, smaller ones to within 2^-32, and values
    beyond full scale are clipped: below -1.0 to -1.0, from 1.0 up to the largest
    integer, which reads as 1.0 (a float cannot hold 1 - 2^-31); NaN reads as 0.
    The wave counts the float samples clipped so (getClippedFloatCount).
    The smpl chunk's first loop (start … end, both frames of the loop) gives
    loop start `start` and loop end `end + 1`; without one the loop is the whole
    wave (0 … numSamples). Its MIDI unity note, when 0 … 127, is kept as the
    wave's getUnityNote.

    None when the file cannot be opened or is not a usable RIFF/WAVE file
    (isPlayableFormat, no more than two channels, no more than maximumDataBytes
    of data), with the reason in whyNot; never reads past its buffers and never
    allocates more than the file holds. */
std::unique_ptr<WaveFile> readWavFile (const std::string& path, std::string& whyNot);
std::unique_ptr<WaveFile> readWavFile (const std::string& path);

} // namespace SamplerEngine
