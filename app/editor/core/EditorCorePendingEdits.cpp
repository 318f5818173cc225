#include "app/editor/core/EditorCore.h"

#include "app/editor/core/EditorPendingEditError.h"
#include "app/model/captions/TranscriptError.h"
#include "app/model/tracks/CaptionOutputError.h"

namespace kestrovane {

void EditorCore::requirePendingEdits(EditorPendingEditRegistry::Reason reason)
{
    using Kind = EditorPendingEditRegistry::Kind;
    using Reason = EditorPendingEditRegistry::Reason;
    if (m_pendingEditRegistry.commitAll(reason))
        return;
    const bool captionInputRefused = m_pendingEditRegistry.lastFailure()
        == std::optional<EditorPendingEditRegistry::Failure>(EditorPendingEditRegistry::Refused { Kind::captionInput });
    if (captionInputRefused && reason == Reason::export_)
        throw CaptionOutputError(CaptionOutputError::Kind::unfinishedCaptionEdit);
    // Callers tell a caption refusal of a save by its kind; the message is what the save alert shows.
    if (captionInputRefused && reason == Reason::save)
        throw TranscriptError(TranscriptError::Kind::invalidRecognition, EditorPendingEditError::unfinishedEditMessage());
    throw EditorPendingEditError::unfinishedEdit();
}

}
