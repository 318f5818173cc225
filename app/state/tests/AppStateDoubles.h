#pragma once

#include "app/model/recording/RecordingCompletionOutcome.h"
#include "app/state/placement/ToolbarPresentationState.h"
#include "app/state/recorders/CaptureFlowCoordinating.h"
#include "app/state/recorders/DeviceRecorderControl.h"
#include "app/state/recorders/HotkeyRegistering.h"
#include "app/state/recorders/ScreenRecorderControl.h"
#include "app/state/screenshots/ScreenshotCapturing.h"
#include "app/state/screenshots/ScreenshotCountdown.h"
#include "app/state/screenshots/ScreenshotHistory.h"
#include "app/state/screenshots/StaticScreenshotWindowSnapshot.h"
#include "app/state/windows/AppWindow.h"
#include "app/state/windows/tests/ScriptedWindowSystem.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/storage/history/ScreenshotError.h"
#include "platform/error/Error.h"
#include "platform/fs/UserTrash.h"
#include "platform/uuid/Uuid.h"

#include <QImage>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <memory>
#include <string>
#include <vector>

namespace kestrovane::test {

// Every step the state asks of its collaborators, in order.
struct StepLog {
    std::vector<std::string> steps;

    void add(std::string step) { steps.push_back(std::move(step)); }
    // The steps since the last call.
    std::vector<std::string> take() { return std::exchange(steps, {}); }
};

class LoggingCaptureFlow : public CaptureFlowCoordinating {
public:
    explicit LoggingCaptureFlow(StepLog& log)
        : m_log(log)
    {
    }
    void triggerAreaScreenshot(AreaSelectionObservability::EntrySource source) override
    {
        m_log.add("trigger area " + std::string(AreaSelectionObservability::name(source)));
    }
    void triggerHotkeyAreaScreenshot() override { m_log.add("trigger hot-key area"); }
    void beginAreaSelectionFromHome() override { m_log.add("begin area selection"); }
    void cancelHotkeyAreaScreenshot(bool keepToolbarHidden) override { m_log.add(keepToolbarHidden ? "cancel hot-key, hidden" : "cancel hot-key"); }
    void settlePendingAreaSelectionForOwnershipTransition() override { m_log.add("settle selection"); }

private:
    StepLog& m_log;
};

// Registers nothing with the system: remembers the callbacks and the registrations.
class RecordingHotkeys : public HotkeyRegistering {
public:
    struct Registration {
        Action action;
        Binding binding;
        bool callbacksWereSet;
        bool operator==(const Registration&) const = default;
    };

    Callbacks callbacks;
    std::vector<Registration> registrations;
    // Answers the next registration's failure status, if any.
    std::function<std::optional<int>(Action, Binding)> failure;
    bool triggerReleased = true;
    // The triggers the desktop says it bound, by action.
    std::map<Action, std::string> boundTriggers;

    void setCallbacks(Callbacks value) override { callbacks = std::move(value); }
    void registerHotkey(Action action, Binding binding) override
    {
        const bool allSet = callbacks.onAreaScreenshot && callbacks.onShowToolbar && callbacks.onToggleRecordingPause && callbacks.onStopRecording
            && callbacks.onRegistrationFailure && callbacks.onFailedActionsChange;
        registrations.push_back({ action, binding, allSet });
        if (failure) {
            if (auto status = failure(action, binding)) {
                callbacks.onRegistrationFailure(action, binding, *status);
                callbacks.onFailedActionsChange({ action });
            }
        }
    }
    void suspend() override { ++suspensions; }
    void resume(const std::map<Action, Binding>& bindings) override
    {
        for (const auto& [action, binding] : bindings)
            registerHotkey(action, binding);
    }
    ReleaseWait waitUntilTriggerKeyReleased(Action, double, double, std::function<void(bool)> done) override
    {
        done(triggerReleased);
        return {};
    }
    std::optional<std::string> boundTrigger(Action action) const override
    {
        const auto found = boundTriggers.find(action);
        return found == boundTriggers.end() ? std::nullopt : std::optional(found->second);
    }

    int suspensions = 0;
};

inline std::string_view stopReasonName(RecordingStopReason reason)
{
    switch (reason) {
    case RecordingStopReason::userRequested:
        return "userRequested";
    case RecordingStopReason::criticalDiskSpace:
        return "criticalDiskSpace";
    case RecordingStopReason::writerFailure:
        return "writerFailure";
    }
    return "?";
}

// A recorder whose readings are plain fields the test sets, and whose operations are remembered and
// answered as the test scripts them.
template<typename Control>
class ScriptedRecorderReadings : public Control {
public:
    bool recording = false;
    bool preparing = false;
    bool finalizingStop = false;
    bool completedAwaitingOwnership = false;
    RecorderLifecycle lifecycleState;

    bool isRecording() const override { return recording; }
    bool isPreparingRecording() const override { return preparing; }
    bool isFinalizingStop() const override { return finalizingStop; }
    bool hasCompletedRecordingAwaitingOwnership() const override { return completedAwaitingOwnership; }
    RecorderLifecycle lifecycle() const override { return lifecycleState; }

    // What was asked, in order: "pause", "resume", "stop <reason>", "rescue <context>", "acknowledge <path>".
    std::vector<std::string> calls;
    // The pauses and resumes waiting for their answer, in order.
    std::vector<RecorderCompletionControl::OperationCompletion> pendingOperations;
    bool paused = false;
    bool isPaused() const override { return paused; }
    // The published flag changes as soon as the recorder is asked, as far as the state can tell.
    void pauseRecording(RecorderCompletionControl::OperationCompletion done) override
    {
        paused = true;
        calls.push_back("pause");
        pendingOperations.push_back(std::move(done));
    }
    void resumeRecording(RecorderCompletionControl::OperationCompletion done) override
    {
        paused = false;
        calls.push_back("resume");
        pendingOperations.push_back(std::move(done));
    }

    std::optional<std::string> completionNotice;
    std::optional<std::string> consumeRecordingCompletionNoticeMessage(const std::optional<std::string>& primary) override
    {
        auto notice = std::exchange(completionNotice, std::nullopt);
        return primary ? primary : notice;
    }
    std::vector<RecordingCompletionOutcome> notified;
    void notifyRecordingCompletion(RecordingCompletionOutcome outcome) override { notified.push_back(std::move(outcome)); }

    // The notice a rescue answers (and leaves as the latest); the error it throws instead, when set.
    std::optional<RecordingRescueNotice> rescueNotice;
    std::optional<std::string> rescueFailure;
    std::optional<RecordingRescueNotice> rescueCompletedRecordingHandoff(std::string_view context) override
    {
        calls.push_back("rescue " + std::string(context));
        if (rescueFailure)
            throw Error("RecordingRescueError.1", *rescueFailure);
        completedAwaitingOwnership = false;
        latest = rescueNotice;
        return rescueNotice;
    }
    // Each acknowledgement takes the next scripted failure; none left, it works.
    std::deque<std::string> acknowledgementFailures;
    void acknowledgeCompletedRecordingHandoff(const std::filesystem::path& url) override
    {
        calls.push_back("acknowledge " + url.string());
        if (!acknowledgementFailures.empty()) {
            auto failure = acknowledgementFailures.front();
            acknowledgementFailures.pop_front();
            throw Error("RecordingSessionJournal.1", failure);
        }
        completedAwaitingOwnership = false;
    }

    double wallClock = 0;
    double accumulatedWallClock() const override { return wallClock; }
    // The recorded seconds every reading answers, and the times it was asked at.
    double recordedSeconds = 0;
    mutable std::vector<Iso8601::Instant> durationReadings;
    double currentRecordingDuration(Iso8601::Instant at) const override
    {
        durationReadings.push_back(at);
        return recordedSeconds;
    }
    // The stops waiting for their file, in order.
    std::vector<RecorderCompletionControl::StopCompletion> pendingStops;
    void stopRecording(RecordingStopReason reason, RecorderCompletionControl::StopCompletion done) override
    {
        calls.push_back("stop " + std::string(stopReasonName(reason)));
        pendingStops.push_back(std::move(done));
    }
    std::optional<RecordingRescueNotice> pendingNotice;
    std::vector<RecordingRescueNotice> acknowledged;
    std::optional<RecordingRescueNotice> salvagedSegmentRescueNotice() const override { return pendingNotice; }
    void acknowledgeSalvagedSegmentRescueNotice(const RecordingRescueNotice& notice) override { acknowledged.push_back(notice); }
    std::optional<RecordingRescueNotice> latest;
    std::optional<RecordingRescueNotice> latestRescueNotice() const override { return latest; }
    // A real store over the test's folder; the fixture sets one.
    std::optional<RecordingRescueStore> store;
    RecordingRescueStore rescueStore() const override { return store.value(); }
};

class RecordingScreenRecorder : public ScriptedRecorderReadings<ScreenRecorderControl> {
public:
    Callbacks callbacks;
    int targetClears = 0;
    bool areaSelectionNeeded = false;
    PermissionStatus permission = PermissionStatus::notDetermined;

    void setCallbacks(Callbacks value) override { callbacks = std::move(value); }
    void clearRecordingTarget() override { ++targetClears; }
    bool needsAreaSelection() const override { return areaSelectionNeeded; }
    void cancelAreaSelection() override
    {
        areaSelectionNeeded = false;
        ++areaSelectionCancels;
    }
    int areaSelectionCancels = 0;
    int areaPickerRequests = 0;
    int areaSelectionWithdrawals = 0;
    void showAreaPicker() override
    {
        areaSelectionNeeded = true;
        ++areaPickerRequests;
    }
    void withdrawAreaSelectionNeed() override
    {
        areaSelectionNeeded = false;
        ++areaSelectionWithdrawals;
    }
    void beginPreparingRecording() override { calls.push_back("begin preparing"); }
    void setActiveAreaRect(const std::optional<Rect>& rect) override { activeAreaRect = rect; }
    std::optional<Rect> activeAreaRect;
    std::optional<std::uint32_t> activeRecordingTargetDisplayID() const override { return activeTargetDisplayID; }
    std::optional<std::uint32_t> activeTargetDisplayID;
    PermissionStatus permissionStatus() const override { return permission; }
    void setPermissionStatus(PermissionStatus status) override { permission = status; }

    // The stops waiting to be finished, in order.
    std::vector<std::function<void()>> pendingTerminations;
    void terminate(RecordingStopReason reason, std::function<void()> done) override
    {
        calls.push_back("stop " + std::string(reasonName(reason)));
        pendingTerminations.push_back(std::move(done));
    }
    std::vector<RecordingRescueNotice> acknowledgedRescueNotices;
    std::optional<std::string> rescueNoticeAcknowledgementFailure;
    void acknowledgePendingRecordingRescueNotice(const RecordingRescueNotice& notice) override
    {
        if (rescueNoticeAcknowledgementFailure)
            throw Error("RecordingRescueNoticeJournal.1", *rescueNoticeAcknowledgementFailure);
        acknowledgedRescueNotices.push_back(notice);
        if (latest == notice)
            latest.reset();
    }
    std::optional<CursorRecording> cursor;
    std::optional<KeystrokeRecording> keystrokes;
    std::optional<CursorRecording> lastCursorRecording() const override { return cursor; }
    std::optional<KeystrokeRecording> lastKeystrokeRecording() const override { return keystrokes; }
    RecordingState state;
    RecordingState recordingState() const override { return state; }

    // The listings answer these, or fail with the error when one is set; each call is noted.
    std::vector<AvailableDisplay> displays;
    std::exception_ptr displaysError;
    X11ShareableContent content;
    std::exception_ptr contentError;
    Rect mainScreenFrame;
    bool screenReadable = false;
    bool inputSources = false;
    DeviceAccess microphone = DeviceAccess::unavailable;
    void getAvailableDisplays(DisplaysCompletion done) override
    {
        calls.push_back("displays");
        if (holdsDisplays)
            return heldDisplays.push_back(std::move(done));
        displaysError ? done(std::nullopt, displaysError) : done(displays, nullptr);
    }
    // While set, the display list answers only when the test answers the completions it holds.
    bool holdsDisplays = false;
    std::vector<DisplaysCompletion> heldDisplays;
    void fetchShareableContent(bool excludingDesktopWindows, bool onScreenWindowsOnly, ShareableContentCompletion done) override
    {
        calls.push_back(std::string("content desktop=") + (excludingDesktopWindows ? "excluded" : "included") + " offScreen="
            + (onScreenWindowsOnly ? "excluded" : "included"));
        contentError ? done(std::nullopt, contentError) : done(content, nullptr);
    }
    // The first listed display whose frame holds the centre.
    std::optional<std::uint32_t> resolveDisplayID(const Rect& rect) const override
    {
        for (const auto& display : displays) {
            const auto& frame = display.frame;
            if (rect.midX() >= frame.minX() && rect.midX() < frame.maxX() && rect.midY() >= frame.minY() && rect.midY() < frame.maxY())
                return display.id;
        }
        return std::nullopt;
    }
    Rect mainScreenFrameInGlobalNS() const override { return mainScreenFrame; }
    bool canCaptureScreen() const override { return screenReadable; }
    bool inputSourcesAvailable() const override { return inputSources; }
    DeviceAccess microphoneAccess() const override { return microphone; }

    ActiveRecording active;
    ActiveRecording activeRecording() const override { return active; }
    // The starts waiting for their answer, in order, and what each asked for.
    std::vector<OperationCompletion> pendingStarts;
    // Whether the desktop's dialog chooses windows (a Wayland desktop's portal).
    bool choosesWindowsThroughDesktop = false;
    // Whether a display's recording shows our windows (a Wayland desktop's cast).
    bool castsOurWindows = false;
    void startRecordingDisplay(std::uint32_t displayID, const std::optional<std::string>& displayName, std::optional<bool> recordsKeystrokesOverride,
        OperationCompletion done) override
    {
        calls.push_back("start display " + std::to_string(displayID) + " name=" + displayName.value_or("none") + " keystrokes=" + overrideName(recordsKeystrokesOverride));
        pendingStarts.push_back(std::move(done));
    }
    void startAreaRecording(const Rect& rect, std::optional<std::uint32_t> preferredDisplayID, bool refreshDisplayFilterBeforeStart,
        std::optional<bool> recordsKeystrokesOverride, OperationCompletion done) override
    {
        // A side that is not a number reads "nan".
        const auto whole = [](double value) { return std::isfinite(value) ? std::to_string(static_cast<long long>(value)) : std::string("nan"); };
        calls.push_back("start area " + whole(rect.x) + "," + whole(rect.y) + " " + whole(rect.width) + "x" + whole(rect.height)
            + " display=" + (preferredDisplayID ? std::to_string(*preferredDisplayID) : std::string("none"))
            + " refresh=" + (refreshDisplayFilterBeforeStart ? "true" : "false") + " keystrokes=" + overrideName(recordsKeystrokesOverride));
        pendingStarts.push_back(std::move(done));
    }
    bool desktopChoosesWindows() const override { return choosesWindowsThroughDesktop; }
    bool displayRecordingsShowOurWindows() const override { return castsOurWindows; }
    void startRecordingWindowChosenByDesktop(std::optional<bool> recordsKeystrokesOverride, OperationCompletion done) override
    {
        calls.push_back("start window chosen by the desktop keystrokes=" + overrideName(recordsKeystrokesOverride));
        pendingStarts.push_back(std::move(done));
    }
    void startRecordingWindowByID(std::uint32_t windowID, const std::optional<WindowCaptureCrop>& crop, std::optional<bool> recordsKeystrokesOverride,
        OperationCompletion done) override
    {
        std::string cropName = "none";
        if (crop)
            cropName = crop->kind == WindowCaptureCrop::Kind::excludeTitleBar ? "excludeTitleBar" : "windowArea";
        calls.push_back("start window " + std::to_string(windowID) + " crop=" + cropName + " keystrokes=" + overrideName(recordsKeystrokesOverride));
        pendingStarts.push_back(std::move(done));
    }
    // The outcomes whose delivery was claimed; a second claim is refused, as the recorder's is.
    std::vector<RecordingCompletionOutcome> claimed;
    bool deliveryClaimed = false;
    bool claimRecordingCompletionDelivery(const RecordingCompletionOutcome& outcome) override
    {
        if (deliveryClaimed)
            return false;
        deliveryClaimed = true;
        claimed.push_back(outcome);
        return true;
    }
    static std::string overrideName(std::optional<bool> value) { return value ? (*value ? "true" : "false") : "none"; }

    static std::string_view reasonName(RecordingStopReason reason) { return stopReasonName(reason); }
};

class RecordingDeviceRecorder : public ScriptedRecorderReadings<DeviceRecorderControl> {
public:
    Callbacks callbacks;
    std::vector<std::string> stops;

    void setCallbacks(Callbacks value) override { callbacks = std::move(value); }
    // The starts waiting for their answer, in order.
    std::vector<OperationCompletion> pendingStarts;
    void startRecording(const std::string& deviceUniqueID, OperationCompletion done) override
    {
        calls.push_back("start device " + deviceUniqueID);
        pendingStarts.push_back(std::move(done));
    }
    void autoStopForCriticalDiskSpace() override { stops.push_back("disk space"); }
    void autoStopForWriterFailure() override { stops.push_back("writer failure"); }
};

// A countdown that ends when the test says so.
class ManualCountdown : public ScreenshotCountdown {
public:
    struct Run {
        int seconds;
        std::optional<std::uint32_t> displayID;
        std::function<void(bool)> done;
    };
    std::vector<Run> runs;
    int cancels = 0;
    // Where cancellations are noted as "cancel countdown", when set.
    StepLog* log = nullptr;

    void run(int seconds, std::optional<std::uint32_t> displayID, std::function<void(bool)> done) override
    {
        runs.push_back({ seconds, displayID, std::move(done) });
    }
    void cancel() override
    {
        ++cancels;
        if (log)
            log->add("cancel countdown");
    }
    // Ends the latest run.
    void finish(bool ranOut)
    {
        ASSERT_FALSE(runs.empty());
        auto done = std::exchange(runs.back().done, {});
        ASSERT_TRUE(done);
        done(ranOut);
    }
};

// Screenshots as files in a history folder; each capture waits for the test to answer it.
class FolderScreenshots : public ScreenshotCapturing, public ScreenshotHistory {
public:
    explicit FolderScreenshots(std::filesystem::path history)
        : m_history(std::move(history))
    {
        std::filesystem::create_directories(m_history);
    }

    struct Pending {
        Rect rect;
        std::optional<std::uint32_t> displayID;
        Answer answer;
        // "area", "display", "window" or "system window"; the interactive selection leaves it empty.
        std::string operation = "area";
        std::optional<nlohmann::json> window = {};
        std::optional<WindowCaptureCrop> crop = {};
    };
    std::vector<Pending> pending;

    void captureDisplayPreview(const DisplayScreen& screen, Answer answer) override
    {
        pending.push_back({ screen.frame, screen.displayID, std::move(answer), "display" });
    }
    void captureWindowPreview(const nlohmann::json& window, std::optional<WindowCaptureCrop> crop, Answer answer) override
    {
        pending.push_back({ {}, std::nullopt, std::move(answer), "window", window, crop });
    }
    void captureWindowWithSystemScreenshot(const nlohmann::json& window, Answer answer) override
    {
        pending.push_back({ {}, std::nullopt, std::move(answer), "system window", window });
    }
    void captureWindowChosenByDesktop(Answer answer) override { pending.push_back({ {}, std::nullopt, std::move(answer), "desktop's window" }); }

    // A real PNG file of the history folder, 4 by 3 pixels.
    std::filesystem::path writePng(const std::string& name)
    {
        auto url = m_history / name;
        QImage image(4, 3, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        if (!image.save(QString::fromStdString(url.string()), "PNG"))
            throw std::runtime_error("cannot write " + url.string());
        return url;
    }
    // Answers the latest capture with this result, or with this error.
    void answerLatest(std::optional<ScreenshotCaptureResult> result, std::exception_ptr error = nullptr)
    {
        auto answer = std::exchange(pending.back().answer, {});
        answer(std::move(result), std::move(error));
    }
    std::vector<std::string> operations() const
    {
        std::vector<std::string> names;
        for (const auto& request : pending)
            names.push_back(request.operation);
        return names;
    }
    std::vector<std::filesystem::path> historyFiles() const
    {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(m_history))
            files.push_back(entry.path());
        return files;
    }

    void captureInteractiveAreaSelection(std::optional<double>, Answer answer) override
    {
        pending.push_back({ {}, std::nullopt, std::move(answer), "" });
    }
    void captureAreaPreview(Rect rect, std::optional<std::uint32_t> displayID, Answer answer) override
    {
        pending.push_back({ rect, displayID, std::move(answer) });
    }
    std::filesystem::path makeHistoryURL(SharedRecoveryProcessLease& lease) override
    {
        lease.requireReadyForNewOperation();
        return m_history / ("Screenshot-" + Uuid::random().string() + ".png");
    }
    void writeImageToHistory(const QImage& image, double, const std::filesystem::path& to, bool, SharedRecoveryProcessLease& lease) override
    {
        lease.requireReadyForNewOperation();
        if (!image.save(QString::fromStdString(to.string()), "PNG"))
            throw ScreenshotError::saveFailed();
    }
    bool removeOwnedHistoryItem(const std::filesystem::path& url, SharedRecoveryProcessLease&) override
    {
        return std::filesystem::remove(validatedCandidate(url));
    }
    // Moves the file of the history folder to the user's trash, as the application does.
    std::optional<std::filesystem::path> trashOwnedHistoryItem(const std::filesystem::path& url, SharedRecoveryProcessLease& lease) override
    {
        const auto candidate = validatedCandidate(url);
        lease.requireMutationOwnership();
        if (!std::filesystem::exists(std::filesystem::symlink_status(candidate)))
            return std::nullopt;
        return moveItemToUserTrash(candidate);
    }

    // Answers the latest capture with a new file of the history folder, which it answers.
    std::filesystem::path succeed(const std::string& name)
    {
        auto url = m_history / name;
        std::ofstream(url) << "png";
        auto answer = std::exchange(pending.back().answer, {});
        answer(ScreenshotCaptureResult { nullptr, url, 2, std::nullopt }, nullptr);
        return url;
    }
    void fail(const std::string& message)
    {
        auto answer = std::exchange(pending.back().answer, {});
        answer(std::nullopt, std::make_exception_ptr(std::runtime_error(message)));
    }

    const std::filesystem::path& history() const { return m_history; }

private:
    std::filesystem::path validatedCandidate(const std::filesystem::path& url) const
    {
        auto candidate = url.lexically_normal();
        if (candidate.parent_path() != m_history.lexically_normal() || !candidate.has_filename())
            throw ScreenshotError::saveFailed();
        return candidate;
    }

    std::filesystem::path m_history;
};

class LoggingSuppression : public CaptureSuppression {
public:
    explicit LoggingSuppression(StepLog& log)
        : m_log(log)
    {
    }
    void end() override { m_log.add("end suppression"); }
    void refresh(std::string_view) override { ++refreshes; }
    int refreshes = 0;

private:
    StepLog& m_log;
};

// The home toolbar's controller: what it is asked, on the step log when one is given.
class RecordingHomeWindowController : public HomeWindowControlling {
public:
    explicit RecordingHomeWindowController(std::shared_ptr<AppWindow> window = nullptr, StepLog* log = nullptr)
        : toolbar(std::move(window))
        , m_log(log)
    {
    }
    std::shared_ptr<AppWindow> toolbar;
    std::vector<std::pair<bool, HomeToolbarDisplayIntent>> shows;
    std::vector<bool> layouts;

    std::shared_ptr<AppWindow> window() const override { return toolbar; }
    void show(bool animated, const HomeToolbarDisplayIntent& intent) override
    {
        shows.emplace_back(animated, intent);
        if (m_log)
            m_log->add(animated ? "?" : "present toolbar");
    }
    void reapplyLayout(bool animated) override { layouts.push_back(animated); }
    void hide() override
    {
        ++hides;
        if (toolbar)
            toolbar->orderOut();
        if (m_log)
            m_log->add("hide toolbar");
    }
    int hides = 0;
    void stopFollowingActiveApplicationDisplay() override
    {
        ++followStops;
        if (m_log)
            m_log->add("stop following display");
    }
    int followStops = 0;

private:
    StepLog* m_log;
};

class LoggingOverlayController : public RecordingOverlayWindowControlling {
public:
    std::vector<int> levels;
    // The placements it was shown at, and the reasons of its refreshes.
    std::vector<std::pair<RecordingOverlayPlacement, std::string>> shown;
    std::vector<std::string> refreshes;
    void setWindowLevel(int level) override { levels.push_back(level); }
    void refreshPlacement(const std::string& reason, const std::shared_ptr<AppWindow>& fallbackWindow) override
    {
        refreshes.push_back(fallbackWindow ? "?" : reason);
    }
    void show(const RecordingOverlayPlacement& placement, const std::string& reason) override { shown.emplace_back(placement, reason); }
};

class LoggingPreviewWindowController : public DeviceRecordingPreviewWindowControlling {
public:
    bool window = true;
    bool visible = false;
    std::vector<Rect> frames;
    std::vector<std::string> steps;
    mutable std::optional<std::uint32_t> lastDisplay;
    mutable std::shared_ptr<AppWindow> lastAnchor;

    bool hasWindow() const override { return window; }
    bool isWindowVisible() const override { return visible; }
    Rect windowFrame() const override { return currentFrame; }
    void setWindowFrame(const Rect& frame) override
    {
        currentFrame = frame;
        steps.push_back("move");
    }
    Rect currentFrame;
    Point origin(Size, const std::shared_ptr<AppWindow>& anchor, std::optional<std::uint32_t> displayID) const override
    {
        lastAnchor = anchor;
        lastDisplay = displayID;
        return { 10, 20 };
    }
    void show(Content content, Rect frame) override
    {
        EXPECT_EQ(content.cornerRadius, 14);
        frames.push_back(frame);
        visible = true;
        steps.push_back("show");
    }
    void orderOut() override
    {
        visible = false;
        steps.push_back("order out");
    }
    void removeContent() override { steps.push_back("remove content"); }
};

}
