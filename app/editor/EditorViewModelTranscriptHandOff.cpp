#include "app/editor/EditorViewModel.h"

#include "app/editor/ScopedFlag.h"
#include "app/editor/TranscriptEditorSession.h"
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

TranscriptGenerationTicket EditorViewModel::makeTranscriptGenerationTicket(const TranscriptSource& source, bool allowsAudioTrackReplacement)
{
    const Project& current = *project;
    if (current.mediaKind != MediaKind::video || source.projectID() != current.id)
        throwIncompatibleSource();
    const auto& transcript = current.transcript;
    const bool acceptable = !transcript || transcript->recognition().source() == source
        || (allowsAudioTrackReplacement && transcript->acceptsReplacementSource(source));
    if (!acceptable)
        throwIncompatibleSource();
    TranscriptGenerationTicket ticket { Uuid::random(), source, current.sourceVideoURL, KeptSourceRanges::fromClips(current.clips),
        transcript, allowsAudioTrackReplacement };
    transcriptGenerationTicket = ticket;
    return ticket;
}

std::optional<TranscriptGenerationDisposition> EditorViewModel::finishTranscriptGenerationDisposition(
    const TranscriptGenerationTicket& ticket, const TranscriptRecognitionCandidate& result)
{
    const Project& current = *project;
    const auto& stored = transcriptGenerationTicket;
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
    transcriptGenerationTicket.reset();
    applyTranscriptChange(*document, captionsActionName(), std::nullopt);
    return disposition;
}

void EditorViewModel::updateTranscriptTiming(const Uuid& captionID, const TranscriptTimeRange& audioRange)
{
    if (!project->transcript)
        throw TranscriptError(TranscriptError::Kind::unknownSegment);
    TranscriptDocument document = *project->transcript;
    document.replaceCaption(document.caption(captionID).replacingTiming(audioRange));
    applyTranscriptChange(document, captionsActionName(), std::nullopt);
}

void EditorViewModel::discardPendingTranscriptRecognition()
{
    if (!project->transcript)
        return;
    TranscriptDocument document = *project->transcript;
    document.discardPendingRecognition();
    applyTranscriptChange(document, captionsActionName(), std::nullopt);
}

// The saved package holds the same media under a new name: loaded caption sources, a running
// generation and the undo history all still describe it.
void EditorViewModel::rebaseProjectSourceURLAfterSave(const Url& sourceVideoURL)
{
    const Url old = project->sourceVideoURL;
    if (old == sourceVideoURL)
        return;
    finishCaptionAppearanceEditing();
    finishCaptionTextEditing();
    auto& session = transcriptSession();
    // A preparation still loading the old name publishes nothing; the next one finds the sources loaded.
    session.preparationID.reset();
    if (!session.operation)
        session.phase.set(TranscriptEditorSession::Phase::idle);
    if (session.sourceURL == old)
        session.sourceURL = sourceVideoURL;
    if (transcriptGenerationTicket && transcriptGenerationTicket->sourceURL == old)
        transcriptGenerationTicket->sourceURL = sourceVideoURL;
    const ScopedFlag rebasing(isRebasingSavedSourceURL);
    updateProject([&](Project& changed) { changed.sourceVideoURL = sourceVideoURL; });
}

}
