#include "app/model/timeline/SourceDisplayMap.h"

#include "app/model/timeline/TimeMapping.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

// A NaN edge compares false both ways, so no order of the ends can be searched around it.
bool searchable(const std::vector<Clip>& clips)
{
    for (std::size_t index = 0; index < clips.size(); ++index) {
        const Clip& clip = clips[index];
        if (std::isnan(clip.sourceStart) || std::isnan(clip.sourceEnd))
            return false;
        if (index > 0 && (clips[index - 1].sourceStart > clip.sourceStart || clips[index - 1].sourceEnd > clip.sourceEnd))
            return false;
    }
    return true;
}

}

SourceDisplayMap::SourceDisplayMap(const std::vector<Clip>& clips)
    : m_clips(clips)
    , m_searchable(searchable(clips))
{
    if (!m_searchable)
        return;
    m_sourceEnds.reserve(clips.size());
    m_displayBefore.reserve(clips.size() + 1);
    double accumulated = 0;
    m_displayBefore.push_back(accumulated);
    for (const Clip& clip : clips) {
        m_sourceEnds.push_back(clip.sourceEnd);
        accumulated += clip.displayLength();
        m_displayBefore.push_back(accumulated);
    }
}

double SourceDisplayMap::displayTime(double sourceTime) const
{
    if (!m_searchable)
        return TimeMapping::sourceToDisplay(sourceTime, m_clips);
    // Every clip before the first one not ending before the time ends before it, and every clip from
    // there on starts no earlier than that one: so only that clip can hold the time, and the walk
    // would have summed exactly the clips before it.
    const auto found = std::ranges::lower_bound(m_sourceEnds, sourceTime);
    const auto index = static_cast<std::size_t>(found - m_sourceEnds.begin());
    if (index < m_clips.size() && m_clips[index].sourceStart <= sourceTime)
        return m_displayBefore[index] + (sourceTime - m_clips[index].sourceStart) / m_clips[index].effectiveSpeed();
    return m_displayBefore[index];
}

}
