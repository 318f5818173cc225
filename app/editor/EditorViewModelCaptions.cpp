#include "app/editor/EditorViewModel.h"

#include "app/editor/TranscriptEditorSession.h"
#include "platform/text/Localizer.h"

namespace kestrovane {

// The caption session has no caption selection or caption text edit of its own yet, so there is
// nothing to carry across a clip edit and no open caption edit to file.

void EditorViewModel::resolveCaptionSelectionAfterClipChange() { }

void EditorViewModel::finishCaptionTextEditing() { }

bool EditorViewModel::hasPendingCaptionDraft() const
{
    return transcriptSession().captionDraft().has_value();
}

// Inserting a typed caption into the transcript is not possible here yet, so an open draft cannot be
// committed: it stays open, and whatever asked for it (a save, an export) is refused rather than
// going ahead without the caption.
bool EditorViewModel::finishCaptionDraftIfNeeded()
{
    return !hasPendingCaptionDraft();
}

// A live appearance edit changes the project as it goes; its one undo step spans from the appearance it
// started from to the one it ended with.
void EditorViewModel::finishCaptionAppearanceEditing()
{
    auto& session = transcriptSession();
    const auto before = session.captionAppearanceBeforeEdit();
    if (!before)
        return;
    session.setCaptionAppearanceBeforeEdit(std::nullopt);
    const CaptionAppearance after = project->captionAppearance;
    if (after == *before)
        return;
    const auto applying = [](CaptionAppearance appearance) {
        return [appearance](EditorViewModel& editor) {
            editor.updateProject([&](Project& changed) { changed.captionAppearance = appearance; });
        };
    };
    registerUndoRedo(Localizer::shared().localizedString("Caption Appearance"), applying(*before), applying(after));
}

bool EditorViewModel::hasPendingCaptionText() const
{
    const auto& session = transcriptSession();
    return session.captionTextEdit() || session.hasMarkedCaptionText();
}

bool EditorViewModel::hasPendingCaptionAppearanceEdit() const
{
    const auto& before = transcriptSession().captionAppearanceBeforeEdit();
    return before && *before != project->captionAppearance;
}

}
