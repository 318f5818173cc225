#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/timeline/EditorTimelineModel.h"

#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/core/EditorPendingEditError.h"
#include "app/editor/core/EditorPendingInputCommit.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/model/captions/TranscriptError.h"
#include "app/model/tracks/CaptionOutputError.h"

namespace kestrovane {

namespace {

using Kind = EditorPendingEditRegistry::Kind;
using Reason = EditorPendingEditRegistry::Reason;

// Every operation holds the editor weakly: the registry may outlive it inside a window's teardown, and
// an editor that is gone has nothing pending and nothing to commit.
EditorPendingEditRegistry::Entry entryHoldingWeakly(const std::weak_ptr<EditorViewModel>& weakEditor,
    std::function<bool(EditorViewModel&)> hasPending, std::function<bool(EditorViewModel&)> blocks,
    std::function<void(EditorViewModel&)> commit)
{
    return {
        .hasPending = [weakEditor, hasPending] {
            auto editor = weakEditor.lock();
            return editor && hasPending(*editor);
        },
        .blocks = [weakEditor, blocks](Reason) {
            auto editor = weakEditor.lock();
            return editor && blocks && blocks(*editor);
        },
        .commit = [weakEditor, commit](Reason) {
            if (auto editor = weakEditor.lock())
                commit(*editor);
            return true;
        },
    };
}

}

// No kind treats the reasons differently. Only a running timing drag refuses: it cannot be ended from
// outside the lane that drives it; every other kind settles itself.
void EditorViewModel::configurePendingEditRegistry()
{
    const std::weak_ptr<EditorViewModel> weakEditor = weak_from_this();
    auto& registry = pendingEditRegistry();
    const auto timingEditRuns = [](EditorViewModel& editor) { return editor.annotations().activeVideoAnnotationTimingEditID().has_value(); };
    registry.registerKind(Kind::videoAnnotationTiming,
        entryHoldingWeakly(weakEditor, timingEditRuns, timingEditRuns, [](EditorViewModel&) { }));
    registry.registerKind(Kind::viewInputs,
        entryHoldingWeakly(
            weakEditor, [](EditorViewModel& editor) { return *editor.pendingInputCommit()->hasPendingEdits(); }, {},
            [](EditorViewModel& editor) { editor.pendingInputCommit()->requestCommit(); }));
    registry.registerKind(Kind::annotationText,
        entryHoldingWeakly(
            weakEditor, [](EditorViewModel& editor) { return static_cast<bool>(editor.annotations().commitAnnotationTextInput()); }, {},
            [](EditorViewModel& editor) { editor.annotations().finishAnnotationTextInput(); }));
    registry.registerKind(Kind::captionInput,
        {
            .hasPending = [weakEditor] {
                auto editor = weakEditor.lock();
                return editor && editor->captions().hasPendingCaptionInput();
            },
            .blocks = [](Reason) { return false; },
            .commit = [weakEditor](Reason) {
                auto editor = weakEditor.lock();
                return !editor || editor->captions().finishCaptionInput();
            },
        });
    registry.registerKind(Kind::trim,
        entryHoldingWeakly(
            weakEditor, [](EditorViewModel& editor) { return editor.timeline().trimSnapshot().has_value(); }, {},
            [](EditorViewModel& editor) { editor.timeline().finishPendingTrimChangeIfNeeded(); }));
    registry.registerKind(Kind::editorSnapshots,
        entryHoldingWeakly(
            weakEditor, [](EditorViewModel& editor) { return editor.hasPendingEditorSnapshotUndo(); }, {},
            [](EditorViewModel& editor) { editor.flushPendingEditorSnapshotUndos(); }));
    registry.registerKind(Kind::annotationProperties,
        entryHoldingWeakly(
            weakEditor, [](EditorViewModel& editor) { return editor.annotations().editCommitWorkItem().has_value(); }, {},
            [](EditorViewModel& editor) { editor.annotations().flushPendingAnnotationEdit(); }));
}

void EditorViewModel::requirePendingEdits(Reason reason)
{
    if (pendingEditRegistry().commitAll(reason))
        return;
    const bool captionInputRefused = pendingEditRegistry().lastFailure()
        == std::optional<EditorPendingEditRegistry::Failure>(EditorPendingEditRegistry::Refused { Kind::captionInput });
    if (captionInputRefused && reason == Reason::export_)
        throw CaptionOutputError(CaptionOutputError::Kind::unfinishedCaptionEdit);
    // Callers tell a caption refusal of a save by its kind; the message is what the save alert shows.
    if (captionInputRefused && reason == Reason::save)
        throw TranscriptError(TranscriptError::Kind::invalidRecognition, EditorPendingEditError::unfinishedEditMessage());
    throw EditorPendingEditError::unfinishedEdit();
}

}
