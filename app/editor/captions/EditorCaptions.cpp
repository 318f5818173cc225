#include "app/editor/captions/EditorCaptions.h"

#include "app/editor/core/EditorCore.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "platform/text/Localizer.h"

namespace kestrovane {

EditorCaptions::EditorCaptions(EditorCore& core, Host& host, Services services)
    : m_core(core)
    , m_host(host)
    , m_services(std::move(services))
    , m_session(std::make_shared<TranscriptEditorSession>())
{
}

// The session is shared with tasks that may end later; it stops them itself when it goes.
EditorCaptions::~EditorCaptions() = default;

// A running caption generation belongs to a source and a baseline transcript: it goes on only while both
// still hold for the new project.
void EditorCaptions::registerPendingEdits()
{
    m_core.registerPendingEdit<EditorCaptions>(EditorPendingEditRegistry::Kind::captionInput, *this,
        [](EditorCaptions& captions) { return captions.hasPendingCaptionInput(); }, {},
        [](EditorCaptions& captions) { return captions.finishCaptionInput(); });
}

void EditorCaptions::projectDidChange(const Project& old)
{
    const Project& now = *m_core.project;
    const bool sourceUnchanged = now.id == old.id && (now.sourceVideoURL == old.sourceVideoURL || m_isRebasingSavedSourceURL);
    if (m_transcriptGenerationTicket) {
        const bool continues = sourceUnchanged
            && (now.transcript == old.transcript || m_transcriptGenerationTicket->canStage(now.transcript));
        if (!continues) {
            m_transcriptGenerationTicket.reset();
            m_session->cancel(Localizer::shared().localizedString("Stopped because the project changed."));
            if (!sourceUnchanged)
                m_session->sourceDidChange();
        }
    } else if (!sourceUnchanged) {
        m_session->sourceDidChange();
    }

    const auto recognitionID = [](const Project& of) -> std::optional<Uuid> {
        return of.transcript ? std::optional(of.transcript->recognition().id()) : std::nullopt;
    };
    if (recognitionID(now) != recognitionID(old))
        m_session->recognitionDidChange();
    else if (now.clips != old.clips)
        resolveCaptionSelectionAfterClipChange();
}

bool EditorCaptions::hasPendingCaptionInput() const
{
    // A blank draft too: settling the caption input closes it.
    return hasPendingCaptionText() || m_session->captionDraft->has_value() || hasPendingCaptionAppearanceEdit();
}

void EditorCaptions::cancelTranscriptGeneration(TranscriptGenerationCancellation cause)
{
    m_transcriptGenerationTicket.reset();
    m_session->cancel(cause);
}

bool EditorCaptions::hasPendingCaptionText() const
{
    const auto& session = (*m_session);
    return session.captionTextEdit || session.hasMarkedCaptionText;
}

bool EditorCaptions::hasPendingCaptionAppearanceEdit() const
{
    const auto& before = m_session->captionAppearanceBeforeEdit;
    return before && *before != m_core.project->captionAppearance;
}

}
