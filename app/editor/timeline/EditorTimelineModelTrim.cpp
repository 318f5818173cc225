#include "app/editor/timeline/EditorTimelineModel.h"

#include "app/editor/core/EditorCore.h"
#include "app/model/project/Project.h"
#include "platform/text/Localizer.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

// Less than this is kept of a clip only where its available media leaves no more.
constexpr double minimumTrimmedLength = 1.0;

}

// A proposal that is not a number would pass both clamps and poison every length computed from the
// clip, so it changes nothing.
void EditorTimelineModel::trimClipStart(Uuid clipID, double newSourceStart)
{
    if (!std::isfinite(newSourceStart))
        return;
    writeClip(clipID, [&](Clip& clip) {
        const double upperBound = std::max(clip.availableStart, clip.sourceEnd - minimumTrimmedLength);
        clip.sourceStart = std::min(std::max(newSourceStart, clip.availableStart), upperBound);
    });
}

void EditorTimelineModel::trimClipEnd(Uuid clipID, double newSourceEnd)
{
    if (!std::isfinite(newSourceEnd))
        return;
    writeClip(clipID, [&](Clip& clip) {
        const double lowerBound = std::min(clip.sourceStart + minimumTrimmedLength, clip.availableEnd);
        clip.sourceEnd = std::max(std::min(newSourceEnd, clip.availableEnd), lowerBound);
    });
}

void EditorTimelineModel::endTrim()
{
    finishPendingTrimChangeIfNeeded();
}

void EditorTimelineModel::finishPendingTrimChangeIfNeeded()
{
    if (!m_trimSnapshot)
        return;
    ClipsSnapshot before = std::move(*m_trimSnapshot);
    setTrimSnapshot(std::nullopt);
    commitTrimChange(before, Localizer::shared().localizedString("Trim"));
}

// The drag changed only source ranges; the layout, the zoom spans and the preview follow once, here.
void EditorTimelineModel::commitTrimChange(const ClipsSnapshot& before, const std::string& actionName)
{
    recalculateTimelinePositions();
    m_host.pruneZoomSpansToClips();
    m_core.stampUpdatedAt();
    m_host.schedulePreviewRebuild();
    ClipsSnapshot after = captureClipsSnapshot();
    if (after.clips != before.clips)
        registerClipsUndoRedo(actionName, before, std::move(after));
}

void EditorTimelineModel::resetClipTrim(Uuid clipID)
{
    const Clip* clip = findClip(*m_core.project, clipID);
    if (!clip)
        return;
    const double availableStart = clip->availableStart;
    const double availableEnd = clip->availableEnd;
    m_host.finishVideoAnnotationTextInput();
    selectClip(clipID);
    const ClipsSnapshot before = captureClipsSnapshot();
    writeClip(clipID, [&](Clip& reset) { reset.sourceStart = availableStart; });
    writeClip(clipID, [&](Clip& reset) { reset.sourceEnd = availableEnd; });
    commitTrimChange(before, Localizer::shared().localizedString("Reset Trim"));
}

// Only the start and the end of a drag change what Undo, Redo and the timeline offer; the drag's
// own moves announce nothing.
void EditorTimelineModel::setTrimSnapshot(std::optional<ClipsSnapshot> snapshot)
{
    if (m_trimSnapshot.has_value() != snapshot.has_value())
        m_core.objectWillChange().emit();
    m_trimSnapshot = std::move(snapshot);
}

}
