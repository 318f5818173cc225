#include "app/automation/AppStateAutomation.h"

#include "app/automation/AutomationCaptionJobError.h"
#include "app/automation/AutomationCaptionJobRecord.h"
#include "app/editor/EditorViewModel.h"
#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/editor/captions/generation/TranscriptionStartError.h"
#include "platform/error/CancellationError.h"
#include "platform/exec/MainExecutor.h"

#include <utility>

namespace kestrovane {

namespace {

using Record = AutomationCaptionJobRecord;
using Result = AutomationHandlerResult<std::shared_ptr<Record>>;
using StartKind = TranscriptionStartError::Kind;
using Cause = TranscriptGenerationCancellation;

// One job's preparation, from the claim to the start of generation, as a chain of steps on the main
// thread. Each step runs on the main thread when the one before has ended, so while it waits, status
// and cancel requests, the editor's caption session and the user can change the record; the checks
// after each wait see what they changed. The first failure ends the chain, and the caller hears of
// the record exactly once, when the chain ends.
class CaptionJobPreparation : public std::enable_shared_from_this<CaptionJobPreparation> {
public:
    CaptionJobPreparation(std::weak_ptr<AppStateAutomation> state, std::shared_ptr<Record> record, AutomationCaptionJobDependencies dependencies,
        AutomationHandlerCompletion<std::shared_ptr<Record>> completion)
        : m_state(std::move(state))
        , m_record(std::move(record))
        , m_dependencies(std::move(dependencies))
        , m_completion(std::move(completion))
    {
        m_record->preparation = m_stop;
    }

    void run()
    {
        step([&] {
            checkCancellation();
            m_dependencies.resolve([self = shared_from_this()](AutomationHandlerResult<std::shared_ptr<EditorViewModel>> answer) mutable {
                self->step([&] { self->resolved(answer.take()); });
            });
        });
    }

private:
    void resolved(const std::shared_ptr<EditorViewModel>& editor)
    {
        if (!editor || editor->editorSessionID != m_record->projectID || !m_dependencies.isRegistered(*editor))
            throw AutomationCommandError::noEditor();
        if (editor->project->mediaKind != MediaKind::video)
            throw TranscriptionStartError(StartKind::noAudio);
        auto& session = editor->captions().transcriptSession();
        if (*session.phase != TranscriptEditorSession::Phase::idle || session.externalPreparationID)
            throw TranscriptionStartError(StartKind::busy);
        mark(editor->captions().sharedTranscriptSession());
        m_editor = editor;
        m_projectID = editor->project->id;
        m_sourceVideoURL = editor->project->sourceVideoURL;
        m_dependencies.awaitModels(*editor, m_stop.get_token(), continuation(&CaptionJobPreparation::modelsAwaited));
    }

    void modelsAwaited()
    {
        checkCancellation();
        auto editor = m_editor.lock();
        if (!editor || !m_dependencies.isRegistered(*editor) || !showsRememberedSource(*editor))
            throw TranscriptionStartError(StartKind::notReady);
        m_dependencies.prepare(*editor, m_stop.get_token(), continuation(&CaptionJobPreparation::prepared));
    }

    void prepared()
    {
        checkCancellation();
        auto editor = m_editor.lock();
        if (!editor || !isStillThisJobsEditor(*editor))
            throw TranscriptionStartError(StartKind::notReady);
        // The completion keeps the record alive for as long as its generation runs.
        const Uuid runID = m_dependencies.start(
            *editor, [record = m_record](const TranscriptGenerationOutcome& outcome) { record->finish(outcome); }, m_stop.get_token());
        m_record->started(runID, editor);
        m_record->preparation.reset();
        unmark();
        end();
    }

    // What must still hold after the source preparation for generation to start for this job.
    bool isStillThisJobsEditor(const EditorViewModel& editor) const
    {
        auto state = m_state.lock();
        if (!state || !m_dependencies.isRegistered(editor) || editor.editorSessionID != m_record->projectID || !showsRememberedSource(editor))
            return false;
        const auto& jobs = state->automationSessionContext.captionJobsByID;
        const auto found = jobs.find(m_record->jobID);
        return found != jobs.end() && found->second == m_record && m_record->state() == Record::State::preparing;
    }

    bool showsRememberedSource(const EditorViewModel& editor) const
    {
        return editor.project->id == m_projectID && editor.project->sourceVideoURL == m_sourceVideoURL;
    }

    void checkCancellation() const { CancellationError::throwIfRequested(m_stop.get_token()); }

    // The session is this job's while it prepares; the session's cancel reaches the job through the
    // hook for as long as the record lives.
    void mark(const std::shared_ptr<TranscriptEditorSession>& session)
    {
        session->externalPreparationID = m_record->claimID;
        session->cancelExternalPreparation = [weakRecord = std::weak_ptr(m_record)](Cause cause) {
            if (auto record = weakRecord.lock())
                record->cancelPreparation(cause);
        };
        m_markedSession = session;
    }

    // Another preparation may own the marking by now; its marking stays.
    void unmark()
    {
        auto session = std::exchange(m_markedSession, {}).lock();
        if (!session || session->externalPreparationID != m_record->claimID)
            return;
        session->externalPreparationID.reset();
        session->cancelExternalPreparation = nullptr;
    }

    void fail(const std::exception_ptr& error)
    {
        unmark();
        if (CancellationError::isCancellation(error) || m_stop.stop_requested() || m_record->preparationCancellation) {
            m_record->finish({ TranscriptGenerationOutcome::Cancelled { m_record->preparationCancellation.value_or(Cause::user) } });
        } else if (!m_record->terminal()) {
            m_record->code = AppStateAutomation::captionJobFailureCode(error);
            m_record->storedState = Record::State::failed;
            m_record->preparation.reset();
            m_record->editor.reset();
        }
        end();
    }

    void end()
    {
        if (auto completion = std::exchange(m_completion, nullptr))
            completion(Result::success(m_record));
    }

    // Runs one step; whatever it throws ends the preparation. A step after the end does nothing.
    template<typename Body>
    void step(Body&& body)
    {
        if (!m_completion)
            return;
        try {
            body();
        } catch (...) {
            fail(std::current_exception());
        }
    }

    // The continuation of an asynchronous dependency: its error ends the preparation, else the next step runs.
    AutomationCaptionJobDependencies::Done continuation(void (CaptionJobPreparation::*next)())
    {
        return [self = shared_from_this(), next](std::exception_ptr error) {
            self->step([&] {
                if (error)
                    std::rethrow_exception(error);
                ((*self).*next)();
            });
        };
    }

    std::weak_ptr<AppStateAutomation> m_state;
    std::shared_ptr<Record> m_record;
    AutomationCaptionJobDependencies m_dependencies;
    AutomationHandlerCompletion<std::shared_ptr<Record>> m_completion;
    std::stop_source m_stop;
    // Held weakly across the waits, so that a job never keeps a closed editor alive.
    std::weak_ptr<EditorViewModel> m_editor;
    std::weak_ptr<TranscriptEditorSession> m_markedSession;
    Uuid m_projectID;
    Url m_sourceVideoURL;
};

}

std::shared_ptr<AutomationCaptionJobRecord> AppStateAutomation::automationClaimCaptionJob(const Uuid& projectID, const Uuid& jobID)
{
    using Kind = AutomationCaptionJobError::Kind;
    auto& jobs = automationSessionContext.captionJobsByID;
    if (const auto found = jobs.find(jobID); found != jobs.end())
        throw AutomationCaptionJobError(found->second->projectID == projectID ? Kind::consumed : Kind::identityMismatch);
    if (jobs.size() >= captionJobCapacity)
        throw AutomationCaptionJobError(Kind::capacity);
    auto record = std::make_shared<Record>(projectID, jobID);
    jobs.emplace(jobID, record);
    return record;
}

void AppStateAutomation::automationStartCaptionJob(const Uuid& projectID, const Uuid& jobID,
    AutomationHandlerCompletion<std::shared_ptr<AutomationCaptionJobRecord>> completion)
{
    automationStartCaptionJob(projectID, jobID, std::nullopt, std::move(completion));
}

void AppStateAutomation::automationStartCaptionJob(const Uuid& projectID, const Uuid& jobID, std::optional<AutomationCaptionJobDependencies> dependencies,
    AutomationHandlerCompletion<std::shared_ptr<AutomationCaptionJobRecord>> completion)
{
    std::shared_ptr<Record> record;
    try {
        record = automationClaimCaptionJob(projectID, jobID);
    } catch (...) {
        return completion(Result::failure(std::current_exception()));
    }
    auto preparation = std::make_shared<CaptionJobPreparation>(std::static_pointer_cast<AppStateAutomation>(shared_from_this()), std::move(record),
        dependencies ? std::move(*dependencies) : automationCaptionJobDependencies(projectID), std::move(completion));
    // A task of its own: the preparation starts after this request's turn, as every later step does.
    environment().mainExecutor.post([preparation] { preparation->run(); });
}

std::shared_ptr<AutomationCaptionJobRecord> AppStateAutomation::automationCaptionJob(const Uuid& projectID, const Uuid& jobID)
{
    const auto& jobs = automationSessionContext.captionJobsByID;
    const auto found = jobs.find(jobID);
    if (found == jobs.end() || found->second->projectID != projectID)
        throw AutomationCaptionJobError(AutomationCaptionJobError::Kind::unknown);
    return found->second;
}

std::string AppStateAutomation::captionJobFailureCode(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const AutomationCaptionJobError& refused) {
        return refused.code();
    } catch (const AutomationCommandError& refused) {
        // A job whose project is not open, or still opening, says so, as every other command does.
        const auto kind = refused.kind();
        if (kind == AutomationCommandError::Kind::projectNotOpen || kind == AutomationCommandError::Kind::projectOpening)
            return std::string(rawValue(refused.reasonCode()));
    } catch (...) {
    }
    return EditorCaptions::transcriptionFailureCode(error);
}

std::string AppStateAutomation::captionJobFailureCode(const std::exception& error)
{
    if (const auto* refused = dynamic_cast<const AutomationCaptionJobError*>(&error))
        return refused->code();
    // The router names a refusal while it handles it: the error in flight, if it is this one, has its
    // whole type, which the editor's mapping needs.
    const auto inFlight = std::current_exception();
    try {
        if (inFlight)
            std::rethrow_exception(inFlight);
    } catch (const std::exception& handled) {
        if (&handled == &error)
            return captionJobFailureCode(inFlight);
    } catch (...) {
    }
    return EditorCaptions::transcriptionFailureCode(nullptr);
}

}
