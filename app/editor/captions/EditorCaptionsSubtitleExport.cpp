#include "app/editor/captions/EditorCaptions.h"

#include "app/editor/core/EditorCore.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/model/tracks/CaptionSRTSerializer.h"
#include "app/storage/exports/CaptionSRTWriter.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/text/Localizer.h"

#include <exception>
#include <string>

namespace kestrovane {

namespace {

std::string subtitleSaveFailedMessage()
{
    return Localizer::shared().localizedString("Subtitle file couldn't be saved.");
}

}

// The file written is the one serialised when the panel opened, even if the captions change while it
// is up; the outcome is reported only to the same project, source and recognition.
void EditorCaptions::exportTranscriptSRT()
{
    if (!finishCaptionInput())
        return;
    auto& session = (*m_session);
    session.subtitleExportMessage.set(std::nullopt);
    if (!m_core.project->transcript)
        return;
    const Uuid projectID = m_core.project->id;
    const Url sourceURL = m_core.project->sourceVideoURL;
    const Uuid recognitionID = m_core.project->transcript->recognition().id();

    CaptionSRTDocument document;
    try {
        document = CaptionSRTSerializer::serialize(makeTranscriptCaptionCues());
    } catch (const std::exception&) {
        session.errorMessage.set(transcriptionErrorMessage(std::current_exception()));
        return;
    }
    if (!m_services.subtitleSavePanel)
        return;

    const SubtitleSavePanelSettings settings {
        .nameFieldStringValue = m_core.project->resolvedName(*m_services.userDefaults) + ".srt",
        .prompt = Localizer::shared().localizedString("Export"),
    };
    m_services.subtitleSavePanel->begin(settings,
        [weakEditor = m_core.weakReference(*this), document = std::move(document), projectID, sourceURL, recognitionID](std::optional<Url> chosen) {
            if (!chosen)
                return;
            bool written = true;
            try {
                CaptionSRTWriter::write(document, chosen->path(), ExportOutputPathRegistry::shared());
            } catch (const std::exception&) {
                written = false;
            }
            auto editor = weakEditor.lock();
            if (!editor)
                return;
            if (written)
                editor->reportSubtitleExport(static_cast<std::int64_t>(document.estimatedCueCount), projectID, recognitionID, sourceURL);
            else
                editor->reportSubtitleExportFailure(projectID, recognitionID, sourceURL);
        });
}

bool EditorCaptions::showsSubtitleExport(const Uuid& projectID, const Uuid& recognitionID, const Url& sourceURL) const
{
    return m_core.project->id == projectID && m_core.project->sourceVideoURL == sourceURL && m_core.project->transcript
        && m_core.project->transcript->recognition().id() == recognitionID;
}

void EditorCaptions::reportSubtitleExport(std::int64_t estimatedCueCount, const Uuid& projectID, const Uuid& recognitionID, const Url& sourceURL)
{
    if (!showsSubtitleExport(projectID, recognitionID, sourceURL))
        return;
    auto& session = (*m_session);
    // An earlier failure is withdrawn only while it is still the message on display.
    if (*session.errorMessage == session.subtitleExportErrorMessage)
        session.errorMessage.set(std::nullopt);
    session.subtitleExportErrorMessage.reset();
    const auto& localizer = Localizer::shared();
    session.subtitleExportMessage.set(estimatedCueCount != 0
            ? fillPlaceholders(localizer.localizedString("Subtitle file saved. Check caption timing at edit points (%lld)."),
                  { std::to_string(estimatedCueCount) })
            : localizer.localizedString("Subtitle file saved."));
}

// The user asked for the file: a failure is always told, in the caption session while it still shows
// this export, else in an alert, since the session's messages now belong to something else.
void EditorCaptions::reportSubtitleExportFailure(const Uuid& projectID, const Uuid& recognitionID, const Url& sourceURL)
{
    const std::string message = subtitleSaveFailedMessage();
    if (!showsSubtitleExport(projectID, recognitionID, sourceURL)) {
        if (m_services.presentError)
            m_services.presentError(message);
        return;
    }
    auto& session = (*m_session);
    session.subtitleExportErrorMessage = message;
    session.errorMessage.set(message);
}

}
