#include "app/state/flows/recording/RecordingCompletionFlow.h"

#include "app/automation/ledgers/AutomationCaptureOwnershipLedger.h"
#include "app/model/recording/RecordingCompletionOutcome.h"
#include "app/state/AppState.h"
#include "app/state/recorders/ScreenRecorderControl.h"
#include "app/state/rescue/RecordingRescuePresenter.h"
#include "app/state/windows/AppWindow.h"
#include "app/state/windows/EditorWindowStoring.h"
#include "app/state/windows/WindowSystem.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/Clock.h"
#include "platform/log/Log.h"
#include "platform/log/Signposter.h"
#include "platform/text/Localizer.h"

#include <algorithm>
#include <cctype>

namespace kestrovane {

// One recorder's side of the road from a finished recording to an editor.
struct RecordingCompletionFlow::Road {
    RecordingSource source;
    std::string_view completionFailedContext;
    std::string_view projectHandoffFailedContext;
    std::string_view sourceWord;
};

namespace {

RecorderCompletionControl* recorderOf(AppState& state, RecordingSource source)
{
    if (source == RecordingSource::screen)
        return state.screenRecorder().get();
    return state.deviceCaptureRecorder().get();
}

RecordingResultHandler::Input projectInput(AppState& state, RecordingSource source, const std::filesystem::path& url)
{
    RecordingResultHandler::Input input;
    input.movie = Url::fileUrl(url.string());
    if (source == RecordingSource::device) {
        // A device's picture has no cursor, no keystrokes and no window around it.
        input.estimatedDuration = state.deviceCaptureRecorder()->accumulatedWallClock();
        input.recordingPixelScale = 1.0;
        input.windowCornerRadius = 10.0;
        return input;
    }
    auto& recorder = *state.screenRecorder();
    input.estimatedDuration = recorder.accumulatedWallClock();
    input.cursorRecording = recorder.lastCursorRecording();
    input.keystrokeRecording = recorder.lastKeystrokeRecording();
    const auto recorded = recorder.recordingState();
    input.isWindowCapture = recorded.isWindowCapture;
    input.preservesAlpha = recorded.preservesAlpha;
    input.recordingPixelScale = recorded.pixelScale;
    input.windowCornerRadius = recorded.windowCornerRadius;
    input.cursorEmbedded = recorded.cursorEmbedded;
    return input;
}

void recordAutomationCapture(AppState& state, const Project& project, const std::filesystem::path& url)
{
    const Url recording = Url::fileUrl(url.string()).standardizedFileUrl();
    const Uuid key = state.environment().editorWindows.sessionIDForSourceVideoURL(recording).value_or(project.id);
    state.environment().captureOwnershipLedger->record(AutomationCaptureOwnershipLedger::Kind::recording, recording, key);
}

std::string trimmed(const std::string& text)
{
    const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), isSpace);
    auto end = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), isSpace).base();
    return std::string(begin, end);
}

}

// One completion as it goes: who owns it and whether it is kept quiet. The screen's road is timed from
// the outcome until the run is over, whichever way it ends.
struct RecordingCompletionFlow::Run {
    RecordingCompletionFlow& flow;
    Road road;
    bool owned = false;
    bool quiet = false;
    std::optional<Signposter::Interval> interval;

    ~Run()
    {
        if (interval)
            interval->end();
    }

    AppState& state() const { return flow.m_state; }

    // Once quiet, a completion stays quiet; until then a suppression that automation asked for
    // meanwhile is taken up.
    void recomputeQuiet()
    {
        if (!quiet)
            quiet = std::exchange(flow.m_automationClaim.quiet, false);
    }

    bool presentPendingRescue(const std::optional<std::string>& title) const
    {
        if (road.source == RecordingSource::screen)
            return state().recordingRescue().presentPendingRecordingRescueIfAvailable(title, quiet);
        return state().recordingRescue().presentPendingDeviceRecordingRescueIfAvailable(title, quiet);
    }

    // The rescue notice when one is pending, else the message.
    void presentFailure(const std::optional<std::string>& message) const
    {
        if (!presentPendingRescue(message))
            state().presentRecordingStopFailure(message, quiet, road.sourceWord);
    }

    // Moves the recording nobody took into rescue storage, goes home and tells the user: the recording
    // bar, which reads "Starting…" once no recording runs, is gone before the alert that waits for
    // them. A rescue that fails leaves the files with the recorder and its error is what the user reads.
    void rescueAndReturnHome(std::string_view context, std::optional<std::string> message) const
    {
        try {
            recorderOf(state(), road.source)->rescueCompletedRecordingHandoff(context);
        } catch (...) {
            message = errorDescription(std::current_exception());
        }
        state().transitionToHome(true);
        presentFailure(message);
    }

    void finishSavedCompletion(const std::filesystem::path& url, const std::optional<std::string>& noticeMessage, RecordingResultHandler::Outcome built)
    {
        auto& state = this->state();
        if (!built.project) {
            flow.automationResolveRecordingCompletionFailure(owned);
            recomputeQuiet();
            rescueAndReturnHome(road.projectHandoffFailedContext, errorDescription(built.error));
            return;
        }
        Project project = std::move(*built.project);
        project.markers = state.automationSessionContext.recordingMarkers.markers;
        bool automationPath = owned;
        if (flow.m_automationAdoption.adopted) {
            flow.m_automationClaim.owned = false;
            automationPath = true;
        }
        if (automationPath)
            state.automationBinding().awaitProjectRegistration(project.id);
        recomputeQuiet();

        if (!state.services().presentRecordedProject(project)) {
            const Error editorNotOpened(std::string(RecorderCompletionControl::recordingFailedErrorCode),
                Localizer::shared().localizedString("Editor couldn’t be opened"));
            flow.automationResolveRecordingCompletionFailure(automationPath);
            recomputeQuiet();
            rescueAndReturnHome(road.projectHandoffFailedContext, editorNotOpened.message());
            return;
        }
        flow.m_automationAdoption = {};
        if (automationPath && road.source == RecordingSource::screen)
            recordAutomationCapture(state, project, url);

        try {
            recorderOf(state, road.source)->acknowledgeCompletedRecordingHandoff(url);
        } catch (...) {
            // The editor keeps the recording; the next start or quit asks the recorder again, so the
            // recorder does not go on holding it as unowned for the rest of the process.
            flow.m_unacknowledgedHandoff = UnacknowledgedHandoff { road.source, url };
            presentFailure(errorDescription(std::current_exception()));
            return;
        }
        flow.presentCompletionNotice(road.source, noticeMessage, quiet);
    }
};

RecordingCompletionFlow::RecordingCompletionFlow(AppState& state)
    : m_state(state)
{
}

void RecordingCompletionFlow::handleCompletion(const Road& road, const RecordingCompletionOutcome& outcome)
{
    auto run = std::shared_ptr<Run>(new Run { *this, road });
    run->owned = consumeAutomationOwnership();
    run->quiet = std::exchange(m_automationClaim.quiet, false);
    if (road.source == RecordingSource::screen)
        run->interval.emplace(PerformanceSignposts::signposter().beginInterval("RecordingToEditor"));
    if (!recorderOf(m_state, road.source))
        return;

    if (outcome.kind == RecordingCompletionOutcome::Kind::failed || !outcome.url) {
        automationResolveRecordingCompletionFailure(run->owned);
        run->recomputeQuiet();
        run->rescueAndReturnHome(road.completionFailedContext, outcome.noticeMessage);
        return;
    }
    const std::filesystem::path url = *outcome.url;
    m_state.services().makeRecordingProject(projectInput(m_state, road.source, url),
        [weakState = m_state.weak_from_this(), run, url, notice = outcome.noticeMessage](RecordingResultHandler::Outcome built) {
            // With the state gone the recording stays with its recorder, awaiting an owner.
            if (auto state = weakState.lock())
                run->finishSavedCompletion(url, notice, std::move(built));
        });
}

bool RecordingCompletionFlow::consumeAutomationOwnership()
{
    const bool owned = std::exchange(m_automationClaim.owned, false);
    if (owned)
        keepAutomationFallback(m_state.automationBinding().projectID());
    return owned;
}

bool RecordingCompletionFlow::automationAdoptInFlightRecordingCompletion(bool isFinalizingStop, bool hasCompletedRecordingAwaitingOwnership,
    const std::optional<Uuid>& fallbackProjectID)
{
    if (!isFinalizingStop && !hasCompletedRecordingAwaitingOwnership)
        return false;
    if (!m_automationAdoption.adopted) {
        m_automationAdoption.adopted = true;
        // A second adoption keeps the project recorded at the first.
        keepAutomationFallback(fallbackProjectID ? fallbackProjectID : m_state.automationBinding().projectID());
    }
    m_state.automationBinding().awaitRecordingOutput();
    m_automationClaim = { .owned = true, .quiet = true };
    return true;
}

void RecordingCompletionFlow::automationDiscardTrackedRecordingCompletion()
{
    m_automationClaim = {};
    m_automationAdoption = {};
}

void RecordingCompletionFlow::keepAutomationFallback(const std::optional<Uuid>& projectID)
{
    if (m_automationAdoption.hasFallback)
        return;
    m_automationAdoption.hasFallback = true;
    m_automationAdoption.fallbackProjectID = projectID;
}

bool RecordingCompletionFlow::automationResolveRecordingCompletionFailure(bool initiallyOwned)
{
    if (m_automationAdoption.adopted)
        m_automationClaim.owned = false;
    else if (!initiallyOwned)
        return false;
    const auto fallback = std::exchange(m_automationAdoption, {}).fallbackProjectID;
    m_state.automationBinding().restoreProjectSelection(fallback);
    return true;
}

void RecordingCompletionFlow::handleRecordingCompletion(const RecordingCompletionOutcome& outcome)
{
    static constexpr Road screen { RecordingSource::screen, "screenRecording-completionFailed", "screenRecording-projectHandoffFailed", "screen" };
    handleCompletion(screen, outcome);
}

void RecordingCompletionFlow::handleDeviceRecordingCompletion(const RecordingCompletionOutcome& outcome)
{
    static constexpr Road device { RecordingSource::device, "deviceRecording-completionFailed", "deviceRecording-projectHandoffFailed", "device" };
    handleCompletion(device, outcome);
}

void RecordingCompletionFlow::presentCompletionNotice(RecordingSource source, const std::optional<std::string>& message, bool quiet)
{
    auto* recorder = recorderOf(m_state, source);
    const auto salvaged = recorder ? recorder->salvagedSegmentRescueNotice() : std::nullopt;
    presentNoticeIfNeeded(message, quiet, [weakState = m_state.weak_from_this(), source, salvaged] {
        auto state = weakState.lock();
        if (!state || !salvaged)
            return;
        if (auto* recorder = recorderOf(*state, source))
            recorder->acknowledgeSalvagedSegmentRescueNotice(*salvaged);
    });
}

void RecordingCompletionFlow::presentNoticeIfNeeded(const std::optional<std::string>& message, bool automationOwned, std::function<void()> afterDismissed)
{
    if (!message)
        return;
    const std::string text = trimmed(*message);
    if (text.empty())
        return;
    if (automationOwned) {
        AppState::automationLogger().error("[auto] recording completion warning not shown as a modal: " + std::string(redactedLogValue),
            { privateField("message", text) });
        return;
    }
    m_state.services().presentRecordingNoticeSheet(Localizer::shared().localizedString("Recording saved with a warning"), text,
        noticeSheetHostWindow(), [afterDismissed = std::move(afterDismissed)] {
            if (afterDismissed)
                afterDismissed();
        });
}

void RecordingCompletionFlow::presentDeviceRecordingCompletionNotice(const std::optional<std::string>& message, bool automationOwned)
{
    presentCompletionNotice(RecordingSource::device, message, automationOwned);
}

std::shared_ptr<AppWindow> RecordingCompletionFlow::noticeSheetHostWindow() const
{
    // The desktop knows no main window apart from the key one: the key window, then the hot-key window.
    const auto& windows = m_state.environment().windowSystem;
    for (const auto& candidate : { windows ? windows->keyWindow() : nullptr, m_state.mainWindowForHotkey() }) {
        if (candidate && candidate->isVisible() && !candidate->hasAttachedSheet())
            return candidate;
    }
    return nullptr;
}

void RecordingCompletionFlow::retryUnacknowledgedHandoff()
{
    if (!m_unacknowledgedHandoff)
        return;
    const auto handoff = *m_unacknowledgedHandoff;
    // Once no editor shows the recording, acknowledging it would hand over a file nobody holds.
    if (!m_state.environment().editorWindows.isSourceVideoURLInUse(Url::fileUrl(handoff.url.string()))) {
        m_unacknowledgedHandoff.reset();
        return;
    }
    auto* recorder = recorderOf(m_state, handoff.source);
    if (!recorder)
        return;
    try {
        recorder->acknowledgeCompletedRecordingHandoff(handoff.url);
        m_unacknowledgedHandoff.reset();
    } catch (const std::exception& error) {
        AppState::editorPresentationLogger().error("Recording hand-off still not acknowledged", { privateField("error", errorDescription(error)) });
    }
}

}
