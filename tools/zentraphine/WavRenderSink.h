#pragma once

#include "tools/zentraphine/AtomicFileWriter.h"
#include "tools/zentraphine/RenderSink.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace ZentraphineTool
{

/** Writes a render as WAV files through JUCE's WAV writer: the stereo mix of
    all buses, one stereo file per bus, or one file with every bus channel.
    Nothing appears at the target paths until commit(): every file is written
    to a temporary file first. */
class WavRenderSink : public RenderSink
{
public:
    enum class Layout
    {
        StereoMix,      // one stereo file: the sum of all buses
        FilePerBus,     // "<stem>-out<N>.wav", one stereo file per bus
        AllChannels     // one file of 2 × buses channels
    };

    static constexpr int floatBits = 32;

    struct Format
    {
        double sampleRate = 48000.0;
        int bitsPerSample = 24;   // 16 or 24 integer, 32 float
    };

    /** Opens every output (throws ToolError naming a path that cannot be written). */
    WavRenderSink (const juce::File& output, Layout layout, Format format, int numBuses);
    ~WavRenderSink() override;

    void write (const juce::AudioBuffer<float>& busChannels, int numSamples) override;

    /** Finishes the files and moves them into place. */
    void commit();

    /** The files this sink writes, in the order they are listed to the user. */
    std::vector<juce::File> getFiles() const;

    /** Per file (in getFiles' order): the samples beyond full scale (above 1.0
        or below -1.0) that an integer file holds clipped to full scale. Always
        0 for float files, which keep them. */
    std::vector<std::int64_t> getClippedSamples() const;

    const Format& getFormat() const noexcept { return format; }

    /** The target of bus (0-based) in the FilePerBus layout. */
    static juce::File busFile (const juce::File& output, int bus);

private:
    struct Output
    {
        std::unique_ptr<AtomicFileWriter> file;
        std::unique_ptr<juce::AudioFormatWriter> writer;   // owns the stream to the file
        std::int64_t clippedSamples = 0;
    };

    void open (const juce::File& target, int numChannels);
    void writeTo (Output& output, const float* const* channels, int numChannels, int numSamples);

    Layout layout;
    Format format;
    int numBuses;
    std::vector<Output> outputs;
    juce::AudioBuffer<float> mix;
};

} // namespace ZentraphineTool
