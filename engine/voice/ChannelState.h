#pragma once

namespace SamplerEngine
{

/** What a voice reads of its MIDI channel: the last pitch bend (−1 … 1) and
    the mod wheel (controller 1, 0 when never received). The part owns it and
    keeps it current; voices hold a pointer to it (none for a voice outside a part). */
struct ChannelState
{
    double pitchBend = 0.0;
    double modWheel = 0.0;
};

} // namespace SamplerEngine
