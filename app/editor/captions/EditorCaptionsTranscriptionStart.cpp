#include "app/editor/captions/EditorCaptions.h"

#include "app/editor/core/EditorCore.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/editor/captions/generation/TranscriptionStartError.h"
#include "app/transcription/TranscriptionLanguage.h"
#include "platform/error/CancellationError.h"
#include "platform/text/Localizer.h"
#include "services/transcription/contract/TranscriptionEngineFailure.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace kestrovane {

namespace {

using Phase = TranscriptEditorSession::Phase;
using StartKind = TranscriptionStartError::Kind;
using Outcome = TranscriptGenerationOutcome;

// The checks of the loaded sources that a start makes twice: before and after committing the
// pending edits, which may change the project.
void checkSessionAndSources(const TranscriptEditorSession& session, const Project& project)
{
    if (*session.phase != Phase::idle)
        throw TranscriptionStartError(StartKind::busy);
    if (!*session.sourcesLoaded || session.projectID != project.id || session.sourceURL != project.sourceVideoURL)
        throw TranscriptionStartError(StartKind::notReady);
    if (session.availableAudioTrackIDs->empty())
        throw TranscriptionStartError(StartKind::noAudio);
}

// The override, else the preferred model if it is available, else the first available one.
std::string chooseModel(const TranscriptionModelStoring& models, const std::optional<std::string>& modelIDOverride,
    const std::optional<std::string>& preferred)
{
    if (modelIDOverride)
        return *modelIDOverride;
    std::vector<TranscriptionModelEntry> available;
    std::ranges::copy_if(models.entries(), std::back_inserter(available),
        [](const TranscriptionModelEntry& entry) { return entry.status == TranscriptionModelStatus::available; });
    if (available.empty())
        throw TranscriptionStartError(models.hasLoadedAvailability() ? StartKind::modelMissing : StartKind::modelNotReady);
    auto chosen = std::ranges::find_if(available, [&](const TranscriptionModelEntry& entry) { return entry.id == preferred; });
    return chosen != available.end() ? chosen->id : available.front().id;
}

// The existing recognition's source when it names exactly the loaded tracks; else a new one for them
// that keeps the existing media digest.
TranscriptSource transcriptSource(const Project& project, const std::vector<std::int32_t>& trackIDs)
{
    std::optional<TranscriptSource> existing;
    if (project.transcript)
        existing = project.transcript->recognition().source();
    if (existing && existing->audioTrackIDs() == trackIDs)
        return *existing;
    return TranscriptSource(project.id, trackIDs, std::nullopt, existing ? existing->mediaSHA256() : std::nullopt);
}

}

// One generation from the moment its recognizer is called until its outcome is delivered. Holds the
// editor and the session weakly and the completion strongly.
class EditorCaptions::TranscriptGenerationRun : public std::enable_shared_from_this<TranscriptGenerationRun> {
public:
    TranscriptGenerationRun(std::weak_ptr<EditorCaptions> editor, std::weak_ptr<TranscriptEditorSession> session, TranscriptGenerationTicket ticket,
        std::string modelID, TranscriptionGenerationSettings settings, Uuid operationID,
        std::shared_ptr<TranscriptGenerationCompletion> completion, EditorCaptions::TranscriptRecognizer recognize, std::stop_token cancellation)
        : m_editor(std::move(editor))
        , m_session(std::move(session))
        , m_ticket(std::move(ticket))
        , m_modelID(std::move(modelID))
        , m_settings(std::move(settings))
        , m_operationID(operationID)
        , m_completion(std::move(completion))
        , m_recognize(std::move(recognize))
        , m_cancellation(std::move(cancellation))
    {
    }

    void run()
    {
        EditorCaptions::TranscriptRecognitionRequest request { m_ticket, m_modelID, std::string(transcriptionLanguageCode(m_settings.language)),
            m_settings.vocabulary, m_session, m_operationID, m_cancellation };
        m_recognize(std::move(request), [self = shared_from_this()](EditorCaptions::TranscriptRecognitionResult result) {
            self->finish(self->outcome(std::move(result)));
        });
    }

private:
    bool isCurrent(const std::shared_ptr<TranscriptEditorSession>& session) const
    {
        return session && session->operationID == m_operationID;
    }

    Outcome outcome(EditorCaptions::TranscriptRecognitionResult result)
    {
        if (auto* error = std::get_if<std::exception_ptr>(&result))
            return failure(*error);
        if (m_cancellation.stop_requested())
            return failure(std::make_exception_ptr(CancellationError()));
        auto editor = m_editor.lock();
        auto session = m_session.lock();
        if (!editor || !isCurrent(session)) {
            // Superseded, or its editor is gone.
            if (editor)
                return { Outcome::Invalidated {} };
            return { Outcome::Cancelled { m_completion->cancellation.value_or(TranscriptGenerationCancellation::editorClosed) } };
        }
        try {
            auto disposition = editor->finishTranscriptGenerationDisposition(
                m_ticket, TranscriptRecognitionCandidate(std::get<TranscriptRecognition>(std::move(result))));
            if (!disposition) {
                session->stopCause = TranscriptGenerationCancellation::sourceChanged;
                session->errorMessage.set(Localizer::shared().localizedString("Stopped because the project changed."));
                return { Outcome::Invalidated {} };
            }
            return { Outcome::Installed { *disposition, editor->m_core.project->captionsEnabled } };
        } catch (...) {
            return failure(std::current_exception());
        }
    }

    Outcome failure(const std::exception_ptr& error)
    {
        if (CancellationError::isCancellation(error))
            return { Outcome::Cancelled { m_completion->cancellation.value_or(TranscriptGenerationCancellation::user) } };
        if (m_completion->cancellation)
            return { Outcome::Cancelled { *m_completion->cancellation } };
        auto session = m_session.lock();
        if (isCurrent(session))
            session->errorMessage.set(EditorCaptions::transcriptionErrorMessage(error));
        return { Outcome::Failed { EditorCaptions::transcriptionFailureCode(error) } };
    }

    // The ticket first, so that the session's return to idle finds no generation filed; the outcome
    // last, so that its handler sees the session at rest.
    void finish(const Outcome& outcome)
    {
        if (auto editor = m_editor.lock(); editor && editor->m_transcriptGenerationTicket && editor->m_transcriptGenerationTicket->id == m_ticket.id)
            editor->m_transcriptGenerationTicket.reset();
        if (auto session = m_session.lock())
            session->finish(m_operationID);
        m_completion->deliver(outcome);
    }

    std::weak_ptr<EditorCaptions> m_editor;
    std::weak_ptr<TranscriptEditorSession> m_session;
    TranscriptGenerationTicket m_ticket;
    std::string m_modelID;
    TranscriptionGenerationSettings m_settings;
    Uuid m_operationID;
    std::shared_ptr<TranscriptGenerationCompletion> m_completion;
    EditorCaptions::TranscriptRecognizer m_recognize;
    std::stop_token m_cancellation;
};

Uuid EditorCaptions::startTranscriptionOrThrow(std::shared_ptr<TranscriptionSetup> setup, std::optional<std::string> modelIDOverride,
    std::optional<TranscriptionGenerationSettings> settingsOverride, const std::function<void()>& admission,
    TranscriptRecognizer recognize, TranscriptGenerationCompletion::Callback completion, std::stop_token cancellation)
{
    if (!setup)
        setup = defaultTranscriptionSetup();
    auto& session = (*m_session);
    if (*session.phase != Phase::idle)
        throw TranscriptionStartError(StartKind::busy);
    if (m_core.project->mediaKind != MediaKind::video)
        throw TranscriptionStartError(StartKind::notReady);
    checkSessionAndSources(session, *m_core.project);
    if (session.hasMarkedCaptionText)
        throw TranscriptionStartError(StartKind::unfinishedInput);
    if (!m_core.pendingEditRegistry().commitAll(EditorPendingEditRegistry::Reason::command))
        throw TranscriptionStartError(StartKind::unfinishedInput);
    checkSessionAndSources(session, *m_core.project);
    if (admission)
        admission();
    CancellationError::throwIfRequested(cancellation);
    validateKeptAudioBeforeGeneration();
    auto settings = settingsOverride ? *settingsOverride : setup->preferences->generationSettings();
    auto modelID = chooseModel(*setup->models, modelIDOverride, settings.selectedModelID);
    auto ticket = makeTranscriptGenerationTicket(transcriptSource(*m_core.project, *session.availableAudioTrackIDs), true);

    // Nothing below can fail.
    const Uuid operationID = Uuid::random();
    session.errorMessage.set(std::nullopt);
    session.stopCause.reset();
    session.operationID = operationID;
    session.phase.set(Phase::preparing);
    session.progress.set(0.0);
    auto generationCompletion = TranscriptGenerationCompletion::make(m_core.mainExecutor(), std::move(completion));
    session.generationCompletion = generationCompletion;
    if (!recognize) {
        // The model is leased where the application keeps its models, whichever setup chose it.
        recognize = [environment = TranscriptRecognitionEnvironment { &m_core.mainExecutor(), m_services.runInBackground,
                         m_services.transcriptionClient, defaultTranscriptionSetup()->models }](
                        TranscriptRecognitionRequest request, std::function<void(TranscriptRecognitionResult)> done) {
            recognizeTranscript(environment, std::move(request), std::move(done));
        };
    }
    std::stop_source task;
    auto run = std::make_shared<TranscriptGenerationRun>(m_core.weakReference(*this), std::weak_ptr(m_session), std::move(ticket),
        std::move(modelID), std::move(settings), operationID, std::move(generationCompletion), std::move(recognize), task.get_token());
    session.operation = task;
    m_core.mainExecutor().post([run] { run->run(); });
    return operationID;
}

std::shared_ptr<TranscriptionSetup> EditorCaptions::defaultTranscriptionSetup() const
{
    return m_services.transcriptionSetup ? m_services.transcriptionSetup : TranscriptionSetup::shared();
}

void EditorCaptions::startTranscription()
{
    try {
        startTranscriptionOrThrow(nullptr, std::nullopt, std::nullopt, {}, nullptr, nullptr);
    } catch (...) {
        m_session->errorMessage.set(transcriptionErrorMessage(std::current_exception()));
    }
}

std::string EditorCaptions::transcriptionFailureCode(const std::exception_ptr& error)
{
    using EngineKind = TranscriptionEngineFailure::Kind;
    if (!error)
        return "caption_generation_failed";
    try {
        std::rethrow_exception(error);
    } catch (const TranscriptionStartError& startError) {
        switch (startError.kind()) {
        case StartKind::busy:
            return "caption_busy";
        case StartKind::notReady:
            return "caption_source_not_ready";
        case StartKind::noAudio:
            return "caption_no_audio";
        case StartKind::modelNotReady:
            return "caption_model_not_ready";
        case StartKind::unfinishedInput:
            return "caption_unfinished_input";
        case StartKind::modelMissing:
            return "caption_model_not_installed";
        }
    } catch (const TranscriptionEngineFailure& failure) {
        if (failure.kind() == EngineKind::missingAudioTrack || failure.kind() == EngineKind::invalidAudio)
            return "caption_no_audio";
        if (failure.kind() == EngineKind::durationLimitExceeded)
            return "caption_duration_limit";
        if (failure.kind() == EngineKind::noSpeech)
            return "caption_no_speech";
    } catch (const CancellationError&) {
        return "caption_cancelled";
    } catch (...) {
    }
    return "caption_generation_failed";
}

}
