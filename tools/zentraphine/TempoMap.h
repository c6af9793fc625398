#pragma once

#include <vector>

namespace ZentraphineTool
{

/** Tempo and metre of a song over time, for the play head: the BPM in force
    at any moment and the position in quarter notes, integrated over every
    tempo change. Before the first tempo event a song runs at 120 BPM in 4/4,
    as a Standard MIDI File does. */
class TempoMap
{
public:
    static constexpr double defaultTempoBpm = 120.0;

    struct TimeSignature
    {
        int numerator = 4;
        int denominator = 4;
    };

    TempoMap();

    /** Tempo changes must be added in time order; a change at the time of the
        previous one replaces it. */
    void addTempoChange (double seconds, double bpm);
    void addTimeSignature (double seconds, int numerator, int denominator);

    double getBpmAt (double seconds) const noexcept;
    double getPpqAt (double seconds) const noexcept;
    TimeSignature getTimeSignatureAt (double seconds) const noexcept;
    std::size_t getNumTempoChanges() const noexcept { return segments.size(); }

private:
    struct Segment
    {
        double startSeconds;
        double startPpq;
        double bpm;
    };

    struct MetreChange
    {
        double startSeconds;
        TimeSignature signature;
    };

    const Segment& segmentAt (double seconds) const noexcept;

    std::vector<Segment> segments;
    std::vector<MetreChange> metre;
};

} // namespace ZentraphineTool
