#include "app/editor/timeline/EditorTimelineModel.h"

#include "app/editor/core/EditorCore.h"
#include "app/editor/core/EditorLogs.h"
#include "app/editor/timeline/ClipTimelineLayout.h"
#include "app/model/project/Project.h"
#include "platform/log/Log.h"

#include <cmath>
#include <utility>

namespace kestrovane {

// A trim drag changes the project's clips as it goes; the timeline keeps its length until the drag
// ends, so the track does not rescale under the pointer.
double EditorTimelineModel::timelineDuration() const
{
    return ClipTimelineLayout::timelineDuration(m_trimSnapshot ? m_trimSnapshot->clips : m_core.project->clips);
}

// Fitting the clips to the media is a correction, not an edit: it neither dirties the project nor
// files an undo step.
bool EditorTimelineModel::applyActualDuration(std::optional<double> actualDuration)
{
    bool changed = false;
    m_host.withoutDirtyTracking([&] { changed = fitClipsToActualDuration(actualDuration); });
    return changed;
}

bool EditorTimelineModel::fitClipsToActualDuration(std::optional<double> actualDuration)
{
    const bool isMeasured = actualDuration && std::isfinite(*actualDuration) && *actualDuration > 0;
    if (isMeasured)
        m_reconciledSourceDuration = actualDuration;

    auto [clips, changed] = ClipTimelineLayout::reconciledClips(m_core.project->clips, actualDuration);
    if (!changed)
        return false;

    setTrimSnapshot(std::nullopt);
    const std::vector<Clip> before = m_core.project->clips;
    m_core.updateProject([&](Project& reconciled) { reconciled.clips = std::move(clips); });
    m_host.extendVideoMosaicsToGrownClips(before);
    recalculateTimelinePositions();
    m_host.pruneZoomSpansToClips();
    EditorLogs::editor().info("Reconciled project clips to actual asset duration: %fs", { publicField("duration", *actualDuration) });
    m_host.clipsDidFitMedia();
    return true;
}

}
