#include "app/editor/EditorViewModel.h"

#include "app/editor/ClipTimelineLayout.h"
#include "app/editor/EditorPreviewCoordinator.h"
#include "app/editor/EditorTaskStore.h"
#include "platform/playback/PreviewPlayer.h"
#include "app/editor/playback/PlaybackDisplayClock.h"
#include "app/model/timeline/TimeMapping.h"
#include "platform/exec/Clock.h"
#include "app/editor/core/EditorLogs.h"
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

bool EditorViewModel::split(double timelineTime)
{
    finishVideoAnnotationTextInput();
    const double length = displayLength(project->clips);
    const double limited = std::isnan(timelineTime) ? 0 : std::clamp(timelineTime, 0.0, std::max(length, 0.0));
    return splitAtCompositionTime(TimeMapping::displayToComposition(limited, project->clips));
}

bool EditorViewModel::splitAtCompositionTime(double compositionTime)
{
    currentTime.set(compositionTime);
    const auto index = ClipTimelineLayout::clipIndexAtTimelineTime(project->clips, *currentTime, false);
    if (!index) {
        EditorLogs::editor().error("Cannot split: position not within a valid clip");
        return false;
    }
    const Clip clip = project->clips[*index];
    const double sourceLength = clip.sourceEnd - clip.sourceStart;
    if (!(sourceLength >= minimumSplitLength)) {
        EditorLogs::editor().error("Cannot split: clip too short");
        return false;
    }
    flushPendingAnnotationEdit();
    const ClipsSnapshot before = captureClipsSnapshot();
    const double splitPoint = *currentTime - clip.startTime + clip.sourceStart;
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
    updateProject([&](Project& changed) { changed.clips.erase(changed.clips.begin() + at); });
    updateProject([&](Project& changed) { changed.clips.insert(changed.clips.begin() + at, second); });
    updateProject([&](Project& changed) { changed.clips.insert(changed.clips.begin() + at, first); });
    updateProject([](Project& changed) {
        changed.annotations = VideoAnnotationTiming::reanchored(std::move(changed.annotations), changed.clips);
    });
    syncEditSnapshotToSelection();
    selectAnnotation(std::nullopt, std::nullopt);
    recalculateTimelinePositions();
    stampUpdatedAt();
    selectedClipId.set(*isSplitModeEnabled ? std::nullopt : std::optional(second.id));
    syncSelectedSpeedWithSelection();
    previewCoordinator().rebuildPreviewItem(*this, true, std::nullopt);
    if (*isSplitModeEnabled)
        isSplitModeEnabled.set(false);
    registerClipsUndoRedo(Localizer::shared().localizedString("Split"), before, captureClipsSnapshot());
    EditorLogs::editor().info("Split clip at sourceTime=%f, timelineTime=%f",
        { publicField("sourceTime", splitPoint), publicField("timelineTime", *currentTime) });
    return true;
}

void EditorViewModel::deleteSelectedClip()
{
    commitLivePlaybackPositionIfNeeded(m_services.mainExecutor->clock().continuousNow());
    const auto selected = selectedClipId.get();
    if (!selected || project->clips.size() < 2)
        return;
    const Clip* found = findClip(*project, *selected);
    if (!found)
        return;
    const auto index = static_cast<std::size_t>(found - project->clips.data());
    const Clip removed = *found;

    flushPendingAnnotationEdit();
    const ClipsSnapshot before = captureClipsSnapshot();
    updateProject([&](Project& changed) { changed.clips.erase(changed.clips.begin() + static_cast<std::ptrdiff_t>(index)); });
    updateProject([&](Project& changed) {
        changed.annotations = VideoAnnotationTiming::annotationsAfterDeleting(std::move(changed.annotations), removed, changed.clips);
    });
    if (selectedAnnotationId.get() && !selectedAnnotation())
        selectAnnotation(std::nullopt, std::nullopt);
    syncEditSnapshotToSelection();
    const auto& remaining = project->clips;
    const Uuid neighbour = remaining[index < remaining.size() ? index : index - 1].id;
    selectClip(neighbour);

    const double playhead = *currentTime;
    if (playhead > removed.endTime)
        currentTime.set(std::max(0.0, playhead - (removed.sourceEnd - removed.sourceStart)));
    else if (playhead >= removed.startTime)
        currentTime.set(removed.startTime);
    recalculateTimelinePositions();
    pruneZoomSpansToClips();
    stampUpdatedAt();
    previewCoordinator().rebuildPreviewItem(*this, true, std::nullopt);
    registerClipsUndoRedo(Localizer::shared().localizedString("Delete"), before, captureClipsSnapshot());
    EditorLogs::editor().info("Deleted clip");
}

void EditorViewModel::setClipSpeed(Uuid clipID, double speed)
{
    const double newSpeed = clampedClipSpeed(speed);
    const Clip* clip = findClip(*project, clipID);
    if (!clip || clip->speedMultiplier == newSpeed)
        return;
    finishVideoAnnotationTextInput();
    flushPendingAnnotationEdit();
    const ClipsSnapshot before = captureClipsSnapshot();
    const double hostTime = m_services.mainExecutor->clock().continuousNow();
    const double position = currentPlaybackCompositionTime(hostTime);

    writeClip(clipID, [&](Clip& changed) { changed.speedMultiplier = newSpeed; });
    selectClip(clipID);
    const double total = project->effectiveDuration();
    currentTime.set(std::clamp(position, 0.0, std::max(total, 0.0)));
    reanchorPlaybackDisplayClock(hostTime);
    if (*isPlaying && m_player)
        m_player->setRate(static_cast<float>(playbackRate(*currentTime)));
    stampUpdatedAt();
    previewCoordinator().rebuildPreviewItem(*this, true, std::nullopt);
    registerClipsUndoRedo(Localizer::shared().localizedString("Change Speed"), before, captureClipsSnapshot());
    EditorLogs::editor().info("Clip speed set to %fx", { publicField("speed", newSpeed) });
}

// The clock keeps extrapolating through a speed change during playback, from the new playhead at the
// new rate; otherwise it rests there.
void EditorViewModel::reanchorPlaybackDisplayClock(double hostTime)
{
    const bool running = *isPlaying && playbackIntent == PlaybackIntent::playing && !*isPreviewScrubbing;
    const double total = project->effectiveDuration();
    const double playhead = *currentTime;
    const double anchor = running ? PlaybackDisplayClock::wrapped(playhead, total) : PlaybackDisplayClock::clamped(playhead, total);
    anchorPlaybackDisplayClock(anchor, hostTime, running, playbackRate(playhead));
}

void EditorViewModel::selectClip(Uuid clipID)
{
    selectedClipId.set(clipID);
    selectedZoomSpanId.set(std::nullopt);
    selectAnnotation(std::nullopt, std::nullopt);
    syncSelectedSpeedWithSelection();
}

}
