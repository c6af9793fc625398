#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

namespace HostTest
{

/** A MIDI message for the block with the given index, at a sample position inside that block. */
struct TimedMidi
{
    int block = 0;
    int samplePosition = 0;
    juce::MidiMessage message;
};

/** Peak magnitude and finiteness of some channels of a rendering. */
struct SignalSummary
{
    float peak = 0.0f;
    bool finite = true;
};

SignalSummary summarise (const juce::AudioBuffer<float>& audio);
SignalSummary summarise (const juce::AudioBuffer<float>& audio, int firstChannel, int numChannels);

/** Plays a hosted instance the way a host's audio callback does: prepares it,
    then hands it one buffer of every output channel per block together with
    that block's MIDI, and a play head that moves on with the blocks. */
class BlockRenderer
{
public:
    /** Prepares the instance with its current bus layout. */
    BlockRenderer (juce::AudioPluginInstance& instance, double sampleRate, int maximumBlockSize);
    ~BlockRenderer();

    BlockRenderer (const BlockRenderer&) = delete;
    BlockRenderer& operator= (const BlockRenderer&) = delete;

    /** The tempo the play head reports; none means the host gives no tempo. */
    void setTempo (std::optional<double> bpm) noexcept { playHead.bpm = bpm; }

    /** Renders blocks of the given sizes in turn (each at most the maximum
        block size). Returns every output channel, the blocks joined end to end. */
    juce::AudioBuffer<float> render (const std::vector<int>& blockSizes, const std::vector<TimedMidi>& events);
    /** render() with numBlocks blocks of the maximum size. */
    juce::AudioBuffer<float> render (int numBlocks, const std::vector<TimedMidi>& events);

    int getMaximumBlockSize() const noexcept { return maximumBlockSize; }

private:
    struct MovingPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override;

        std::optional<double> bpm = 120.0;
        double sampleRate = 44100.0;
        juce::int64 samplePosition = 0;
    };

    juce::AudioPluginInstance& instance;
    int maximumBlockSize;
    MovingPlayHead playHead;
};

} // namespace HostTest
