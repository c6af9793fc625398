#include "tools/zentraphine/WavRenderSink.h"

#include "tools/zentraphine/ToolError.h"

#include <cmath>

namespace ZentraphineTool
{

namespace
{
    std::string pathOf (const juce::File& file) { return file.getFullPathName().toStdString(); }

    std::int64_t countBeyondFullScale (const float* samples, int numSamples) noexcept
    {
        std::int64_t count = 0;
        for (int i = 0; i < numSamples; ++i)
            count += std::abs (samples[i]) > 1.0f ? 1 : 0;
        return count;
    }
}

WavRenderSink::WavRenderSink (const juce::File& output, Layout layoutToUse, Format formatToUse, int buses)
    : layout (layoutToUse), format (formatToUse), numBuses (buses)
{
    switch (layout)
    {
        case Layout::StereoMix:
            open (output, 2);
            mix.setSize (2, 0);
            break;
        case Layout::FilePerBus:
            for (int bus = 0; bus < numBuses; ++bus)
                open (busFile (output, bus), 2);
            break;
        case Layout::AllChannels:
            open (output, 2 * numBuses);
            break;
    }
}

WavRenderSink::~WavRenderSink() = default;

juce::File WavRenderSink::busFile (const juce::File& output, int bus)
{
    const auto name = output.getFileNameWithoutExtension() + "-out" + juce::String (bus + 1)
                      + (output.getFileExtension().isEmpty() ? juce::String (".wav") : output.getFileExtension());
    return output.getSiblingFile (name);
}

void WavRenderSink::open (const juce::File& target, int numChannels)
{
    Output output;
    output.file = std::make_unique<AtomicFileWriter> (target);
    auto stream = output.file->openStream();

    juce::WavAudioFormat wav;
    output.writer.reset (wav.createWriterFor (stream.get(), format.sampleRate, static_cast<unsigned int> (numChannels),
                                              format.bitsPerSample, {}, 0));
    if (output.writer == nullptr)
        throw ToolError::aboutFile (pathOf (target), "cannot be written (the WAV writer refused "
                                    + std::to_string (numChannels) + " channels at " + std::to_string (format.bitsPerSample) + " bits)");
    stream.release();   // the writer owns it now
    outputs.push_back (std::move (output));
}

void WavRenderSink::writeTo (Output& output, const float* const* channels, int numChannels, int numSamples)
{
    // The integer writer clips to full scale without a word; the samples it clips are counted.
    if (format.bitsPerSample != floatBits)
        for (int channel = 0; channel < numChannels; ++channel)
            output.clippedSamples += countBeyondFullScale (channels[channel], numSamples);

    if (! output.writer->writeFromFloatArrays (channels, numChannels, numSamples))
    {
        output.file->throwIfFailed();
        throw ToolError::aboutFile (pathOf (output.file->getTarget()), "cannot be written (the WAV writer refused the samples)");
    }
}

void WavRenderSink::write (const juce::AudioBuffer<float>& busChannels, int numSamples)
{
    if (numSamples <= 0)
        return;

    switch (layout)
    {
        case Layout::StereoMix:
        {
            mix.setSize (2, numSamples, false, false, true);
            mix.clear();
            for (int bus = 0; bus < numBuses; ++bus)
                for (int side = 0; side < 2; ++side)
                    mix.addFrom (side, 0, busChannels, 2 * bus + side, 0, numSamples);
            writeTo (outputs.front(), mix.getArrayOfReadPointers(), 2, numSamples);
            break;
        }
        case Layout::FilePerBus:
            for (int bus = 0; bus < numBuses; ++bus)
            {
                const float* pair[] = { busChannels.getReadPointer (2 * bus), busChannels.getReadPointer (2 * bus + 1) };
                writeTo (outputs[static_cast<std::size_t> (bus)], pair, 2, numSamples);
            }
            break;
        case Layout::AllChannels:
            writeTo (outputs.front(), busChannels.getArrayOfReadPointers(), 2 * numBuses, numSamples);
            break;
    }
}

void WavRenderSink::commit()
{
    for (auto& output : outputs)
    {
        output.file->throwIfFailed();
        output.writer.reset();   // writes the final header; the stream goes with the writer
    }
    for (auto& output : outputs)
        output.file->commit();
}

std::vector<std::int64_t> WavRenderSink::getClippedSamples() const
{
    std::vector<std::int64_t> counts;
    for (const auto& output : outputs)
        counts.push_back (output.clippedSamples);
    return counts;
}

std::vector<juce::File> WavRenderSink::getFiles() const
{
    std::vector<juce::File> files;
    for (const auto& output : outputs)
        files.push_back (output.file->getTarget());
    return files;
}

} // namespace ZentraphineTool
