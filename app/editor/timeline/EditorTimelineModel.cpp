#include "app/editor/timeline/EditorTimelineModel.h"

#include "app/editor/core/EditorCore.h"
#include "app/editor/timeline/ClipTimelineLayout.h"
#include "app/model/project/Project.h"

#include <algorithm>

namespace kestrovane {

EditorTimelineModel::EditorTimelineModel(EditorCore& core, Host& host)
    : m_core(core)
    , m_host(host)
    , m_selectedClipId(core.objectWillChange())
    , m_selectedSpeed(core.objectWillChange(), 1)
    , m_isSplitModeEnabled(core.objectWillChange(), false)
{
    const Project& current = *core.project;
    m_selectedSpeed.set(current.clips.empty() ? current.speedMultiplier : current.clips.front().speedMultiplier);
}

void EditorTimelineModel::registerPendingEdits()
{
    m_core.registerPendingEdit<EditorTimelineModel>(EditorPendingEditRegistry::Kind::trim, *this,
        [](EditorTimelineModel& timeline) { return timeline.m_trimSnapshot.has_value(); }, {},
        [](EditorTimelineModel& timeline) {
            timeline.finishPendingTrimChangeIfNeeded();
            return true;
        });
}

void EditorTimelineModel::installChangeObservers()
{
    m_selectedClipId.observe([this](const auto&) { m_host.clipSelectionDidChange(*m_selectedClipId); });
}

ClipsSnapshot EditorTimelineModel::captureClipsSnapshot()
{
    m_host.commitLivePlaybackPosition();
    const Project& current = *m_core.project;
    return {
        .clips = current.clips,
        .annotations = current.annotations,
        .zoomSpans = current.zoomSpans,
        .autoZoom = current.autoZoomEnabled,
        .currentTime = m_host.currentTime(),
        .selectedClipId = *m_selectedClipId,
        .selectedZoomSpanId = m_host.selectedZoomSpanId(),
        .selectedAnnotationId = m_host.selectedAnnotationId(),
    };
}

void EditorTimelineModel::registerClipsUndoRedo(const std::string& actionName, ClipsSnapshot old, ClipsSnapshot now)
{
    m_core.registerUndoRedo(
        actionName, [this, old = std::move(old)] { applyClipsSnapshot(old); }, [this, now = std::move(now)] { applyClipsSnapshot(now); });
}

// Each part is its own project write, in this order, so the observers of the project and of the
// selections see the same sequence as during the edit itself.
void EditorTimelineModel::applyClipsSnapshot(const ClipsSnapshot& snapshot)
{
    m_core.updateProject([&](Project& changed) { changed.clips = snapshot.clips; });
    m_core.updateProject([&](Project& changed) { changed.annotations = snapshot.annotations; });
    m_host.restoreSelectedAnnotationId(snapshot.selectedAnnotationId);
    m_host.syncEditSnapshotToSelection();
    // Restored clips are fitted to the media's real duration again.
    if (m_reconciledSourceDuration)
        applyActualDuration(m_reconciledSourceDuration);
    m_core.updateProject([&](Project& changed) { changed.zoomSpans = snapshot.zoomSpans; });
    m_core.updateProject([&](Project& changed) { changed.autoZoomEnabled = snapshot.autoZoom; });
    m_host.pruneZoomSpansToClips();
    recalculateTimelinePositions();
    // Only an upper bound: a playhead past the restored clips goes to their end.
    m_host.setCurrentTime(std::min(snapshot.currentTime, m_core.project->effectiveDuration()));
    // An annotation selection excludes a clip selection.
    m_selectedClipId.set(snapshot.selectedAnnotationId ? std::nullopt : snapshot.selectedClipId);
    m_host.setSelectedZoomSpanId(snapshot.selectedZoomSpanId);
    syncSelectedSpeedWithSelection();
    m_core.stampUpdatedAt();
    m_host.rebuildPreviewItem(false);
}

void EditorTimelineModel::syncSelectedSpeedWithSelection()
{
    const Project& current = *m_core.project;
    const Clip* selected = m_selectedClipId.get() ? findClip(current, **m_selectedClipId) : nullptr;
    if (selected)
        m_selectedSpeed.set(selected->speedMultiplier);
    else if (!current.clips.empty())
        m_selectedSpeed.set(current.clips.front().speedMultiplier);
    else
        m_selectedSpeed.set(current.speedMultiplier);
}

void EditorTimelineModel::recalculateTimelinePositions()
{
    m_core.updateProject([](Project& laidOut) { ClipTimelineLayout::normalizeTimelinePositions(laidOut); });
}

void EditorTimelineModel::writeClip(Uuid clipID, const std::function<void(Clip&)>& change)
{
    if (!findClip(*m_core.project, clipID))
        return;
    m_core.updateProject([&](Project& changed) {
        auto found = std::find_if(changed.clips.begin(), changed.clips.end(), [&](const Clip& clip) { return clip.id == clipID; });
        change(*found);
    });
}

const Clip* EditorTimelineModel::findClip(const Project& in, Uuid clipID)
{
    const auto found = std::find_if(in.clips.begin(), in.clips.end(), [&](const Clip& clip) { return clip.id == clipID; });
    return found == in.clips.end() ? nullptr : &*found;
}

}
