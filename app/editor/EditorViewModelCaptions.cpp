#include "app/editor/EditorViewModel.h"

#include "app/editor/TranscriptEditorSession.h"

namespace kestrovane {

// A clip edit leaves the caption selection as it is: its cue is not looked up again yet.
void EditorViewModel::resolveCaptionSelectionAfterClipChange() { }

bool EditorViewModel::hasPendingCaptionDraft() const
{
    return transcriptSession().captionDraft->has_value();
}

// Inserting a typed caption into the transcript is not possible here yet, so an open draft cannot be
// committed: it stays open, and whatever asked for it (a save, an export) is refused rather than
// going ahead without the caption.
bool EditorViewModel::finishCaptionDraftIfNeeded()
{
    return !hasPendingCaptionDraft();
}

bool EditorViewModel::hasPendingCaptionText() const
{
    const auto& session = transcriptSession();
    return session.captionTextEdit || session.hasMarkedCaptionText;
}

bool EditorViewModel::hasPendingCaptionAppearanceEdit() const
{
    const auto& before = transcriptSession().captionAppearanceBeforeEdit;
    return before && *before != project->captionAppearance;
}

}
