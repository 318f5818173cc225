#include "app/editor/zoom/EditorZoom.h"

#include "app/editor/core/EditorCore.h"
#include "app/zoom/ZoomSpanEditing.h"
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

std::optional<std::size_t> EditorZoom::zoomSpanIndex(const Uuid& id) const
{
    const auto& spans = m_core.project->zoomSpans;
    const auto found = std::find_if(spans.begin(), spans.end(), [&](const ZoomSpan& span) { return span.id == id; });
    if (found == spans.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - spans.begin());
}

void EditorZoom::writeZoomSpanSelection(std::vector<ZoomSpan> spans, std::optional<bool> autoZoomEnabled, std::optional<Uuid> selection)
{
    if (autoZoomEnabled)
        writeAutoZoomSpans(std::move(spans), *autoZoomEnabled);
    else
        m_core.updateProject([&](Project& changed) { changed.zoomSpans = std::move(spans); });
    m_core.stampUpdatedAt();
    m_selectedZoomSpanId.set(selection);
}

// A non-finite time or duration is refused outright: a span with such a bound could not be saved.
void EditorZoom::addZoomSpan(double at, double duration)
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
    const auto& current = m_core.project->zoomSpans;
    if (std::any_of(current.begin(), current.end(), [&](const ZoomSpan& span) { return span.endTime > start && end > span.startTime; }))
        return;

    std::vector<ZoomSpan> previousSpans = current;
    const bool previousAutoZoomEnabled = m_core.project->autoZoomEnabled;
    ZoomSpan added;
    added.id = Uuid::random();
    added.startTime = start;
    added.endTime = end;
    added.zoomLevel = m_core.project->zoomDefaultLevel;
    added.mode = ZoomMode::automatic;
    std::vector<ZoomSpan> spans = current;
    spans.push_back(added);
    std::stable_sort(spans.begin(), spans.end(), [](const ZoomSpan& a, const ZoomSpan& b) { return a.startTime < b.startTime; });
    writeZoomSpanSelection(spans, true, added.id);
    m_core.registerUndoRedo(localized("Add Zoom Region"),
        [this, previousSpans = std::move(previousSpans), previousAutoZoomEnabled] {
            writeZoomSpanSelection(previousSpans, previousAutoZoomEnabled, std::nullopt);
        },
        [this, spans = std::move(spans), id = added.id] { writeZoomSpanSelection(spans, true, id); });
}

void EditorZoom::addZoomSpanAtPlayhead()
{
    const double time = m_host.currentPlaybackCompositionTime(hostNow());
    const auto& clips = m_core.project->clips;
    auto clip = std::find_if(clips.begin(), clips.end(), [&](const Clip& clip) { return clip.startTime <= time && time < clip.endTime; });
    if (clip == clips.end()) {
        const auto last = std::find_if(clips.rbegin(), clips.rend(), [&](const Clip& clip) { return clip.endTime == time; });
        if (last == clips.rend())
            return;
        clip = std::prev(last.base());
    }
    addZoomSpan(clip->sourceStart + (time - clip->startTime), playheadZoomSpanDuration);
}

void EditorZoom::removeZoomSpan(const Uuid& id)
{
    const auto index = zoomSpanIndex(id);
    if (!index)
        return;
    std::vector<ZoomSpan> previousSpans = m_core.project->zoomSpans;
    const bool previousAutoZoomEnabled = m_core.project->autoZoomEnabled;
    const std::optional<Uuid> previousSelection = *m_selectedZoomSpanId;
    m_core.updateProject([&](Project& changed) { changed.zoomSpans.erase(changed.zoomSpans.begin() + static_cast<std::ptrdiff_t>(*index)); });
    // The index now names the span that followed the removed one.
    restitchZoomSpanSeamsAfterFollowPathRebake(static_cast<std::int64_t>(*index), false);
    if (previousSelection == id)
        m_selectedZoomSpanId.set(std::nullopt);
    if (m_core.project->zoomSpans.empty())
        m_core.updateProject([](Project& changed) { changed.autoZoomEnabled = false; });
    m_core.stampUpdatedAt();
    m_core.registerUndoRedo(localized("Remove Zoom Region"),
        [this, previousSpans = std::move(previousSpans), previousAutoZoomEnabled, previousSelection] {
            writeZoomSpanSelection(previousSpans, previousAutoZoomEnabled, previousSelection);
        },
        [this, spans = m_core.project->zoomSpans, autoZoomEnabled = m_core.project->autoZoomEnabled, selection = *m_selectedZoomSpanId] {
            writeZoomSpanSelection(spans, autoZoomEnabled, selection);
        });
}

void EditorZoom::clearZoomSpans()
{
    std::vector<ZoomSpan> previousSpans = m_core.project->zoomSpans;
    const bool previousAutoZoomEnabled = m_core.project->autoZoomEnabled;
    const auto write = [this](std::vector<ZoomSpan> spans, bool autoZoomEnabled) {
        writeAutoZoomSpans(std::move(spans), autoZoomEnabled);
        m_core.stampUpdatedAt();
    };
    write({}, false);
    m_core.registerUndoRedo(localized("Clear Zoom"),
        [write, previousSpans = std::move(previousSpans), previousAutoZoomEnabled] { write(previousSpans, previousAutoZoomEnabled); },
        [write] { write({}, false); });
}

void EditorZoom::setZoomLevel(const Uuid& spanId, double level)
{
    const auto index = zoomSpanIndex(spanId);
    if (!index)
        return;
    registerCoalescedZoomSpansChange(m_zoomLevelUndoTimestamp, "Zoom Level");
    ZoomSpan span = m_core.project->zoomSpans[*index];
    const double previousLevel = span.zoomLevel;
    span.zoomLevel = std::isnan(level) ? minimumZoomLevel : std::clamp(level, minimumZoomLevel, maximumZoomLevel);
    if (span.mode == ZoomMode::automatic)
        span = ZoomSpanEditing::normalizedAutoSpan(span, span, previousLevel, m_core.project->zoomAssistAmount, m_host.zoomPlanningCursorRecording());
    writeEditedZoomSpan(*index, std::move(span));
}

void EditorZoom::setZoomMode(const Uuid& spanId, ZoomMode mode)
{
    const auto index = zoomSpanIndex(spanId);
    if (!index || m_core.project->zoomSpans[*index].mode == mode)
        return;
    registerUndoForZoomSpansChange(localized("Zoom Mode"));
    ZoomSpan span = m_core.project->zoomSpans[*index];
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

void EditorZoom::setZoomManualCenter(const Uuid& spanId, Point center)
{
    const auto index = zoomSpanIndex(spanId);
    if (!index)
        return;
    registerCoalescedZoomSpansChange(m_zoomManualCenterUndoTimestamp, "Zoom Position");
    m_core.updateProject([&](Project& changed) {
        changed.zoomSpans[*index].manualCenter = Point { clampedUnit(center.x), clampedUnit(center.y) };
    });
    m_core.stampUpdatedAt();
}

void EditorZoom::writeEditedZoomSpan(std::size_t at, ZoomSpan span)
{
    m_core.updateProject([&](Project& changed) { changed.zoomSpans[at] = std::move(span); });
    restitchZoomSpanSeamsAfterFollowPathRebake(static_cast<std::int64_t>(at + 1), false);
    m_core.stampUpdatedAt();
}

// The pause counts from the last change of the kind on any span, so a slider sweeping over two spans
// is still one step.
void EditorZoom::registerCoalescedZoomSpansChange(double& lastChangeUptime, const std::string& actionName)
{
    const double now = hostNow();
    if (now - lastChangeUptime > zoomChangeCoalescingPause)
        registerUndoForZoomSpansChange(localized(actionName));
    lastChangeUptime = now;
}

void EditorZoom::registerUndoForZoomSpansChange(const std::string& actionName)
{
    // Typed caption text and pending setting groups become steps of their own below this one.
    m_core.filePendingEditsBeforeStep();
    m_core.undoManager().registerInverse<EditorZoom>(m_core.weakReference(*this), actionName,
        [actionName, before = m_core.project->zoomSpans](EditorZoom& zoom) {
            zoom.applyZoomSpansUndoRedoTransition(actionName, before, zoom.m_core.project->zoomSpans);
        });
    m_core.objectWillChange().emit();
}

// Undo and redo swap the same two arrays exactly: nothing is normalised or re-stitched on the way.
void EditorZoom::applyZoomSpansUndoRedoTransition(const std::string& actionName, std::vector<ZoomSpan> restore,
    std::vector<ZoomSpan> inverse)
{
    m_core.updateProject([&](Project& changed) { changed.zoomSpans = restore; });
    m_core.stampUpdatedAt();
    m_core.undoManager().registerInverse<EditorZoom>(m_core.weakReference(*this), actionName,
        [actionName, restore = std::move(restore), inverse = std::move(inverse)](EditorZoom& zoom) {
            zoom.applyZoomSpansUndoRedoTransition(actionName, inverse, restore);
        });
    m_core.objectWillChange().emit();
}

}
