#include "app/automation/AppStateAutomation.h"
#include "app/editor/timeline/EditorTimelineModel.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/zoom/EditorZoom.h"
#include "platform/text/NumberText.h"

#include <cmath>
#include <unordered_set>

namespace kestrovane {

namespace {

constexpr double defaultZoomSpanSeconds = 2.0;
// The editor's own split rule, quoted back so the agent knows what to aim for.
constexpr double splitMinimumClipSeconds = 0.6;
constexpr double splitMinimumEdgeSeconds = 0.3;

using ProjectCompletion = AutomationHandlerCompletion<AutomationProjectInfo>;

bool isFrameFraction(double value)
{
    return std::isfinite(value) && value >= 0 && value <= 1;
}

void requireFrameFractions(const Point& focus)
{
    if (!isFrameFraction(focus.x) || !isFrameFraction(focus.y))
        throw AutomationCommandError::editFailed(
            "\"focus\" must be a point inside the frame as 0-1 fractions (0,0 = top-left, 1,1 = bottom-right), not pixels: ("
            + NumberText::shortest(focus.x) + ", " + NumberText::shortest(focus.y) + ")");
}

std::optional<Uuid> firstSpanNotAmong(const Project& project, const std::unordered_set<Uuid>& known)
{
    for (const auto& span : project.zoomSpans) {
        if (!known.contains(span.id))
            return span.id;
    }
    return std::nullopt;
}

// The asynchronous edits share their shape: the editable editor first, so a missing editor or a
// screenshot is reported before any argument; then the handler's checks and its one edit step; then
// the snapshot. A refusal thrown by the edit reaches the completion as its failure.
template<typename Edit>
void editEditableProject(AppStateAutomation& state, ProjectCompletion completion, Edit edit)
{
    auto weakState = std::weak_ptr(std::static_pointer_cast<AppStateAutomation>(state.shared_from_this()));
    state.automationEditableViewModel(
        [weakState, completion = std::move(completion), edit = std::move(edit)](AutomationHandlerResult<EditorViewModel*> found) {
            using Result = AutomationHandlerResult<AutomationProjectInfo>;
            // Built first and delivered after, so a completion that throws is never called twice.
            std::optional<Result> result;
            try {
                EditorViewModel& editor = *found.take();
                auto state = weakState.lock();
                if (!state)
                    throw AutomationCommandError::noEditor();
                edit(editor);
                result = Result::success(state->automationProjectInfo(editor));
            } catch (...) {
                result = Result::failure(std::current_exception());
            }
            completion(std::move(*result));
        });
}

}

AutomationZoomSpanEdit AppStateAutomation::automationAddZoomSpan(double at, std::optional<double> duration, std::optional<double> level,
    std::optional<Point> focus, EditorViewModel& editor)
{
    automationSeconds(at, "at");
    if (duration)
        automationPositiveSeconds(*duration, "duration");
    if (level)
        automationLookNumber(*level, "level");
    if (focus)
        requireFrameFractions(*focus);

    std::unordered_set<Uuid> existing;
    for (const auto& span : editor.project->zoomSpans)
        existing.insert(span.id);
    const auto added = editor.performAsSingleUndoStep([&]() -> std::optional<Uuid> {
        editor.zoom().addZoomSpan(at, duration.value_or(defaultZoomSpanSeconds));
        const auto spanID = firstSpanNotAmong(*editor.project, existing);
        if (!spanID)
            return std::nullopt;
        if (level)
            editor.zoom().setZoomLevel(*spanID, *level);
        if (focus) {
            editor.zoom().setZoomMode(*spanID, ZoomMode::manual);
            editor.zoom().setZoomManualCenter(*spanID, *focus);
        }
        return spanID;
    });
    if (!added)
        throw AutomationCommandError::editFailed("no zoom span was added at " + NumberText::shortest(at)
            + "s (source seconds): the time must fall inside a clip, the span clamped to that clip's source range must still be at least "
              "0.2s long, and it must not overlap an existing zoom span");
    return { *added, automationProjectInfo(editor) };
}

void AppStateAutomation::automationRemoveZoomSpan(const std::string& id, ProjectCompletion completion)
{
    editEditableProject(*this, std::move(completion), [id](EditorViewModel& editor) {
        const Uuid spanID = automationZoomSpanID(id, editor);
        editor.performAsSingleUndoStep([&] { editor.zoom().removeZoomSpan(spanID); });
    });
}

void AppStateAutomation::automationSetZoomLevel(const std::string& id, double level, ProjectCompletion completion)
{
    editEditableProject(*this, std::move(completion), [id, level](EditorViewModel& editor) {
        const Uuid spanID = automationZoomSpanID(id, editor);
        automationLookNumber(level, "level");
        editor.performAsSingleUndoStep([&] { editor.zoom().setZoomLevel(spanID, level); });
    });
}

void AppStateAutomation::automationTrimClip(const std::string& id, std::optional<double> newStart, std::optional<double> newEnd,
    ProjectCompletion completion)
{
    editEditableProject(*this, std::move(completion), [id, newStart, newEnd](EditorViewModel& editor) {
        const Uuid clipID = automationClipID(id, editor);
        if (newStart)
            automationSeconds(*newStart, "start");
        if (!newStart && !newEnd)
            throw AutomationCommandError::editFailed("a trim needs at least one of \"start\" or \"end\"");
        if (newEnd)
            automationSeconds(*newEnd, "end");
        if (newStart && newEnd && !(*newEnd > *newStart))
            throw AutomationCommandError::editFailed("trim \"start\" " + NumberText::shortest(*newStart) + "s is not before trim \"end\" "
                + NumberText::shortest(*newEnd) + "s (source seconds)");
        // The start goes first, so that an end given with it is kept clear of the new start.
        editor.performAsSingleUndoStep([&] {
            editor.timeline().setTrimSnapshot(editor.timeline().captureClipsSnapshot());
            if (newStart)
                editor.timeline().trimClipStart(clipID, *newStart);
            if (newEnd)
                editor.timeline().trimClipEnd(clipID, *newEnd);
            editor.timeline().endTrim();
        });
    });
}

void AppStateAutomation::automationSplit(double atTime, ProjectCompletion completion)
{
    editEditableProject(*this, std::move(completion), [atTime](EditorViewModel& editor) {
        automationSeconds(atTime, "at");
        if (!editor.performAsSingleUndoStep([&] { return editor.timeline().split(atTime); }))
            throw AutomationCommandError::editFailed("no clip was split at " + NumberText::shortest(atTime)
                + "s (timeline seconds): the time must land inside a clip that is at least " + NumberText::shortest(splitMinimumClipSeconds)
                + "s long and at least " + NumberText::shortest(splitMinimumEdgeSeconds) + "s away from that clip's edges");
    });
}

void AppStateAutomation::automationSetClipSpeed(const std::string& id, double speed, ProjectCompletion completion)
{
    editEditableProject(*this, std::move(completion), [id, speed](EditorViewModel& editor) {
        const Uuid clipID = automationClipID(id, editor);
        automationLookNumber(speed, "speed");
        editor.performAsSingleUndoStep([&] { editor.timeline().setClipSpeed(clipID, speed); });
    });
}

}
