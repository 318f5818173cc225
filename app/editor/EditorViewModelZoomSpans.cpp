#include "app/editor/EditorViewModel.h"

#include "app/editor/captions/EditorCaptions.h"
#include "app/zoom/ZoomSpanEditing.h"
#include "platform/exec/Clock.h"
#include "platform/text/Localizer.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

constexpr double minimumAddedZoomSpanDuration = 0.2;
constexpr double minimumZoomLevel = 1;
constexpr double maximumZoomLevel = 4;
constexpr Point defaultManualCenter { 0.5, 0.5 };
// A pause longer than this between two level (or two position) changes starts a new step.
constexpr double zoomChangeCoalescingPause = 0.3;
constexpr double playheadZoomSpanDuration = 2.0;

std::string localized(std::string_view english)
{
    return Localizer::shared().localizedString(english);
}

double clampedUnit(double value)
{
    return std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0);
}

}

std::optional<std::size_t> EditorViewModel::zoomSpanIndex(const Uuid& id) const
{
    const auto& spans = project->zoomSpans;
    const auto found = std::find_if(spans.begin(), spans.end(), [&](const ZoomSpan& span) { return span.id == id; });
    if (found == spans.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - spans.begin());
}

void EditorViewModel::writeZoomSpanSelection(std::vector<ZoomSpan> spans, std::optional<bool> autoZoomEnabled, std::optional<Uuid> selection)
{
    if (autoZoomEnabled)
        writeAutoZoomSpans(std::move(spans), *autoZoomEnabled);
    else
        updateProject([&](Project& changed) { changed.zoomSpans = std::move(spans); });
    stampUpdatedAt();
    selectedZoomSpanId.set(selection);
}

// A non-finite time or duration is refused outright: a span with such a bound could not be saved.
void EditorViewModel::addZoomSpan(double at, double duration)
{
    if (!std::isfinite(at) || !std::isfinite(duration))
        return;
    const auto clip = clipContaining(at);
    if (!clip)
        return;
    const double start = std::max(at, clip->sourceStart);
    const double end = std::min(at + duration, clip->sourceEnd);
    if (!(end - start >= minimumAddedZoomSpanDuration))
        return;
    const auto& current = project->zoomSpans;
    if (std::any_of(current.begin(), current.end(), [&](const ZoomSpan& span) { return span.endTime > start && end > span.startTime; }))
        return;

    std::vector<ZoomSpan> previousSpans = current;
    const bool previousAutoZoomEnabled = project->autoZoomEnabled;
    ZoomSpan added;
    added.id = Uuid::random();
    added.startTime = start;
    added.endTime = end;
    added.zoomLevel = project->zoomDefaultLevel;
    added.mode = ZoomMode::automatic;
    std::vector<ZoomSpan> spans = current;
    spans.push_back(added);
    std::stable_sort(spans.begin(), spans.end(), [](const ZoomSpan& a, const ZoomSpan& b) { return a.startTime < b.startTime; });
    writeZoomSpanSelection(spans, true, added.id);
    registerUndoRedo(localized("Add Zoom Region"),
        [previousSpans = std::move(previousSpans), previousAutoZoomEnabled](EditorViewModel& editor) {
            editor.writeZoomSpanSelection(previousSpans, previousAutoZoomEnabled, std::nullopt);
        },
        [spans = std::move(spans), id = added.id](EditorViewModel& editor) { editor.writeZoomSpanSelection(spans, true, id); });
}

void EditorViewModel::addZoomSpanAtPlayhead()
{
    const double time = currentPlaybackCompositionTime(m_services.mainExecutor->clock().continuousNow());
    const auto& clips = project->clips;
    auto clip = std::find_if(clips.begin(), clips.end(), [&](const Clip& clip) { return clip.startTime <= time && time < clip.endTime; });
    if (clip == clips.end()) {
        const auto last = std::find_if(clips.rbegin(), clips.rend(), [&](const Clip& clip) { return clip.endTime == time; });
        if (last == clips.rend())
            return;
        clip = std::prev(last.base());
    }
    addZoomSpan(clip->sourceStart + (time - clip->startTime), playheadZoomSpanDuration);
}

void EditorViewModel::removeZoomSpan(const Uuid& id)
{
    const auto index = zoomSpanIndex(id);
    if (!index)
        return;
    std::vector<ZoomSpan> previousSpans = project->zoomSpans;
    const bool previousAutoZoomEnabled = project->autoZoomEnabled;
    const std::optional<Uuid> previousSelection = *selectedZoomSpanId;
    updateProject([&](Project& changed) { changed.zoomSpans.erase(changed.zoomSpans.begin() + static_cast<std::ptrdiff_t>(*index)); });
    // The index now names the span that followed the removed one.
    restitchZoomSpanSeamsAfterFollowPathRebake(static_cast<std::int64_t>(*index), false);
    if (previousSelection == id)
        selectedZoomSpanId.set(std::nullopt);
    if (project->zoomSpans.empty())
        updateProject([](Project& changed) { changed.autoZoomEnabled = false; });
    stampUpdatedAt();
    registerUndoRedo(localized("Remove Zoom Region"),
        [previousSpans = std::move(previousSpans), previousAutoZoomEnabled, previousSelection](EditorViewModel& editor) {
            editor.writeZoomSpanSelection(previousSpans, previousAutoZoomEnabled, previousSelection);
        },
        [spans = project->zoomSpans, autoZoomEnabled = project->autoZoomEnabled, selection = *selectedZoomSpanId](EditorViewModel& editor) {
            editor.writeZoomSpanSelection(spans, autoZoomEnabled, selection);
        });
}

void EditorViewModel::clearZoomSpans()
{
    std::vector<ZoomSpan> previousSpans = project->zoomSpans;
    const bool previousAutoZoomEnabled = project->autoZoomEnabled;
    const auto write = [](EditorViewModel& editor, std::vector<ZoomSpan> spans, bool autoZoomEnabled) {
        editor.writeAutoZoomSpans(std::move(spans), autoZoomEnabled);
        editor.stampUpdatedAt();
    };
    write(*this, {}, false);
    registerUndoRedo(localized("Clear Zoom"),
        [write, previousSpans = std::move(previousSpans), previousAutoZoomEnabled](EditorViewModel& editor) {
            write(editor, previousSpans, previousAutoZoomEnabled);
        },
        [write](EditorViewModel& editor) { write(editor, {}, false); });
}

std::optional<ZoomSpan> EditorViewModel::selectedZoomSpan() const
{
    if (!*selectedZoomSpanId)
        return std::nullopt;
    const auto index = zoomSpanIndex(**selectedZoomSpanId);
    if (!index)
        return std::nullopt;
    return project->zoomSpans[*index];
}

void EditorViewModel::setZoomLevel(const Uuid& spanId, double level)
{
    const auto index = zoomSpanIndex(spanId);
    if (!index)
        return;
    registerCoalescedZoomSpansChange(zoomLevelUndoTimestamp, "Zoom Level");
    ZoomSpan span = project->zoomSpans[*index];
    const double previousLevel = span.zoomLevel;
    span.zoomLevel = std::isnan(level) ? minimumZoomLevel : std::clamp(level, minimumZoomLevel, maximumZoomLevel);
    if (span.mode == ZoomMode::automatic)
        span = ZoomSpanEditing::normalizedAutoSpan(span, span, previousLevel, project->zoomAssistAmount, zoomPlanningCursorRecording());
    writeEditedZoomSpan(*index, std::move(span));
}

void EditorViewModel::setZoomMode(const Uuid& spanId, ZoomMode mode)
{
    const auto index = zoomSpanIndex(spanId);
    if (!index || project->zoomSpans[*index].mode == mode)
        return;
    registerUndoForZoomSpansChange(localized("Zoom Mode"));
    ZoomSpan span = project->zoomSpans[*index];
    span.mode = mode;
    if (mode == ZoomMode::manual) {
        // A manual camera holds still at its centre: the planned path no longer applies. Clearing the
        // source also forgets a source only a newer release knows.
        span.followPathSamples.reset();
        span.cameraPlanVersion.reset();
        span.setCameraPlanSource(std::nullopt);
        if (!span.manualCenter)
            span.manualCenter = defaultManualCenter;
    }
    writeEditedZoomSpan(*index, std::move(span));
}

void EditorViewModel::setZoomManualCenter(const Uuid& spanId, Point center)
{
    const auto index = zoomSpanIndex(spanId);
    if (!index)
        return;
    registerCoalescedZoomSpansChange(zoomManualCenterUndoTimestamp, "Zoom Position");
    updateProject([&](Project& changed) {
        changed.zoomSpans[*index].manualCenter = Point { clampedUnit(center.x), clampedUnit(center.y) };
    });
    stampUpdatedAt();
}

void EditorViewModel::writeEditedZoomSpan(std::size_t at, ZoomSpan span)
{
    updateProject([&](Project& changed) { changed.zoomSpans[at] = std::move(span); });
    restitchZoomSpanSeamsAfterFollowPathRebake(static_cast<std::int64_t>(at + 1), false);
    stampUpdatedAt();
}

// The pause counts from the last change of the kind on any span, so a slider sweeping over two spans
// is still one step.
void EditorViewModel::registerCoalescedZoomSpansChange(double& lastChangeUptime, const std::string& actionName)
{
    const double now = m_services.mainExecutor->clock().continuousNow();
    if (now - lastChangeUptime > zoomChangeCoalescingPause)
        registerUndoForZoomSpansChange(localized(actionName));
    lastChangeUptime = now;
}

void EditorViewModel::registerUndoForZoomSpansChange(const std::string& actionName)
{
    m_captions->finishCaptionTextEditing();
    // Pending setting groups become steps of their own below this one.
    if (hasPendingEditorSnapshotUndo() && !isFlushingEditorSnapshotUndo)
        flushPendingEditorSnapshotUndos();
    undoManager().registerInverse<EditorViewModel>(weak_from_this(), actionName,
        [actionName, before = project->zoomSpans](EditorViewModel& editor) {
            editor.applyZoomSpansUndoRedoTransition(actionName, before, editor.project->zoomSpans);
        });
    m_objectWillChange.emit();
}

// Undo and redo swap the same two arrays exactly: nothing is normalised or re-stitched on the way.
void EditorViewModel::applyZoomSpansUndoRedoTransition(const std::string& actionName, std::vector<ZoomSpan> restore,
    std::vector<ZoomSpan> inverse)
{
    updateProject([&](Project& changed) { changed.zoomSpans = restore; });
    stampUpdatedAt();
    undoManager().registerInverse<EditorViewModel>(weak_from_this(), actionName,
        [actionName, restore = std::move(restore), inverse = std::move(inverse)](EditorViewModel& editor) {
            editor.applyZoomSpansUndoRedoTransition(actionName, inverse, restore);
        });
    m_objectWillChange.emit();
}

}
