#pragma once

#include "app/automation/ledgers/AutomationCaptureOwnershipLedger.h"
#include "app/recovery/notices/DurableRecoveryNoticeService.h"
#include "app/recovery/notices/RecoveryReviewStore.h"
#include "app/state/alerts/AppAlertPresenter.h"
#include "app/state/AppState.h"
#include "app/state/errors/AppErrorQueue.h"
#include "app/state/screenshots/ScreenshotHistory.h"
#include "app/state/screenshots/ScreenshotPreviewStacking.h"
#include "app/state/tests/AppStateDoubles.h"
#include "app/state/windows/EditorWindowStoring.h"
#include "app/state/windows/FolderRevealer.h"
#include "app/state/windows/tests/ScriptedWindowSystem.h"
#include "app/storage/drafts/EditDraftEnvelope.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "app/storage/tests/TemporaryPreferences.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/NotificationCenter.h"
#include "platform/exec/WorkerPool.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PathResolution.h"
#include "tests/support/FolderRecordingRescue.h"

#include <algorithm>
#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kestrovane::test {

// Answers each alert with the next scripted index and remembers what it was shown.
class ScriptedAlertPresenter : public AppAlertPresenter {
public:
    struct Shown {
        std::string title;
        std::string message;
        std::vector<Choice> choices;
        Style style;
    };

    std::deque<int> answers;
    std::vector<Shown> shown;
    std::vector<std::string> errors;
    // Runs while an alert is up, before it is answered.
    std::function<void(const Shown&)> whileShowing;

    int presentChoices(const std::string& title, const std::string& message, const std::vector<Choice>& choices, Style style) override
    {
        shown.push_back({ title, message, choices, style });
        if (whileShowing)
            whileShowing(shown.back());
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected alert: " << title;
            return -1;
        }
        int answer = answers.front();
        answers.pop_front();
        return answer;
    }

    // Runs while an error alert is up, before it is dismissed.
    std::function<void(const std::string&)> whileShowingError;

    void presentError(const std::string& message) override
    {
        errors.push_back(message);
        if (whileShowingError)
            whileShowingError(message);
    }

    struct Notice {
        std::string title;
        std::string message;
        std::shared_ptr<AppWindow> host;
    };
    std::vector<Notice> notices;
    // Where set, shows each notice (as a real alert, say) and ends it; otherwise it is closed as soon as it
    // is shown.
    std::function<void(const Notice&, std::function<void()> completion)> showNotice;
    void presentNotice(const std::string& title, const std::string& message, const std::shared_ptr<AppWindow>& host,
        std::function<void()> completion) override
    {
        notices.push_back({ title, message, host });
        if (showNotice)
            showNotice(notices.back(), std::move(completion));
        else if (completion)
            completion();
    }
    // The microphone alert is expected only where a test says so; counted, with what runs while it is up.
    bool expectsMicrophonePrompts = false;
    int microphonePrompts = 0;
    std::function<void()> whileShowingMicrophonePrompt;
    void presentMicrophonePermission() override
    {
        if (!expectsMicrophonePrompts)
            ADD_FAILURE() << "unexpected microphone prompt";
        ++microphonePrompts;
        if (whileShowingMicrophonePrompt)
            whileShowingMicrophonePrompt();
    }
    void presentCameraPermission() override { ADD_FAILURE() << "unexpected camera prompt"; }

    // Queues the index that the next alert answers with.
    void answer(int index) { answers.push_back(index); }
};

class RecordingFolderRevealer : public FolderRevealer {
public:
    std::vector<std::filesystem::path> revealed;
    void revealFolder(const std::filesystem::path& folder) override { revealed.push_back(folder); }
    std::vector<std::filesystem::path> revealedItems;
    void revealItem(const std::filesystem::path& item) override { revealedItems.push_back(item); }
    std::vector<std::vector<std::filesystem::path>> revealedItemLists;
    void revealItems(const std::vector<std::filesystem::path>& items) override { revealedItemLists.push_back(items); }
};

// Editors as the window store would open them, without windows.
class RecordingEditorWindows : public EditorWindowStoring {
public:
    struct Opened {
        ProjectDocument document;
        std::optional<Url> fileURL;
        EditDraftEnvelope draft;
        EditDraftRestoredNotice notice;
    };

    // A package read from disk and the package it came from.
    struct OpenedPackage {
        ProjectDocument document;
        Url fileURL;
    };

    std::vector<Opened> opened;
    std::vector<OpenedPackage> openedPackages;
    std::map<std::string, Uuid> openFiles; // standardized path → session
    bool refusesToOpen = false;
    // A retired editor that still exports holds the media of every new project.
    bool holdsMediaForExport = false;
    // Runs before each editor opens.
    std::function<void(const Opened&)> beforeOpening;

    std::optional<Uuid> sessionID(const Url& forProjectFileURL) const override
    {
        auto found = openFiles.find(forProjectFileURL.standardizedPath());
        if (found == openFiles.end())
            return std::nullopt;
        return found->second;
    }

    // What the state asked of the store, in order.
    std::vector<std::string> calls;
    std::vector<EditorWindowMatching::Request> requests;
    // The editor that matches every request; none by default.
    std::optional<OpenEditor> existing;
    bool retiredEditorBusy = false;
    bool visibleEditorWindow = false;
    // New projects the store was asked to show, and the source videos an editor holds.
    std::vector<Project> shownProjects;
    std::vector<Url> sourceVideosInUse;

    void deduplicateTrackedWindows() override { calls.push_back("deduplicate"); }
    bool prepareRetiredEditorsForReopen(const EditorWindowMatching::Request& request) override
    {
        calls.push_back("prepare retired");
        requests.push_back(request);
        return !retiredEditorBusy;
    }
    std::optional<OpenEditor> existingController(const EditorWindowMatching::Request&) override
    {
        calls.push_back("existing");
        return existing;
    }
    std::optional<Uuid> openEditor(const ProjectDocument& document, const Url& fileURL, const EditorWindowMatching::Request&, AppState&) override
    {
        calls.push_back("open");
        if (refusesToOpen)
            return std::nullopt;
        openedPackages.push_back({ document, fileURL });
        openedFiles[document.project.id] = fileURL;
        return document.project.id;
    }
    ShowOutcome show(const Project& project, AppState&) override
    {
        calls.push_back("show project");
        if (holdsMediaForExport)
            return ShowOutcome::mediaHeldByExport;
        if (refusesToOpen)
            return ShowOutcome::noWindow;
        shownProjects.push_back(project);
        sourceVideosInUse.push_back(project.sourceVideoURL);
        openedFiles[project.id] = project.sourceVideoURL;
        return ShowOutcome::shown;
    }
    bool isSourceVideoURLInUse(const Url& url) const override
    {
        return std::any_of(sourceVideosInUse.begin(), sourceVideosInUse.end(),
            [&](const Url& held) { return held.standardizedPath() == url.standardizedPath(); });
    }
    // Standardized source video path → the session of the editor that shows it.
    std::map<std::string, Uuid> sourceVideoSessions;
    std::optional<Uuid> sessionIDForSourceVideoURL(const Url& url) const override
    {
        auto found = sourceVideoSessions.find(url.standardizedPath());
        if (found == sourceVideoSessions.end())
            return std::nullopt;
        return found->second;
    }
    bool hasVisibleEditorWindow() const override { return visibleEditorWindow; }
    // Each quit review takes the next scripted answer; with none left, every editor agrees.
    std::deque<bool> terminationReviewAnswers;
    int terminationReviews = 0;
    std::function<void()> duringTerminationReview;
    bool requestApplicationTerminationReview() override
    {
        ++terminationReviews;
        if (duringTerminationReview)
            duringTerminationReview();
        if (terminationReviewAnswers.empty())
            return true;
        bool answer = terminationReviewAnswers.front();
        terminationReviewAnswers.pop_front();
        return answer;
    }
    // Editors opened on new projects take the project's identifier as their session.
    bool hasSession(const Uuid& session) const override
    {
        return openWindows.count(session)
            || std::any_of(shownProjects.begin(), shownProjects.end(), [&](const Project& project) { return project.id == session; });
    }
    // Editor models by session, as the test registers them; null: the window's model is gone.
    std::map<Uuid, std::shared_ptr<EditorViewModel>> registeredEditors;
    std::shared_ptr<EditorViewModel> editorViewModel(const Uuid& forSessionID) const override
    {
        auto found = registeredEditors.find(forSessionID);
        return lookedUp("session " + forSessionID.string(), found == registeredEditors.end() ? nullptr : found->second);
    }
    // Editor models by source video (as given, standardized), and the frontmost one.
    std::map<std::string, std::shared_ptr<EditorViewModel>> editorsBySourceVideo;
    std::shared_ptr<EditorViewModel> frontmost;
    // Every lookup of an editor model, in order.
    mutable std::vector<std::string> lookups;
    // Runs after each lookup of an editor model.
    std::function<void()> afterLookup;
    std::shared_ptr<EditorViewModel> editorViewModel(const Url& forSourceVideoURL) const override
    {
        const auto key = forSourceVideoURL.standardizedPath();
        auto found = editorsBySourceVideo.find(key);
        return lookedUp("source " + key, found == editorsBySourceVideo.end() ? nullptr : found->second);
    }
    std::shared_ptr<EditorViewModel> frontmostEditorViewModel() const override { return lookedUp("frontmost", frontmost); }
    // The editors of export jobs: a registered one, else one that the test's store keeps retired.
    std::function<std::shared_ptr<EditorViewModel>(const Uuid&)> retiredExportJobEditor;
    std::function<void(const Uuid&, std::uint64_t)> releaseRetiredEditor;
    std::shared_ptr<EditorViewModel> exportJobViewModel(const Uuid& forSessionID) const override
    {
        auto found = registeredEditors.find(forSessionID);
        if (found != registeredEditors.end() && found->second)
            return found->second;
        return retiredExportJobEditor ? retiredExportJobEditor(forSessionID) : nullptr;
    }
    void releaseRetiredEditorAfterTerminalStatus(const Uuid& sessionID, std::uint64_t automationRunID) override
    {
        if (releaseRetiredEditor)
            releaseRetiredEditor(sessionID, automationRunID);
    }
    std::shared_ptr<EditorViewModel> lookedUp(std::string lookup, std::shared_ptr<EditorViewModel> answer) const
    {
        lookups.push_back(std::move(lookup));
        if (afterLookup)
            afterLookup();
        return answer;
    }
    // The file each editor has open, by session: the package an editor opened, else the source of a
    // new project; a test adds the editors it has open already and removes the ones it closes.
    std::map<Uuid, Url> openedFiles;
    std::optional<Url> automationOpenedFileURL(const Uuid& forSessionID) const override
    {
        auto found = openedFiles.find(forSessionID);
        if (found == openedFiles.end())
            return std::nullopt;
        return symlinkResolvedFileUrl(found->second);
    }
    // The sessions with an editor window, as the test opens them; a window's model may be
    // registered in registeredEditors or not yet. Closing one forgets its window and model after
    // running the window-close hook with the model (null when none); a window listed in
    // closeRefusals stays open.
    std::set<Uuid> openWindows;
    std::set<Uuid> closeRefusals;
    std::function<void(const Uuid&, const EditorViewModel*)> windowCloseHook;
    std::vector<Uuid> closedSessions;
    bool closeEditor(const Uuid& forSessionID) override
    {
        if (!openWindows.count(forSessionID) || closeRefusals.count(forSessionID))
            return false;
        auto found = registeredEditors.find(forSessionID);
        auto model = found == registeredEditors.end() ? nullptr : found->second;
        openWindows.erase(forSessionID);
        registeredEditors.erase(forSessionID);
        openedFiles.erase(forSessionID);
        closedSessions.push_back(forSessionID);
        if (windowCloseHook)
            windowCloseHook(forSessionID, model.get());
        return true;
    }
    // Standardized source path → the sessions of the other editors that read it.
    std::map<std::string, std::set<Uuid>> sourceReaders;
    bool holdsEditor(const Url& readingSourceURL, const Uuid& excludingSessionID) const override
    {
        auto found = sourceReaders.find(readingSourceURL.standardizedPath());
        if (found == sourceReaders.end())
            return false;
        return std::any_of(found->second.begin(), found->second.end(), [&](const Uuid& id) { return id != excludingSessionID; });
    }
    std::vector<Uuid> registeredSessionIDs() const override
    {
        std::vector<Uuid> sessions;
        for (const auto& entry : registeredEditors)
            sessions.push_back(entry.first);
        return sessions;
    }

    std::optional<Uuid> show(const ProjectDocument& document, const std::optional<Url>& fileURL, const EditDraftEnvelope& draft,
        EditDraftRestoredNotice notice, AppState&) override
    {
        Opened entry { document, fileURL, draft, notice };
        if (beforeOpening)
            beforeOpening(entry);
        if (refusesToOpen)
            return std::nullopt;
        opened.push_back(std::move(entry));
        return draft.sessionID;
    }
};

// The screenshot preview as the state drives it: every step it is asked for, in order.
struct PreviewJournal {
    // The capture flow and the countdown note their steps here too.
    StepLog& log;

    AppStateHooks hooks()
    {
        AppStateHooks hooks;
        hooks.suspendScreenshotPreviewForCapture = [this] {
            log.add("suspend preview");
            return true;
        };
        hooks.restoreSuspendedScreenshotPreview = [this] { log.add("restore preview"); };
        hooks.dismissScreenshotPreview = [this] { log.add("dismiss preview"); };
        return hooks;
    }

    // The steps since the last call.
    std::vector<std::string> take() { return log.take(); }
};

// An application state on a test executor, with a lease over a private support folder.
struct AppStateFixture : RecoveryStorageFixture {
    ManualClock clock;
    MainExecutor executor { clock };
    WorkerPool workers { 2 };
    SharedRecoveryProcessLease lease { storageRoot(), SharedRecoveryProcessLease::sharedLockFilename };
    ScriptedAlertPresenter alerts;
    RecordingEditorWindows editorWindows;
    // The editor windows of the states made from now on (see remake()); the recording double when none.
    EditorWindowStoring* editorStore = nullptr;
    RecordingFolderRevealer revealer;
    AppState::LaunchRecord launchRecord;
    TemporaryPreferences preferences;
    std::shared_ptr<FolderRecordingRescue> rescue = std::make_shared<FolderRecordingRescue>(folder / "Rescued");
    NotificationCenter notifications { executor };
    StepLog flowSteps;
    std::shared_ptr<RecordingHotkeys> hotkeys = std::make_shared<RecordingHotkeys>();
    std::shared_ptr<RecordingScreenRecorder> screenRecorder = std::make_shared<RecordingScreenRecorder>();
    std::shared_ptr<RecordingDeviceRecorder> deviceRecorder = std::make_shared<RecordingDeviceRecorder>();
    std::shared_ptr<ManualCountdown> countdown = std::make_shared<ManualCountdown>();
    std::shared_ptr<FolderScreenshots> screenshots = std::make_shared<FolderScreenshots>(folder / "History");
    // The application's windows for the states made once it is set; none by default.
    std::shared_ptr<ScriptedWindowSystem> windowSystem;
    // The preview stack and the screenshot history of the states made once they are set; none by
    // default (the screenshots' folder is one).
    std::shared_ptr<ScreenshotPreviewStacking> previewStack;
    std::shared_ptr<ScreenshotHistory> screenshotHistory;
    AutomationCaptureOwnershipLedger captureLedger { clock };
    std::shared_ptr<AppState> state = makeState();

    RecordingRescueStore rescueStore() const
    {
        return RecordingRescueStore({ .directoryURL = folder / "Rescued" }, preferences.defaults, nullptr, FileSystem::real());
    }

    // The state's surroundings, all of them over this fixture's folder, executor and doubles.
    AppState::Environment environment(AppStateHooks hooks = {}, std::shared_ptr<RecordingRescueOperations> recordingRescue = {})
    {
        AppState::Environment environment { executor, workers, clock, lease, alerts, editorStore ? *editorStore : editorWindows, revealer, launchRecord,
            preferences.defaults, recordingRescue ? std::move(recordingRescue) : rescue, std::move(hooks) };
        environment.hotkeys = hotkeys;
        environment.makeScreenRecorder = [this] { return screenRecorder; };
        environment.makeDeviceRecorder = [this] { return deviceRecorder; };
        environment.makeCaptureFlowCoordinator = [this](std::weak_ptr<AppState>) { return std::make_shared<LoggingCaptureFlow>(flowSteps); };
        countdown->log = &flowSteps;
        environment.screenshotCountdown = countdown;
        environment.screenshots = screenshots;
        environment.windowSystem = windowSystem;
        environment.screenshotPreviewStack = previewStack;
        environment.screenshotHistory = screenshotHistory;
        environment.notifications = &notifications;
        environment.captureOwnershipLedger = &captureLedger;
        // The recorders rescue into the fixture's folder, without a lease to ask.
        if (!screenRecorder->store)
            screenRecorder->store = rescueStore();
        if (!deviceRecorder->store)
            deviceRecorder->store = rescueStore();
        environment.recoveryReviewStore = RecoveryReviewStore::make(
            DurableRecoveryNoticeService(std::make_shared<DurableTemporaryJournal>(storageRoot() / "DurableOutput" / "temporary-items-v1.json",
                                             DurableTemporaryJournal::StoragePurpose::projectRecovery, &lease),
                DurableRecoveryNoticeJournal(storageRoot() / DurableRecoveryNoticeJournal::defaultFilename, &lease)),
            executor, [this](std::function<void()> job) { workers.submit(std::move(job)); });
        return environment;
    }

    std::shared_ptr<AppState> makeState(AppStateHooks hooks = {}, std::shared_ptr<RecordingRescueOperations> recordingRescue = {})
    {
        return AppState::make(environment(std::move(hooks), std::move(recordingRescue)));
    }

    // A state made afresh, after whatever the test stored; the fixture's first state is let go.
    std::shared_ptr<AppState> remake(AppStateHooks hooks = {})
    {
        state.reset();
        hotkeys->registrations.clear();
        flowSteps.take();
        state = makeState(std::move(hooks));
        return state;
    }

    // The alerts the state's error queue holds, as each would show, taken and dismissed in turn.
    static std::vector<std::string> takeQueuedErrors(AppState& from)
    {
        std::vector<std::string> shown;
        while (auto presentation = from.errors().beginErrorPresentation()) {
            shown.push_back(presentation->message);
            from.errors().completeErrorPresentation(*presentation);
        }
        return shown;
    }
    std::vector<std::string> takeQueuedErrors() { return takeQueuedErrors(*state); }
};

}
