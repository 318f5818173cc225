#include "app/automation/ledgers/AutomationCaptureOwnershipLedger.h"
#include "app/state/AppState.h"

#include "app/state/recorders/ScreenRecorderControl.h"
#include "app/state/windows/AppWindow.h"
#include "app/state/windows/EditorWindowStoring.h"
#include "app/state/windows/WindowSystem.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/Clock.h"
#include "platform/log/Log.h"
#include "platform/log/Signposter.h"
#include "platform/text/Localizer.h"

#include <cctype>

namespace kestrovane {

namespace {

// One recorder's side of the road from a finished recording to an editor.
struct CompletionRoad {
    AppState::RecordingSource source;
    std::string_view completionFailedContext;
    std::string_view projectHandoffFailedContext;
    std::string_view sourceWord;
};

constexpr CompletionRoad screenRoad { AppState::RecordingSource::screen, "screenRecording-completionFailed",
    "screenRecording-projectHandoffFailed", "screen" };
constexpr CompletionRoad deviceRoad { AppState::RecordingSource::device, "deviceRecording-completionFailed",
    "deviceRecording-projectHandoffFailed", "device" };

RecorderCompletionControl* recorderOf(AppState& state, AppState::RecordingSource source)
{
    if (source == AppState::RecordingSource::screen)
        return state.screenRecorder().get();
    return state.deviceCaptureRecorder().get();
}

// One completion as it goes: who owns it and whether it is kept quiet. The screen's road is timed from
// the outcome until the run is over, whichever way it ends.
struct CompletionRun {
    CompletionRoad road;
    bool owned = false;
    bool quiet = false;
    std::optional<Signposter::Interval> interval;

    ~CompletionRun()
    {
        if (interval)
            interval->end();
    }
};

// Once quiet, a completion stays quiet; until then a suppression that automation asked for meanwhile
// is taken up.
void recomputeQuiet(AppState& state, CompletionRun& run)
{
    if (!run.quiet)
        run.quiet = std::exchange(state.automationSuppressesNextRecordingCompletionUI, false);
}

bool presentPendingRescue(AppState& state, const CompletionRun& run, const std::optional<std::string>& title)
{
    if (run.road.source == AppState::RecordingSource::screen)
        return state.presentPendingRecordingRescueIfAvailable(title, run.quiet);
    return state.presentPendingDeviceRecordingRescueIfAvailable(title, run.quiet);
}

// The rescue notice when one is pending, else the message.
void presentFailure(AppState& state, const CompletionRun& run, const std::optional<std::string>& message)
{
    if (!presentPendingRescue(state, run, message))
        state.presentRecordingStopFailure(message, run.quiet, run.road.sourceWord);
}

// Moves the recording nobody took into rescue storage, tells the user and goes home. A rescue that
// fails leaves the files with the recorder and its error is what the user reads.
void rescueAndReturnHome(AppState& state, const CompletionRun& run, std::string_view context, std::optional<std::string> message)
{
    try {
        recorderOf(state, run.road.source)->rescueCompletedRecordingHandoff(context);
    } catch (...) {
        message = errorDescription(std::current_exception());
    }
    presentFailure(state, run, message);
    state.transitionToHome(true);
}

RecordingResultHandler::Input projectInput(AppState& state, const CompletionRoad& road, const std::filesystem::path& url)
{
    RecordingResultHandler::Input input;
    input.movie = Url::fileUrl(url.string());
    if (road.source == AppState::RecordingSource::device) {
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
    return input;
}

void recordAutomationCapture(AppState& state, const Project& project, const std::filesystem::path& url)
{
    const Url recording = Url::fileUrl(url.string()).standardizedFileUrl();
    const Uuid key = state.environment().editorWindows.sessionIDForSourceVideoURL(recording).value_or(project.id);
    state.environment().captureOwnershipLedger->record(AutomationCaptureOwnershipLedger::Kind::recording, recording, key);
}

// The notice of the finished recording; the salvaged-segment notice pending now is the one it
// reports, acknowledged once the user closed it.
void presentCompletionNotice(AppState& state, AppState::RecordingSource source, const std::optional<std::string>& message, bool quiet)
{
    auto* recorder = recorderOf(state, source);
    const auto salvaged = recorder ? recorder->salvagedSegmentRescueNotice() : std::nullopt;
    state.presentRecordingCompletionNoticeIfNeeded(message, quiet, [weakState = state.weak_from_this(), source, salvaged] {
        auto state = weakState.lock();
        if (!state || !salvaged)
            return;
        if (auto* recorder = recorderOf(*state, source))
            recorder->acknowledgeSalvagedSegmentRescueNotice(*salvaged);
    });
}

void finishSavedCompletion(AppState& state, const std::shared_ptr<CompletionRun>& run, const std::filesystem::path& url,
    const std::optional<std::string>& noticeMessage, RecordingResultHandler::Outcome built)
{
    if (!built.project) {
        state.automationResolveRecordingCompletionFailure(run->owned);
        recomputeQuiet(state, *run);
        rescueAndReturnHome(state, *run, run->road.projectHandoffFailedContext, errorDescription(built.error));
        return;
    }
    Project project = std::move(*built.project);
    auto& session = state.automationSessionContext;
    project.markers = session.recordingMarkers.markers;
    bool automationPath = run->owned;
    if (session.hasAdoptedRecordingCompletion) {
        state.automationOwnsNextRecordingCompletion = false;
        automationPath = true;
    }
    if (automationPath)
        state.automationBinding().awaitProjectRegistration(project.id);
    recomputeQuiet(state, *run);

    if (!state.services().presentRecordedProject(project)) {
        const Error editorNotOpened(std::string(RecorderCompletionControl::recordingFailedErrorCode),
            Localizer::shared().localizedString("Editor couldn’t be opened"));
        state.automationResolveRecordingCompletionFailure(automationPath);
        recomputeQuiet(state, *run);
        rescueAndReturnHome(state, *run, run->road.projectHandoffFailedContext, editorNotOpened.message());
        return;
    }
    session.hasAdoptedRecordingCompletion = false;
    session.hasRecordingCompletionFallback = false;
    session.recordingCompletionFallbackProjectID.reset();
    if (automationPath && run->road.source == AppState::RecordingSource::screen)
        recordAutomationCapture(state, project, url);

    try {
        recorderOf(state, run->road.source)->acknowledgeCompletedRecordingHandoff(url);
    } catch (...) {
        // The editor keeps the recording; the next start or quit asks the recorder again, so the
        // recorder does not go on holding it as unowned for the rest of the process.
        state.unacknowledgedRecordingHandoff = AppState::UnacknowledgedRecordingHandoff { run->road.source, url };
        presentFailure(state, *run, errorDescription(std::current_exception()));
        return;
    }
    presentCompletionNotice(state, run->road.source, noticeMessage, run->quiet);
}

void handleCompletion(AppState& state, const CompletionRoad& road, const RecordingCompletionOutcome& outcome)
{
    auto run = std::make_shared<CompletionRun>();
    run->road = road;
    run->owned = state.consumeAutomationRecordingCompletionOwnership();
    run->quiet = std::exchange(state.automationSuppressesNextRecordingCompletionUI, false);
    if (road.source == AppState::RecordingSource::screen)
        run->interval.emplace(PerformanceSignposts::signposter().beginInterval("RecordingToEditor"));
    if (!recorderOf(state, road.source))
        return;

    if (outcome.kind == RecordingCompletionOutcome::Kind::failed || !outcome.url) {
        state.automationResolveRecordingCompletionFailure(run->owned);
        recomputeQuiet(state, *run);
        rescueAndReturnHome(state, *run, road.completionFailedContext, outcome.noticeMessage);
        return;
    }
    const std::filesystem::path url = *outcome.url;
    state.services().makeRecordingProject(projectInput(state, road, url),
        [weakState = state.weak_from_this(), run, url, notice = outcome.noticeMessage](RecordingResultHandler::Outcome built) {
            // With the state gone the recording stays with its recorder, awaiting an owner.
            if (auto state = weakState.lock())
                finishSavedCompletion(*state, run, url, notice, std::move(built));
        });
}

std::string trimmed(const std::string& text)
{
    const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), isSpace);
    auto end = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), isSpace).base();
    return std::string(begin, end);
}

}

bool AppState::consumeAutomationRecordingCompletionOwnership()
{
    const bool owned = std::exchange(automationOwnsNextRecordingCompletion, false);
    if (owned && !automationSessionContext.hasRecordingCompletionFallback) {
        automationSessionContext.hasRecordingCompletionFallback = true;
        automationSessionContext.recordingCompletionFallbackProjectID = automationBinding().projectID();
    }
    return owned;
}

void AppState::handleRecordingCompletion(const RecordingCompletionOutcome& outcome)
{
    handleCompletion(*this, screenRoad, outcome);
}

void AppState::handleDeviceRecordingCompletion(const RecordingCompletionOutcome& outcome)
{
    handleCompletion(*this, deviceRoad, outcome);
}

void AppState::presentRecordingCompletionNoticeIfNeeded(const std::optional<std::string>& message, bool automationOwned,
    std::function<void()> afterDismissed)
{
    if (!message)
        return;
    const std::string text = trimmed(*message);
    if (text.empty())
        return;
    if (automationOwned) {
        automationLogger().error("[auto] recording completion warning not shown as a modal: " + std::string(redactedLogValue),
            { privateField("message", text) });
        return;
    }
    services().presentRecordingNoticeSheet(Localizer::shared().localizedString("Recording saved with a warning"), text, noticeSheetHostWindow(),
        [afterDismissed = std::move(afterDismissed)] {
            if (afterDismissed)
                afterDismissed();
        });
}

void AppState::presentDeviceRecordingCompletionNotice(const std::optional<std::string>& message, bool automationOwned)
{
    presentCompletionNotice(*this, RecordingSource::device, message, automationOwned);
}

std::shared_ptr<AppWindow> AppState::noticeSheetHostWindow() const
{
    // The desktop knows no main window apart from the key one: the key window, then the hot-key window.
    const auto& windows = m_environment.windowSystem;
    for (const auto& candidate : { windows ? windows->keyWindow() : nullptr, mainWindowForHotkey() }) {
        if (candidate && candidate->isVisible() && !candidate->hasAttachedSheet())
            return candidate;
    }
    return nullptr;
}

void AppState::retryUnacknowledgedRecordingHandoff()
{
    if (!unacknowledgedRecordingHandoff)
        return;
    const auto handoff = *unacknowledgedRecordingHandoff;
    // Once no editor shows the recording, acknowledging it would hand over a file nobody holds.
    if (!m_environment.editorWindows.isSourceVideoURLInUse(Url::fileUrl(handoff.url.string()))) {
        unacknowledgedRecordingHandoff.reset();
        return;
    }
    auto* recorder = recorderOf(*this, handoff.source);
    if (!recorder)
        return;
    try {
        recorder->acknowledgeCompletedRecordingHandoff(handoff.url);
        unacknowledgedRecordingHandoff.reset();
    } catch (const std::exception& error) {
        editorPresentationLogger().error("Recording hand-off still not acknowledged", { privateField("error", errorDescription(error)) });
    }
}

}
