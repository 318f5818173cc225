#include "app/editor/captions/EditorCaptions.h"

#include "app/editor/core/EditorCore.h"
#include "app/editor/core/ScopedFlag.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/model/captions/KeptSourceRanges.h"
#include "app/model/captions/TranscriptError.h"
#include "platform/text/Localizer.h"

namespace kestrovane {

namespace {

std::string captionsActionName()
{
    return Localizer::shared().localizedString("Captions");
}

[[noreturn]] void throwIncompatibleSource()
{
    throw TranscriptError(TranscriptError::Kind::incompatibleSource);
}

}

TranscriptGenerationTicket EditorCaptions::makeTranscriptGenerationTicket(const TranscriptSource& source, bool allowsAudioTrackReplacement)
{
    const Project& current = *m_core.project;
    if (current.mediaKind != MediaKind::video || source.projectID() != current.id)
        throwIncompatibleSource();
    const auto& transcript = current.transcript;
    const bool acceptable = !transcript || transcript->recognition().source() == source
        || (allowsAudioTrackReplacement && transcript->acceptsReplacementSource(source));
    if (!acceptable)
        throwIncompatibleSource();
    TranscriptGenerationTicket ticket { Uuid::random(), source, current.sourceVideoURL, KeptSourceRanges::fromClips(current.clips),
        transcript, allowsAudioTrackReplacement };
    m_transcriptGenerationTicket = ticket;
    return ticket;
}

std::optional<TranscriptGenerationDisposition> EditorCaptions::finishTranscriptGenerationDisposition(
    const TranscriptGenerationTicket& ticket, const TranscriptRecognitionCandidate& result)
{
    const Project& current = *m_core.project;
    const auto& stored = m_transcriptGenerationTicket;
    // A ticket cleared or replaced since, or a project that moved on: the result is no longer wanted.
    if (!stored || stored->id != ticket.id || stored->source.projectID() != current.id || stored->sourceURL != current.sourceVideoURL
        || !stored->canStage(current.transcript))
        return std::nullopt;
    const auto& resultSource = result.recognition().source();
    if (resultSource != stored->source)
        throwIncompatibleSource();

    const auto& transcript = current.transcript;
    std::optional<TranscriptDocument> document;
    if (!transcript) {
        document.emplace(result);
    } else {
        if (!stored->allowsAudioTrackReplacement && resultSource != transcript->recognition().source())
            throwIncompatibleSource();
        document = transcript;
        document->stageReplacementRecognition(result);
    }
    const auto disposition = transcript ? TranscriptGenerationDisposition::staged : TranscriptGenerationDisposition::adopted;
    m_transcriptGenerationTicket.reset();
    applyTranscriptChange(*document, captionsActionName(), std::nullopt);
    return disposition;
}

void EditorCaptions::updateTranscriptTiming(const Uuid& captionID, const TranscriptTimeRange& audioRange)
{
    if (!m_core.project->transcript)
        throw TranscriptError(TranscriptError::Kind::unknownSegment);
    TranscriptDocument document = *m_core.project->transcript;
    document.replaceCaption(document.caption(captionID).replacingTiming(audioRange));
    applyTranscriptChange(document, captionsActionName(), std::nullopt);
}

void EditorCaptions::discardPendingTranscriptRecognition()
{
    if (!m_core.project->transcript)
        return;
    TranscriptDocument document = *m_core.project->transcript;
    document.discardPendingRecognition();
    applyTranscriptChange(document, captionsActionName(), std::nullopt);
}

// The saved package holds the same media under a new name: loaded caption sources, a running
// generation and the undo history all still describe it.
void EditorCaptions::rebaseProjectSourceURLAfterSave(const Url& sourceVideoURL)
{
    const Url old = m_core.project->sourceVideoURL;
    if (old == sourceVideoURL)
        return;
    finishCaptionAppearanceEditing();
    finishCaptionTextEditing();
    auto& session = (*m_session);
    // A preparation still loading the old name publishes nothing; the next one finds the sources loaded.
    session.preparationID.reset();
    if (!session.operation)
        session.phase.set(TranscriptEditorSession::Phase::idle);
    if (session.sourceURL == old)
        session.sourceURL = sourceVideoURL;
    if (m_transcriptGenerationTicket && m_transcriptGenerationTicket->sourceURL == old)
        m_transcriptGenerationTicket->sourceURL = sourceVideoURL;
    const ScopedFlag rebasing(m_isRebasingSavedSourceURL);
    m_core.updateProject([&](Project& changed) { changed.sourceVideoURL = sourceVideoURL; });
}

}
