#include "app/shell/AppDelegate.h"

#include "app/capture/errors/RecordingError.h"
#include "app/capture/session/TerminableRecorder.h"
#include "app/editor/saving/ProjectSaveActivity.h"
#include "app/shell/quit/QuitDuringExportReview.h"
#include "app/state/AppState.h"
#include "app/state/flows/recording/RecordingCompletionFlow.h"
#include "app/state/windows/EditorWindowStoring.h"
#include "app/storage/durable/ExportOutputPathRegistry.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/storage/recordings/KeptTerminationRecordingNote.h"
#include "app/storage/recordings/TerminationRecordingFileIO.h"
#include "app/model/project/ProjectNaming.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/fs/FileSystem.h"
#include "platform/log/LogField.h"
#include "platform/text/Localizer.h"

#include <algorithm>
#include <chrono>

namespace kestrovane {

namespace {

constexpr double inFlightDeliveryLimitSeconds = 60;
constexpr double inFlightDeliveryPollSeconds = 0.05;
// How long a quit without asking waits for the exports it stopped to take their files away.
constexpr double exportWindDownLimitSeconds = 10;

// The quit's alerts in one table, each with its buttons in order; the first button is the default.
enum class TerminationAlert { confirmStop, stopFailed, saveFailed };

QuitDuringExportReview::Alert terminationAlert(TerminationAlert alert, const Localizer& bundle)
{
    struct Row {
        TerminationAlert alert;
        const char* messageText;
        const char* informativeText;
        std::vector<const char*> buttons;
    };
    static const Row rows[] = {
        { TerminationAlert::confirmStop, "Stop recording and quit?",
            "Kestrovane is still recording. It will stop the recording and save it in Videos > Kestrovane before quitting.",
            { "Stop Recording and Quit", "Keep Recording" } },
        { TerminationAlert::stopFailed, "Recording couldn’t be stopped safely",
            "Kestrovane couldn’t safely stop the current recording. The app will stay open so you can try again.", { "OK" } },
        { TerminationAlert::saveFailed, "Recording saved in Kestrovane",
            "Kestrovane couldn’t move the recording to your Videos folder. The recording is still ready to save, so the app will stay open.",
            { "OK" } },
    };
    const auto& row = *std::find_if(std::begin(rows), std::end(rows), [&](const Row& candidate) { return candidate.alert == alert; });
    QuitDuringExportReview::Alert made { bundle.localizedString(row.messageText), bundle.localizedString(row.informativeText), {} };
    for (const char* button : row.buttons)
        made.buttons.push_back({ bundle.localizedString(button) });
    return made;
}

int present(AppAlertPresenter& alerts, const QuitDuringExportReview::Alert& alert)
{
    return alerts.presentChoices(alert.messageText, alert.informativeText, alert.buttons, AppAlertPresenter::Style::warning);
}

bool qualifiesForTermination(const TerminableRecorder* recorder)
{
    return recorder && (recorder->isRecording() || recorder->isFinalizingStop() || recorder->hasCompletedRecordingAwaitingOwnership());
}

bool isDeliveringRecording(const TerminableRecorder& recorder)
{
    return recorder.isFinalizingStop() || recorder.hasCompletedRecordingAwaitingOwnership();
}

std::optional<RecordingError::Kind> recordingErrorKind(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RecordingError& recordingError) {
        return recordingError.kind();
    } catch (...) {
        return std::nullopt;
    }
}

AppDelegate* alive(const std::weak_ptr<AppDelegate*>& weak)
{
    auto strong = weak.lock();
    return strong ? *strong : nullptr;
}

}

AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate(TerminationReply reply, TerminationManner manner)
{
    if (!isRuntimePermitted()) {
        const bool pristine = !m_services.permitsPristineTermination || m_services.permitsPristineTermination();
        return pristine ? TerminateReply::now : TerminateReply::cancel;
    }
    if (m_terminateAfterRecordingStop)
        return TerminateReply::now;
    if (manner == TerminationManner::unattended && !std::exchange(m_unattendedTermination, true))
        m_terminationLogger.info("Asked to end by the system; quitting without asking");
    // From now on the quit under way asks nothing and goes on to the end: it answers for this request.
    if (m_unattendedTermination && (m_recordingTerminationTask || m_projectSaveTerminationTask || m_unattendedTerminationTask))
        return TerminateReply::cancel;
    // A recording an editor took over whose acknowledgement failed earlier gets one more try, so that
    // the recorder below is not still counted as holding it.
    appState().recordingCompletion().retryUnacknowledgedHandoff();
    auto* recorder = recorderForTermination();
    if (!recorder) {
        if (appState().recordingGates().isRecordingLifecycleOccupied()) {
            m_terminationLogger.info("Quit deferred while recording lifecycle is preparing or transitioning");
            if (!m_unattendedTermination)
                return TerminateReply::cancel;
            m_unattendedTerminationTask = true;
            awaitSettledRecordingLifecycle(m_services.clock.continuousNow() + inFlightDeliveryLimitSeconds, std::move(reply));
            return TerminateReply::later;
        }
        if (projectSaves().inFlightCount() == 0) {
            if (!m_unattendedTermination)
                return reviewExportsAndUnsavedChanges() ? TerminateReply::now : TerminateReply::cancel;
            m_unattendedTerminationTask = true;
            m_services.mainExecutor.post([weak = std::weak_ptr(m_self), reply = std::move(reply)] {
                auto* self = alive(weak);
                if (!self)
                    return reply(false);
                self->windUpWithoutAsking(self->replyEndingTask(reply, &AppDelegate::m_unattendedTerminationTask));
            });
            return TerminateReply::later;
        }
        if (m_projectSaveTerminationTask)
            return TerminateReply::cancel;
        m_projectSaveTerminationTask = true;
        startPendingSavesTask(std::move(reply));
        return TerminateReply::later;
    }
    if (m_recordingTerminationTask)
        return TerminateReply::cancel;
    if (isDeliveringRecording(*recorder)) {
        m_recordingTerminationTask = true;
        startInFlightDeliveryTask(*recorder, std::move(reply));
        return TerminateReply::later;
    }
    // Without anyone to ask, the answer is the alert's first: stop the recording, keep it and quit.
    auto& alerts = appState().environment().alerts;
    if (!m_unattendedTermination && present(alerts, terminationAlert(TerminationAlert::confirmStop, Localizer::shared())) != 0)
        return TerminateReply::cancel;
    m_recordingTerminationTask = true;
    startStopAndSaveTask(*recorder, std::move(reply));
    return TerminateReply::later;
}

void AppDelegate::awaitSettledRecordingLifecycle(double deadline, TerminationReply reply)
{
    m_services.mainExecutor.postAfter(inFlightDeliveryPollSeconds, [weak = std::weak_ptr(m_self), deadline, reply = std::move(reply)]() mutable {
        auto* self = alive(weak);
        if (!self)
            return reply(false);
        const bool settled = !self->appState().recordingGates().isRecordingLifecycleOccupied();
        if (!settled && self->m_services.clock.continuousNow() < deadline)
            return self->awaitSettledRecordingLifecycle(deadline, std::move(reply));
        if (!settled) {
            self->m_terminationLogger.error("Recording lifecycle still preparing at the quit's limit; quitting without it");
            return self->windUpWithoutAsking(self->replyEndingTask(std::move(reply), &AppDelegate::m_unattendedTerminationTask));
        }
        self->m_unattendedTerminationTask = false;
        // Decided afresh, now that a recording has started or nothing is starting any more; the one
        // reply goes to whatever that decision started.
        switch (self->applicationShouldTerminate(reply, TerminationManner::unattended)) {
        case TerminateReply::now:
            return reply(true);
        case TerminateReply::cancel:
            return reply(false);
        case TerminateReply::later:
            return;
        }
    });
}

TerminableRecorder* AppDelegate::recorderForTermination() const
{
    for (const auto* source : { &m_services.screenTerminableRecorder, &m_services.deviceTerminableRecorder }) {
        auto* recorder = *source ? (*source)() : nullptr;
        if (qualifiesForTermination(recorder))
            return recorder;
    }
    return nullptr;
}

// Every task starts on a later turn of the main thread, so its reply always follows the reply of later.
void AppDelegate::startPendingSavesTask(TerminationReply reply)
{
    m_services.mainExecutor.post([weak = std::weak_ptr(m_self), reply = std::move(reply)]() mutable {
        auto* self = alive(weak);
        if (!self)
            return reply(false);
        self->projectSaves().waitUntilIdle([weak, reply = std::move(reply), &executor = self->m_services.mainExecutor]() mutable {
            executor.post([weak, reply = std::move(reply)] {
                auto* self = alive(weak);
                if (!self)
                    return reply(false);
                const auto answer = self->replyEndingTask(reply, &AppDelegate::m_projectSaveTerminationTask);
                if (!self->m_unattendedTermination && self->appState().recordingGates().isRecordingLifecycleOccupied())
                    return answer(false);
                self->reviewBeforeTermination(answer);
            });
        });
    });
}

void AppDelegate::startInFlightDeliveryTask(TerminableRecorder& recorder, TerminationReply reply)
{
    m_services.mainExecutor.post([weak = std::weak_ptr(m_self), &recorder, reply = std::move(reply)]() mutable {
        auto* self = alive(weak);
        if (!self)
            return reply(false);
        self->awaitInFlightDeliveryForTermination(recorder, std::move(reply));
    });
}

void AppDelegate::awaitInFlightDeliveryForTermination(TerminableRecorder& recorder, TerminationReply reply)
{
    waitForInFlightRecordingDelivery(recorder, [weak = std::weak_ptr(m_self), reply = std::move(reply)](bool delivered) {
        auto* self = alive(weak);
        if (!self)
            return reply(false);
        self->finishInFlightDelivery(delivered, reply);
    });
}

void AppDelegate::finishInFlightDelivery(bool delivered, const TerminationReply& reply)
{
    if (!delivered && m_unattendedTermination)
        m_terminationLogger.error("In-flight recording delivery didn’t finish before quit timeout; quitting without it");
    if (windUpInsteadOfStaying(reply))
        return;
    if (delivered) {
        m_terminationLogger.info("Existing recording stop finished delivery at quit; staying open for review");
        appState().environment().editorWindows.requestApplicationTerminationReview();
    } else {
        m_terminationLogger.error("In-flight recording delivery didn’t finish before quit timeout; staying open");
        showRecordingStopFailedAlert();
    }
    reply(false);
    m_recordingTerminationTask = false;
}

void AppDelegate::startStopAndSaveTask(TerminableRecorder& recorder, TerminationReply reply)
{
    m_services.mainExecutor.post([weak = std::weak_ptr(m_self), &recorder, reply = std::move(reply)]() mutable {
        if (!alive(weak))
            return reply(false);
        recorder.stopRecordingForTermination([weak, &recorder, reply = std::move(reply)](TerminableRecorder::StopResult result) mutable {
            auto* self = alive(weak);
            if (!self)
                return reply(false);
            if (auto* error = std::get_if<std::exception_ptr>(&result))
                return self->handleTerminationStopFailure(recorder, *error, std::move(reply));
            auto url = std::get<std::filesystem::path>(result);
            auto notice = recorder.consumeRecordingCompletionNoticeMessage(std::nullopt);
            self->saveTerminatingRecording(url,
                [weak, &recorder, url, notice, reply = std::move(reply)](std::optional<std::filesystem::path> saved, std::exception_ptr error) mutable {
                    auto* self = alive(weak);
                    if (!self)
                        return reply(false);
                    self->handleTerminationSave(recorder, url, notice, saved, error, std::move(reply));
                });
        });
    });
}

void AppDelegate::handleTerminationSave(TerminableRecorder& recorder, const std::filesystem::path& url, const std::optional<std::string>& notice,
    const std::optional<std::filesystem::path>& saved, const std::exception_ptr& saveError, TerminationReply reply)
{
    if (!saved) {
        m_terminationLogger.error("Recording finalized but save before quit failed: %{private}s", { privateField("error", errorDescription(saveError)) });
        // Without anyone to take it over in an editor, the recording stays where the recorder wrote it.
        if (windUpInsteadOfStaying(reply))
            return;
        recorder.notifyRecordingCompletion(RecordingCompletionOutcome::saved(url, notice));
        present(appState().environment().alerts, terminationAlert(TerminationAlert::saveFailed, Localizer::shared()));
        reply(false);
        m_recordingTerminationTask = false;
        return;
    }
    // The file is already in the videos folder: a failed acknowledgement must not turn a kept
    // recording into a failed stop that keeps the application open over a file that has moved.
    try {
        recorder.acknowledgeCompletedRecordingHandoff(url);
    } catch (const std::exception& error) {
        m_terminationLogger.error("Recording saved before quit, but its hand-off couldn’t be acknowledged: %{private}s",
            { privateField("error", errorDescription(error)) });
    }
    if (!m_unattendedTermination)
        appState().recordingCompletion().presentNoticeIfNeeded(notice, false, {});
    else
        rememberKeptRecordingForNextLaunch(*saved);
    m_terminationLogger.info("Recording finalized before quit: %{private}s", { privateField("file", saved->filename().string()) });
    finishRecordingTerminationAfterPendingSaves(std::move(reply));
}

// No one is there to be told now: the next launch tells where the recording went.
void AppDelegate::rememberKeptRecordingForNextLaunch(const std::filesystem::path& saved)
{
    try {
        KeptTerminationRecordingNote::remember(saved, *m_services.defaults);
    } catch (const std::exception& error) {
        m_terminationLogger.error("The recording kept at quit couldn’t be noted for the next launch: %{private}s",
            { privateField("error", errorDescription(error)) });
    }
}

void AppDelegate::finishRecordingTerminationAfterPendingSaves(TerminationReply reply)
{
    // The recording is over: its bar goes, rather than stay on "Starting…" while the quit waits for
    // saves or for an editor's answer.
    appState().transitionToHome(false);
    canTerminateAfterPendingProjectSaves([weak = std::weak_ptr(m_self), reply = std::move(reply)](bool ok) {
        auto* self = alive(weak);
        if (!self)
            return reply(false);
        if (ok)
            self->m_terminateAfterRecordingStop = true;
        else if (!self->hasVisibleEditorWindow())
            self->appState().presentHomeToolbar(false, HomeToolbarDisplayIntent::current());
        reply(ok);
        self->m_recordingTerminationTask = false;
    });
}

void AppDelegate::handleTerminationStopFailure(TerminableRecorder& recorder, const std::exception_ptr& error, TerminationReply reply)
{
    const auto kind = recordingErrorKind(error);
    if (kind == RecordingError::Kind::emptyRecording) {
        m_terminationLogger.info("Recording produced no output before quit; discarding and quitting");
        return finishRecordingTerminationAfterPendingSaves(std::move(reply));
    }
    if (kind == RecordingError::Kind::notRecording && isDeliveringRecording(recorder))
        return awaitInFlightDeliveryForTermination(recorder, std::move(reply));
    if (kind != RecordingError::Kind::notRecording)
        m_terminationLogger.error("Recording stop before quit failed: %{private}s", { privateField("error", errorDescription(error)) });
    // Without anyone to ask, the recording is left to its recorder and to the next launch's rescue.
    if (windUpInsteadOfStaying(reply))
        return;
    if (kind != RecordingError::Kind::notRecording) {
        showRecordingStopFailedAlert();
    } else if (recorder.isRecording()) {
        m_terminationLogger.error("Recording busy (non-terminal finalize) at quit; staying open");
        showRecordingStopFailedAlert();
    } else {
        m_terminationLogger.info("Recording stop won quit race; staying open for completed-output review");
        appState().environment().editorWindows.requestApplicationTerminationReview();
    }
    reply(false);
    m_recordingTerminationTask = false;
}

void AppDelegate::waitForInFlightRecordingDelivery(TerminableRecorder& recorder, std::function<void(bool)> delivered)
{
    pollInFlightRecordingDelivery(recorder, m_services.clock.continuousNow() + inFlightDeliveryLimitSeconds, std::move(delivered));
}

void AppDelegate::pollInFlightRecordingDelivery(TerminableRecorder& recorder, double deadline, std::function<void(bool)> delivered)
{
    if (!isDeliveringRecording(recorder))
        return delivered(true);
    if (m_services.clock.continuousNow() >= deadline)
        return delivered(false);
    m_services.mainExecutor.postAfter(inFlightDeliveryPollSeconds, [weak = std::weak_ptr(m_self), &recorder, deadline, delivered = std::move(delivered)] {
        auto* self = alive(weak);
        if (!self)
            return delivered(false);
        self->pollInFlightRecordingDelivery(recorder, deadline, delivered);
    });
}

void AppDelegate::saveTerminatingRecording(const std::filesystem::path& url,
    std::function<void(std::optional<std::filesystem::path>, std::exception_ptr)> completion)
{
    // Named as the recording file-name setting names every recording.
    TerminationRecordingSaveRequest request { url, defaultProjectName(MediaKind::video, m_services.clock.wallNow(), *m_services.defaults) };
    auto save = m_services.saveTerminationRecording ? m_services.saveTerminationRecording : [](const TerminationRecordingSaveRequest& request) {
        return TerminationRecordingFileIO::save(request, std::nullopt, FileSystem::real(), &SharedRecoveryProcessLease::shared());
    };
    m_services.workers.submit([request, save = std::move(save), weak = std::weak_ptr(m_self), &executor = m_services.mainExecutor,
                                  completion = std::move(completion)]() mutable {
        std::optional<TerminationRecordingSaveResult> result;
        std::exception_ptr error;
        try {
            result = save(request);
        } catch (...) {
            error = std::current_exception();
        }
        executor.post([weak, result = std::move(result), error, completion = std::move(completion)] {
            auto* self = alive(weak);
            if (!result || !self)
                return completion(std::nullopt, error ? error : std::make_exception_ptr(std::runtime_error("the application is quitting")));
            for (const auto& warning : result->warnings) {
                const bool moveFailed = warning.kind == TerminationRecordingSaveWarning::Kind::sameVolumeMoveFailed;
                self->m_terminationLogger.error(moveFailed
                        ? "Quit-time same-volume recording rename failed; retried through durable replacement copy: %{private}s"
                        : "Quit-time recording source cleanup deferred after durable save: %{private}s",
                    { privateField("error", warning.description) });
            }
            completion(result->savedURL, nullptr);
        });
    });
}

void AppDelegate::canTerminateAfterPendingProjectSaves(std::function<void(bool)> completion)
{
    projectSaves().waitUntilIdle([weak = std::weak_ptr(m_self), &executor = m_services.mainExecutor, completion = std::move(completion)]() mutable {
        executor.post([weak, completion = std::move(completion)] {
            auto* self = alive(weak);
            if (!self)
                return completion(false);
            if (!self->m_unattendedTermination && self->appState().recordingGates().isRecordingLifecycleOccupied()) {
                self->m_terminationLogger.info("Quit cancelled because a new recording lifecycle started while waiting for project saves");
                return completion(false);
            }
            self->reviewBeforeTermination(std::move(completion));
        });
    });
}

void AppDelegate::reviewBeforeTermination(std::function<void(bool)> completion)
{
    if (m_unattendedTermination)
        return windUpWithoutAsking(std::move(completion));
    completion(reviewExportsAndUnsavedChanges());
}

bool AppDelegate::reviewExportsAndUnsavedChanges()
{
    auto review = QuitDuringExportReview::begin();
    if (!review)
        return false;
    followEditorCloseSteps();
    // A quit that goes on after an editor's answer does not ask again about the exports the user
    // already agreed to stop for it.
    auto stoppedBefore = std::exchange(m_quitStoppedExports, {});
    m_quitAwaitsEditorAnswer = false;
    const auto exportsBefore = activeExportOutputLeaseGenerations();
    const bool agreedBefore = std::includes(stoppedBefore.begin(), stoppedBefore.end(), exportsBefore.begin(), exportsBefore.end());
    if (!exportsBefore.empty() && !agreedBefore) {
        const auto answer = present(appState().environment().alerts, QuitDuringExportReview::makeAlert(Localizer::shared()));
        if (answer != QuitDuringExportReview::stopExportAndQuitButton)
            return false;
    }
    m_editorAskedDuringReview = false;
    if (!appState().environment().editorWindows.requestApplicationTerminationReview()) {
        if (m_editorAskedDuringReview) {
            m_quitAwaitsEditorAnswer = true;
            m_quitStoppedExports = exportsBefore;
            m_terminationLogger.info("Quit waits for the answer of an editor with unsaved changes");
        }
        return false;
    }
    if (appState().recordingGates().isRecordingLifecycleOccupied() || projectSaves().inFlightCount() > 0)
        return false;
    // An export that began while the user answered stops the quit; one that ended meanwhile does not.
    const auto exportsAfter = activeExportOutputLeaseGenerations();
    return std::includes(exportsBefore.begin(), exportsBefore.end(), exportsAfter.begin(), exportsAfter.end());
}

void AppDelegate::followEditorCloseSteps()
{
    if (m_editorCloseSteps.isConnected() || !m_services.editorCloseSteps)
        return;
    m_editorCloseSteps = m_services.editorCloseSteps->connect([this](EditorWindowStoring::CloseStep step) { editorCloseStepped(step); });
}

void AppDelegate::editorCloseStepped(EditorWindowStoring::CloseStep step)
{
    using Step = EditorWindowStoring::CloseStep;
    if (step == Step::asking) {
        m_editorAskedDuringReview = true;
        return;
    }
    if (!std::exchange(m_quitAwaitsEditorAnswer, false))
        return;
    if (step == Step::kept) {
        m_quitStoppedExports.clear();
        m_terminationLogger.info("Quit cancelled: an editor with unsaved changes stays open");
        return;
    }
    // On the next turn, once the window's close has been handled: the next editor asks, or the
    // application quits.
    m_services.mainExecutor.post([weak = std::weak_ptr(m_self)] {
        auto* self = alive(weak);
        if (self && self->m_services.requestTermination)
            self->m_services.requestTermination();
    });
}

void AppDelegate::windUpWithoutAsking(std::function<void(bool)> completion)
{
    m_quitAwaitsEditorAnswer = false;
    auto& editors = appState().environment().editorWindows;
    const auto sessions = editors.registeredSessionIDs();
    for (const auto& sessionID : sessions)
        editors.closeEditor(sessionID);
    if (!sessions.empty())
        m_terminationLogger.info("Closed %{public}d editors without asking; their unsaved edits stay as drafts",
            { publicField("editors", static_cast<std::int64_t>(sessions.size())) });
    awaitExportsEnded(m_services.clock.continuousNow() + exportWindDownLimitSeconds, std::move(completion));
}

void AppDelegate::awaitExportsEnded(double deadline, std::function<void(bool)> completion)
{
    if (activeExportOutputLeaseGenerations().empty())
        return completion(true);
    if (m_services.clock.continuousNow() >= deadline) {
        m_terminationLogger.error("Exports still held their output at the quit's limit; quitting");
        return completion(true);
    }
    m_services.mainExecutor.postAfter(inFlightDeliveryPollSeconds, [weak = std::weak_ptr(m_self), deadline, completion = std::move(completion)]() mutable {
        auto* self = alive(weak);
        if (!self)
            return completion(false);
        self->awaitExportsEnded(deadline, std::move(completion));
    });
}

bool AppDelegate::windUpInsteadOfStaying(const TerminationReply& reply)
{
    if (!m_unattendedTermination)
        return false;
    windUpWithoutAsking([weak = std::weak_ptr(m_self), answer = replyEndingTask(reply, &AppDelegate::m_recordingTerminationTask)](bool quits) {
        if (auto* self = alive(weak); self && quits)
            self->m_terminateAfterRecordingStop = true;
        answer(quits);
    });
    return true;
}

std::function<void(bool)> AppDelegate::replyEndingTask(TerminationReply reply, bool AppDelegate::*task)
{
    return [weak = std::weak_ptr(m_self), reply = std::move(reply), task](bool quits) {
        reply(quits);
        if (auto* self = alive(weak))
            self->*task = false;
    };
}

void AppDelegate::showRecordingStopFailedAlert()
{
    present(appState().environment().alerts, terminationAlert(TerminationAlert::stopFailed, Localizer::shared()));
}

ProjectSaveActivity& AppDelegate::projectSaves() const
{
    return m_services.projectSaves ? *m_services.projectSaves : ProjectSaveActivity::shared();
}

std::set<std::uint64_t> AppDelegate::activeExportOutputLeaseGenerations() const
{
    if (m_services.activeExportOutputLeaseGenerations)
        return m_services.activeExportOutputLeaseGenerations();
    return ExportOutputPathRegistry::shared().withState([](auto& state) { return state.activeOutputLeaseGenerations(); });
}

}
