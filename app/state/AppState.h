#pragma once

#include "app/state/AppStateHooks.h"
#include "app/state/ScreenshotCaptureSession.h"
#include "app/storage/drafts/EditDraftEnvelope.h"
#include "app/storage/drafts/EditDraftRestorePlanner.h"
#include "app/storage/drafts/EditDraftRestoredNotice.h"

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class AppAlertPresenter;
class Clock;
class DefaultsReading;
class EditDraftStore;
class EditorWindowStoring;
class Log;
class RecordingRescueOperations;
class FolderRevealer;
class MainExecutor;
class SharedRecoveryProcessLease;
class WorkerPool;

// The application-wide state: which surface shows, whether an editor may open now, and the launch
// checks that offer back what the previous run left. Lives on the main thread and is owned through a
// shared pointer, so that work waiting in the background holds it only weakly.
class AppState : public std::enable_shared_from_this<AppState> {
public:
    using Screen = AppScreen;
    using LaunchTask = std::shared_future<void>;

    // What holds once per process rather than once per state object.
    struct LaunchRecord {
        // Set by the first draft check and never reset, so the check runs at most once.
        bool hasCheckedEditDraftsOnLaunch = false;
        // The recording-rescue prompt of this launch; none until the rescue check starts one.
        std::optional<LaunchTask> launchRescuePromptTask;

        // The process's record; main thread only.
        static LaunchRecord& shared();
    };

    // The services the state works with. The application passes its process-wide ones; tests pass
    // their own executor, clock, lease, presenters and launch record.
    // A draft found at launch with the way it would reopen.
    struct EditDraftCandidate {
        EditDraftEnvelope envelope;
        EditDraftRestorePlanner::Plan plan;

        bool isRestorable() const { return !std::holds_alternative<EditDraftRestorePlanner::Unavailable>(plan); }
    };

    struct Environment {
        MainExecutor& mainExecutor;
        WorkerPool& workers;
        const Clock& clock;
        SharedRecoveryProcessLease& lease;
        AppAlertPresenter& alerts;
        EditorWindowStoring& editorWindows;
        FolderRevealer& folderRevealer;
        LaunchRecord& launchRecord;
        // The user's preferences, which name a blank project in a draft or package read back; the
        // application's standard suite when none is given.
        std::shared_ptr<const DefaultsReading> preferences;
        // Moves, acknowledges and unprotects recordings for the draft discard and restore; the
        // application's binding when none is given.
        std::shared_ptr<RecordingRescueOperations> recordingRescue;
        AppStateHooks hooks;
    };

    static std::shared_ptr<AppState> make(Environment);
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    const Environment& environment() const { return m_environment; }
    AppStateHooks& hooks() { return m_environment.hooks; }

    Screen currentScreen() const { return m_currentScreen; }
    // Runs the change handler after every assignment, with the screen left behind.
    void setCurrentScreen(Screen);

    // Whether an editor may be presented now: not while the welcome window shows (logged only) nor
    // while a recording is in progress (then, when asked, the user is told why).
    bool canBeginExternalEditorPresentation(bool presentsError);
    // Clears the screen for an editor that is about to open: ends captures and selections, hides the
    // preview stack, the welcome window and the toolbar, in that order.
    void runEditorHandOverSteps();

    ScreenshotCaptureSession& screenshotCaptureSession() { return m_screenshotCaptureSession; }
    // Hands the screen from capture to another surface: ends a pending hot-key area capture and a
    // delayed screenshot, settles a pending area selection when asked, ends an earlier transition with
    // restore, hides the screenshot preview and records a new transition, whose identifier it answers.
    // The caller resolves it: discard drops the preview, restore brings it back.
    Uuid beginScreenshotPreviewTransition(bool settlesPendingAreaSelection);
    // Opens the project package in an editor window, or brings forward the editor that has it open, and
    // answers whether an editor shows it. It tells the user why when it cannot. With a transition
    // identifier the caller's transition must still be the pending one, and stays the caller's to
    // resolve; without one the call begins and resolves a transition of its own.
    bool openProject(const Url& from, const std::optional<Uuid>& previewTransitionID);

    void checkPendingRecordingRescueOnLaunchIfNeeded();
    void hideToolbar();

    // The nearest folder that exists on the way up from the file: its own folder, else the closest
    // ancestor, else "/".
    static std::filesystem::path nearestExistingFolder(const std::filesystem::path& file);
    // Shows that folder in the file manager.
    void revealNearestExistingFolder(const std::filesystem::path& file);

    // Edit drafts at launch. Everything runs on the main thread; listing and observing the disk run on
    // the worker pool and hand back values. Every step that waits holds the state weakly: when it is
    // gone, the flow ends without touching the disk.

    // Once per process, after the recovery lease's start-up and the recording-rescue prompt have
    // ended, offers the drafts the previous run left, but only when the lease is ready.
    void checkPendingEditDraftsOnLaunchIfNeeded();
    // The drafts the user answers for: the restore prompt for those that can reopen, else the
    // missing-media prompt for the newest one that cannot. `done` runs when the answer is carried out.
    void offerPendingEditDrafts(const EditDraftStore&, std::function<void()> done = {});
    // The restorable drafts that no live editor owns, newest first, each with its plan.
    void pendingEditDraftCandidates(const EditDraftStore&, std::function<void(std::vector<EditDraftCandidate>)>);
    // Opens the first five drafts in editors, one after another.
    void restoreEditDrafts(std::vector<EditDraftCandidate>, const EditDraftStore&, std::function<void()> done = {});
    // Opens one draft, bound to its package only when the package is still the draft's base version.
    // Answers whether an editor now shows it; a draft that did not open stays on disk.
    void restoreEditDraft(EditDraftCandidate, const EditDraftStore&, std::function<void(bool)> done);
    // Asks for confirmation, then discards each draft, keeping never-saved recordings aside.
    void confirmAndDiscardEditDrafts(const std::vector<EditDraftEnvelope>&, const EditDraftStore&);
    // Lets go of the unsaved-editor protections a crashed editor left on its temporary recordings,
    // except for recordings an editor or export of this process holds.
    void releaseCrashedEditorLeases(const std::vector<std::string>& paths);

    static const Log& editDraftRestoreLogger();
    static const Log& editorPresentationLogger();

private:
    explicit AppState(Environment);

    // Runs the work on the worker pool and its continuation on the main thread, while this state
    // still exists. The work takes and returns values only.
    template<typename Result>
    void inBackground(std::function<Result()> work, std::function<void(AppState&, Result)> then);
    // Waits for the task on the worker pool, then continues on the main thread; at once without one.
    void afterLaunchTask(const std::optional<LaunchTask>&, std::function<void(AppState&)> then);

    void offerPendingEditDrafts(std::vector<EditDraftCandidate>, const EditDraftStore&, std::function<void()> done);
    void restoreEditDraftsFrom(std::shared_ptr<std::vector<EditDraftCandidate>>, std::size_t next, const EditDraftStore&,
        std::function<void()> done);
    void finishRestoringEditDraft(EditDraftCandidate, ProjectDocument, std::optional<Url> fileURL, EditDraftRestoredNotice,
        const EditDraftStore&, std::function<void(bool)> done);
    EditDraftStore applicationDraftStore() const;

    // The editor that shows the document read from the package; none when it could not open.
    std::optional<Uuid> presentProjectDocument(const ProjectDocument&, const Url& fileURL);

    Environment m_environment;
    Screen m_currentScreen = Screen::home;
    ScreenshotCaptureSession m_screenshotCaptureSession;
};

}
