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
    if (frameTime > m_time + m_after)
        return hasPrevious ? Verdict::takePrevious : Verdict::takeThis;
    if (frameTime >= m_time - m_before && !isExact())
        return Verdict::takeThis;
    return frameTime == m_time ? Verdict::takeThis : Verdict::keepDecoding;
}

}
