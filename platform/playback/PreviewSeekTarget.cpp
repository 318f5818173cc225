#include "platform/playback/PreviewSeekTarget.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

PreviewSeekTarget::PreviewSeekTarget(double time, double before, double after)
    : m_time(time)
    , m_before(before)
    , m_after(after)
{
}

std::optional<PreviewSeekTarget> PreviewSeekTarget::make(double time, double toleranceBefore, double toleranceAfter)
{
    if (!std::isfinite(time) || std::isnan(toleranceBefore) || std::isnan(toleranceAfter) || std::isinf(toleranceBefore)
        || std::isinf(toleranceAfter))
        return std::nullopt;
    return PreviewSeekTarget(time, std::max(toleranceBefore, 0.0), std::max(toleranceAfter, 0.0));
}

PreviewSeekTarget::Verdict PreviewSeekTarget::judge(double frameTime, bool hasPrevious) const
{
    // Frame times come from stream ticks; closer than this they are the same time.
    constexpr double sameTime = 1e-6;
    if (frameTime > m_time + m_after + sameTime)
        return hasPrevious ? Verdict::takePrevious : Verdict::takeThis;
    if (frameTime >= m_time - m_before - sameTime && (!isExact() || frameTime >= m_time - sameTime))
        return Verdict::takeThis;
    return Verdict::keepDecoding;
}

}
