#include "app/editor/EditorViewModel.h"

#include "app/editor/ClipTimelineLayout.h"
#include "app/editor/EditorTaskStore.h"
#include "app/editor/core/ScopedFlag.h"
#include "app/editor/core/EditorLogs.h"
#include "platform/log/Log.h"

#include <cmath>
#include <utility>

namespace kestrovane {

// A trim drag changes the project's clips as it goes; the timeline keeps its length until the drag
// ends, so the track does not rescale under the pointer.
double EditorViewModel::timelineDuration() const
{
    return ClipTimelineLayout::timelineDuration(trimSnapshot ? trimSnapshot->clips : project->clips);
}

// Fitting the clips to the media is a correction, not an edit: it neither dirties the project nor
// files an undo step.
bool EditorViewModel::applyActualDuration(std::optional<double> actualDuration)
{
    ScopedFlag suppression(suppressDirtyTracking);
    const bool isMeasured = actualDuration && std::isfinite(*actualDuration) && *actualDuration > 0;
    if (isMeasured)
        reconciledSourceDuration = actualDuration;

    auto [clips, changed] = ClipTimelineLayout::reconciledClips(project->clips, actualDuration);
    if (!changed)
        return false;

    setTrimSnapshot(std::nullopt);
    const std::vector<Clip> before = project->clips;
    updateProject([&](Project& reconciled) { reconciled.clips = std::move(clips); });
    extendVideoMosaicsToGrownClips(before);
    recalculateTimelinePositions();
    pruneZoomSpansToClips();
    EditorLogs::editor().info("Reconciled project clips to actual asset duration: %fs", { publicField("duration", *actualDuration) });
    if (m_backgroundTaskStore->holdsTask(EditorTaskStore::Slot::autoZoomAnalysis))
        scheduleInitialAutoZoomAnalysisIfNeeded();
    return true;
}

// Only the start and the end of a drag change what Undo, Redo and the timeline offer; the drag's
// own moves announce nothing.
void EditorViewModel::setTrimSnapshot(std::optional<ClipsSnapshot> snapshot)
{
    if (trimSnapshot.has_value() != snapshot.has_value())
        m_objectWillChange.emit();
    trimSnapshot = std::move(snapshot);
}

void EditorViewModel::setActiveVideoAnnotationTimingEditID(std::optional<Uuid> editID)
{
    if (activeVideoAnnotationTimingEditID.has_value() != editID.has_value())
        m_objectWillChange.emit();
    activeVideoAnnotationTimingEditID = std::move(editID);
}

}
