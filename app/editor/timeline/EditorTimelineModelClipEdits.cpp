#include "app/editor/timeline/EditorTimelineModel.h"

#include "app/editor/core/EditorCore.h"
#include "app/editor/core/EditorLogs.h"
#include "app/editor/timeline/ClipTimelineLayout.h"
#include "app/model/annotations/VideoAnnotationTiming.h"
#include "app/model/project/Project.h"
#include "app/model/timeline/TimeMapping.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Log.h"
#include "platform/text/Localizer.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

// A clip shorter than this is not split, nor closer than half of it to either end of its source.
constexpr double minimumSplitLength = 0.6;
constexpr double minimumSplitDistance = 0.3;

// Speeds set here stay within 1 to 8; a value that is not a number counts as normal speed.
double clampedClipSpeed(double speed)
{
    if (!std::isfinite(speed))
        return 1;
    return std::clamp(speed, Clip::minimumStoredSpeed, Clip::maximumStoredSpeed);
}

double displayLength(const std::vector<Clip>& clips)
{
    double total = 0;
    for (const auto& clip : clips)
        total += clip.displayLength();
    return total;
}

}

bool EditorTimelineModel::split(double timelineTime)
{
    m_host.finishVideoAnnotationTextInput();
    const auto& clips = m_core.project->clips;
    const double length = displayLength(clips);
    const double limited = std::isnan(timelineTime) ? 0 : std::clamp(timelineTime, 0.0, std::max(length, 0.0));
    return splitAtCompositionTime(TimeMapping::displayToComposition(limited, clips));
}

bool EditorTimelineModel::splitAtCompositionTime(double compositionTime)
{
    m_host.setCurrentTime(compositionTime);
    const double playhead = m_host.currentTime();
    const auto index = ClipTimelineLayout::clipIndexAtTimelineTime(m_core.project->clips, playhead, false);
    if (!index) {
        EditorLogs::editor().error("Cannot split: position not within a valid clip");
        return false;
    }
    const Clip clip = m_core.project->clips[*index];
    const double sourceLength = clip.sourceEnd - clip.sourceStart;
    if (!(sourceLength >= minimumSplitLength)) {
        EditorLogs::editor().error("Cannot split: clip too short");
        return false;
    }
    m_host.flushPendingAnnotationEdit();
    const ClipsSnapshot before = captureClipsSnapshot();
    const double splitPoint = m_host.currentTime() - clip.startTime + clip.sourceStart;
    if (splitPoint < clip.sourceStart + minimumSplitDistance || splitPoint > clip.sourceEnd - minimumSplitDistance) {
        EditorLogs::editor().error("Cannot split: position is too close to a clip boundary");
        return false;
    }

    // Each piece's available range ends at the cut, so trimming one never reaches into the other.
    const double speed = clampedClipSpeed(clip.speedMultiplier);
    const Clip first { .id = Uuid::random(), .sourceStart = clip.sourceStart, .sourceEnd = splitPoint,
        .availableStart = clip.availableStart, .availableEnd = splitPoint, .speedMultiplier = speed };
    const Clip second { .id = Uuid::random(), .sourceStart = splitPoint, .sourceEnd = clip.sourceEnd,
        .availableStart = splitPoint, .availableEnd = clip.availableEnd, .speedMultiplier = speed };
    const auto at = static_cast<std::ptrdiff_t>(*index);
    m_core.updateProject([&](Project& changed) { changed.clips.erase(changed.clips.begin() + at); });
    m_core.updateProject([&](Project& changed) { changed.clips.insert(changed.clips.begin() + at, second); });
    m_core.updateProject([&](Project& changed) { changed.clips.insert(changed.clips.begin() + at, first); });
    m_core.updateProject([](Project& changed) {
        changed.annotations = VideoAnnotationTiming::reanchored(std::move(changed.annotations), changed.clips);
    });
    m_host.syncEditSnapshotToSelection();
    m_host.clearAnnotationSelection();
    recalculateTimelinePositions();
    m_core.stampUpdatedAt();
    m_selectedClipId.set(*m_isSplitModeEnabled ? std::nullopt : std::optional(second.id));
    syncSelectedSpeedWithSelection();
    m_host.rebuildPreviewItem(true);
    if (*m_isSplitModeEnabled)
        m_isSplitModeEnabled.set(false);
    registerClipsUndoRedo(Localizer::shared().localizedString("Split"), before, captureClipsSnapshot());
    EditorLogs::editor().info("Split clip at sourceTime=%f, timelineTime=%f",
        { publicField("sourceTime", splitPoint), publicField("timelineTime", m_host.currentTime()) });
    return true;
}

void EditorTimelineModel::deleteSelectedClip()
{
    m_host.commitLivePlaybackPosition();
    const auto selected = m_selectedClipId.get();
    const Project& current = *m_core.project;
    if (!selected || current.clips.size() < 2)
        return;
    const Clip* found = findClip(current, *selected);
    if (!found)
        return;
    const auto index = static_cast<std::size_t>(found - current.clips.data());
    const Clip removed = *found;

    m_host.flushPendingAnnotationEdit();
    const ClipsSnapshot before = captureClipsSnapshot();
    m_core.updateProject([&](Project& changed) { changed.clips.erase(changed.clips.begin() + static_cast<std::ptrdiff_t>(index)); });
    m_core.updateProject([&](Project& changed) {
        changed.annotations = VideoAnnotationTiming::annotationsAfterDeleting(std::move(changed.annotations), removed, changed.clips);
    });
    m_host.dropSelectionOfRemovedAnnotation();
    m_host.syncEditSnapshotToSelection();
    const auto& remaining = m_core.project->clips;
    const Uuid neighbour = remaining[index < remaining.size() ? index : index - 1].id;
    selectClip(neighbour);

    const double playhead = m_host.currentTime();
    if (playhead > removed.endTime)
        m_host.setCurrentTime(std::max(0.0, playhead - (removed.sourceEnd - removed.sourceStart)));
    else if (playhead >= removed.startTime)
        m_host.setCurrentTime(removed.startTime);
    recalculateTimelinePositions();
    m_host.pruneZoomSpansToClips();
    m_core.stampUpdatedAt();
    m_host.rebuildPreviewItem(true);
    registerClipsUndoRedo(Localizer::shared().localizedString("Delete"), before, captureClipsSnapshot());
    EditorLogs::editor().info("Deleted clip");
}

void EditorTimelineModel::setClipSpeed(Uuid clipID, double speed)
{
    const double newSpeed = clampedClipSpeed(speed);
    const Clip* clip = findClip(*m_core.project, clipID);
    if (!clip || clip->speedMultiplier == newSpeed)
        return;
    m_host.finishVideoAnnotationTextInput();
    m_host.flushPendingAnnotationEdit();
    const ClipsSnapshot before = captureClipsSnapshot();
    const double hostTime = m_core.mainExecutor().clock().continuousNow();
    const double position = m_host.currentPlaybackCompositionTime(hostTime);

    writeClip(clipID, [&](Clip& changed) { changed.speedMultiplier = newSpeed; });
    selectClip(clipID);
    const double total = m_core.project->effectiveDuration();
    m_host.setCurrentTime(std::clamp(position, 0.0, std::max(total, 0.0)));
    m_host.clipSpeedDidChange(hostTime);
    m_core.stampUpdatedAt();
    m_host.rebuildPreviewItem(true);
    registerClipsUndoRedo(Localizer::shared().localizedString("Change Speed"), before, captureClipsSnapshot());
    EditorLogs::editor().info("Clip speed set to %fx", { publicField("speed", newSpeed) });
}

void EditorTimelineModel::selectClip(Uuid clipID)
{
    m_selectedClipId.set(clipID);
    m_host.setSelectedZoomSpanId(std::nullopt);
    m_host.clearAnnotationSelection();
    syncSelectedSpeedWithSelection();
}

}
