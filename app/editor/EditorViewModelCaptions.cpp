#include "app/editor/EditorViewModel.h"

#include "app/editor/TranscriptEditorSession.h"

namespace kestrovane {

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
