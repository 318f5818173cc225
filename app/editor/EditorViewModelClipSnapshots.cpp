#include "app/editor/EditorViewModel.h"

#include "app/editor/EditorPreviewCoordinator.h"
#include "platform/exec/Clock.h"

#include <algorithm>

namespace kestrovane {

ClipsSnapshot EditorViewModel::captureClipsSnapshot()
{
    commitLivePlaybackPositionIfNeeded(m_services.mainExecutor->clock().continuousNow());
    const Project& current = *project;
    return {
        .clips = current.clips,
        .annotations = current.annotations,
        .zoomSpans = current.zoomSpans,
        .autoZoom = current.autoZoomEnabled,
        .currentTime = *currentTime,
        .selectedClipId = *selectedClipId,
        .selectedZoomSpanId = *selectedZoomSpanId,
        .selectedAnnotationId = *selectedAnnotationId,
    };
}

void EditorViewModel::registerClipsUndoRedo(const std::string& actionName, ClipsSnapshot old, ClipsSnapshot now)
{
    registerUndoRedo(
        actionName, [old = std::move(old)](EditorViewModel& editor) { editor.applyClipsSnapshot(old); },
        [now = std::move(now)](EditorViewModel& editor) { editor.applyClipsSnapshot(now); });
}

// Each part is its own project write, in this order, so the observers of the project and of the
// selections see the same sequence as during the edit itself.
void EditorViewModel::applyClipsSnapshot(const ClipsSnapshot& snapshot)
{
    updateProject([&](Project& changed) { changed.clips = snapshot.clips; });
    updateProject([&](Project& changed) { changed.annotations = snapshot.annotations; });
    selectedAnnotationId.set(snapshot.selectedAnnotationId);
    syncEditSnapshotToSelection();
    // Restored clips are fitted to the media's real duration again.
    if (reconciledSourceDuration)
        applyActualDuration(reconciledSourceDuration);
    updateProject([&](Project& changed) { changed.zoomSpans = snapshot.zoomSpans; });
    updateProject([&](Project& changed) { changed.autoZoomEnabled = snapshot.autoZoom; });
    pruneZoomSpansToClips();
    recalculateTimelinePositions();
    // Only an upper bound: a playhead past the restored clips goes to their end.
    currentTime.set(std::min(snapshot.currentTime, project->effectiveDuration()));
    // An annotation selection excludes a clip selection.
    selectedClipId.set(snapshot.selectedAnnotationId ? std::nullopt : snapshot.selectedClipId);
    selectedZoomSpanId.set(snapshot.selectedZoomSpanId);
    syncSelectedSpeedWithSelection();
    stampUpdatedAt();
    previewCoordinator().rebuildPreviewItem(*this, false, std::nullopt);
}

void EditorViewModel::syncSelectedSpeedWithSelection()
{
    const Project& current = *project;
    const Clip* selected = selectedClipId.get() ? findClip(current, **selectedClipId) : nullptr;
    if (selected)
        selectedSpeed.set(selected->speedMultiplier);
    else if (!current.clips.empty())
        selectedSpeed.set(current.clips.front().speedMultiplier);
    else
        selectedSpeed.set(current.speedMultiplier);
}

}
