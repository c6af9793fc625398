#pragma once

#include <cstdint>
#include <ostream>

namespace ZentraphineTool
{

/** A one-line progress bar redrawn in place ("\r"), shown only when the
    stream is a terminal and the job is long enough to be worth watching. */
class ProgressBar
{
public:
    ProgressBar (std::ostream& stream, bool enabled);
    ~ProgressBar();

    /** done / total of the known part, plus a note (shown after the bar). */
    void update (std::int64_t done, std::int64_t total, const char* phase, double seconds);
    void finish();

    static bool isTerminal (int fileDescriptor) noexcept;

private:
    static constexpr int barWidth = 40;

    std::ostream& stream;
    bool enabled;
    bool visible = false;
    int lastPercent = -1;
    const char* lastPhase = nullptr;
};

} // namespace ZentraphineTool
