#include "app/editor/EditorViewModel.h"

#include "app/editor/TranscriptEditorSession.h"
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
void EditorViewModel::exportTranscriptSRT()
{
    if (!finishCaptionInput())
        return;
    auto& session = transcriptSession();
    session.subtitleExportMessage.set(std::nullopt);
    if (!project->transcript)
        return;
    const Uuid projectID = project->id;
    const Url sourceURL = project->sourceVideoURL;
    const Uuid recognitionID = project->transcript->recognition().id();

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
        .nameFieldStringValue = project->resolvedName(*m_services.userDefaults) + ".srt",
        .prompt = Localizer::shared().localizedString("Export"),
    };
    m_services.subtitleSavePanel->begin(settings,
        [weakEditor = weak_from_this(), document = std::move(document), projectID, sourceURL, recognitionID](std::optional<Url> chosen) {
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

bool EditorViewModel::showsSubtitleExport(const Uuid& projectID, const Uuid& recognitionID, const Url& sourceURL) const
{
    return project->id == projectID && project->sourceVideoURL == sourceURL && project->transcript
        && project->transcript->recognition().id() == recognitionID;
}

void EditorViewModel::reportSubtitleExport(std::int64_t estimatedCueCount, const Uuid& projectID, const Uuid& recognitionID, const Url& sourceURL)
{
    if (!showsSubtitleExport(projectID, recognitionID, sourceURL))
        return;
    auto& session = transcriptSession();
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
void EditorViewModel::reportSubtitleExportFailure(const Uuid& projectID, const Uuid& recognitionID, const Url& sourceURL)
{
    const std::string message = subtitleSaveFailedMessage();
    if (!showsSubtitleExport(projectID, recognitionID, sourceURL)) {
        if (m_services.presentError)
            m_services.presentError(message);
        return;
    }
    auto& session = transcriptSession();
    session.subtitleExportErrorMessage = message;
    session.errorMessage.set(message);
}

}
