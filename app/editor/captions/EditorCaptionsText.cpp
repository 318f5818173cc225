#include "app/editor/captions/EditorCaptions.h"

#include "app/editor/core/EditorCore.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "platform/exec/MainExecutor.h"
#include "app/model/captions/TranscriptError.h"
#include "platform/text/Localizer.h"

#include <exception>

namespace kestrovane {

namespace {

// Typing pauses this long before the typed text is filed as one step.
constexpr double captionTextRecordingDelay = 0.6;

std::string captionSaveFailedMessage()
{
    return Localizer::shared().localizedString("Caption couldn't be saved.");
}

}

std::string EditorCaptions::captionTimingFailedMessage()
{
    return Localizer::shared().localizedString("Timing can't cross a cut.");
}

// Keystrokes of one caption within the recording delay coalesce into one pending edit, which keeps the
// transcript from before the first of them.
bool EditorCaptions::commitCaptionText(const Uuid& captionID, const Uuid& recognitionID, const std::string& text)
{
    if (isCaptionGenerationBusy() || !m_core.project->transcript)
        return false;
    auto& session = (*m_session);
    const TranscriptDocument current = *m_core.project->transcript;
    // The field belongs to an older recognition.
    if (current.recognition().id() != recognitionID)
        return false;

    TranscriptDocument changed = current;
    try {
        changed.replaceCaption(changed.caption(captionID).replacingText(text));
    } catch (const std::exception&) {
        session.errorMessage.set(captionSaveFailedMessage());
        return false;
    }
    if (changed == current)
        return true;

    const auto& pending = session.captionTextEdit;
    if (pending && (pending->captionID != captionID || pending->projectID != m_core.project->id || pending->after != current))
        finishCaptionTextEditing();
    if (!session.captionTextEdit) {
        // Pending setting changes become their own earlier steps.
        m_core.flushPendingEditorSnapshotUndos();
        session.captionTextEdit = CaptionTextEdit { m_core.project->id, captionID, current, changed };
    } else {
        session.captionTextEdit->after = changed;
    }
    m_core.updateProject([&](Project& edited) { edited.transcript = changed; });

    if (session.captionTextUndoTask)
        session.captionTextUndoTask->request_stop();
    std::stop_source task;
    session.captionTextUndoTask = task;
    m_core.mainExecutor().postAfter(
        captionTextRecordingDelay, [weakEditor = m_core.weakReference(*this), stop = task.get_token()] {
            if (stop.stop_requested())
                return;
            if (auto editor = weakEditor.lock())
                editor->finishCaptionTextEditing();
        });
    clearCaptionEditErrorMessage();
    return true;
}

// Only the messages of text and timing edits; a generation error stays.
void EditorCaptions::clearCaptionEditErrorMessage()
{
    auto& message = m_session->errorMessage;
    if (*message == std::optional(captionSaveFailedMessage()) || *message == std::optional(captionTimingFailedMessage()))
        message.set(std::nullopt);
}

}
