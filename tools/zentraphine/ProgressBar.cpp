#include "tools/zentraphine/ProgressBar.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace ZentraphineTool
{

ProgressBar::ProgressBar (std::ostream& s, bool shouldShow) : stream (s), enabled (shouldShow)
{
}

ProgressBar::~ProgressBar()
{
    finish();
}

bool ProgressBar::isTerminal (int fileDescriptor) noexcept
{
    return ::isatty (fileDescriptor) != 0;
}

void ProgressBar::update (std::int64_t done, std::int64_t total, const char* phase, double seconds)
{
    if (! enabled)
        return;

    const double fraction = total > 0 ? std::clamp (static_cast<double> (done) / static_cast<double> (total), 0.0, 1.0) : 1.0;
    // Redrawn once per percent (and when the phase changes): a hundred writes, not one per block.
    const int percent = static_cast<int> (fraction * 100.0);
    if (percent == lastPercent && phase == lastPhase && visible)
        return;
    lastPercent = percent;
    lastPhase = phase;

    const int filled = static_cast<int> (fraction * barWidth);
    char text[160];
    std::snprintf (text, sizeof (text), "\r[%s%s] %5.1f%%  %8.2f s  %s",
                   std::string (static_cast<std::size_t> (filled), '#').c_str(),
                   std::string (static_cast<std::size_t> (barWidth - filled), '.').c_str(),
                   fraction * 100.0, seconds, phase);
    stream << text << std::flush;
    visible = true;
}

void ProgressBar::finish()
{
    if (! visible)
        return;
    stream << "\r" << std::string (barWidth + 40, ' ') << "\r" << std::flush;
    visible = false;
}

} // namespace ZentraphineTool
