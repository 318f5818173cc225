#include "app/editor/EditorViewModel.h"

#include "app/editor/TranscriptEditorSession.h"

namespace kestrovane {

// The caption session has no caption selection or caption text edit of its own yet, so there is
// nothing to carry across a clip edit and no open caption edit to file.

void EditorViewModel::resolveCaptionSelectionAfterClipChange() { }

void EditorViewModel::finishCaptionTextEditing() { }

bool EditorViewModel::hasPendingCaptionDraft() const
{
    return transcriptSession().captionDraft().has_value();
}

}
