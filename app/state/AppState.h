#pragma once

#include "app/state/AppStateHooks.h"

#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>

namespace kestrovane {

class AppAlertPresenter;
class Clock;
class EditorWindowStoring;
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
    struct Environment {
        MainExecutor& mainExecutor;
        WorkerPool& workers;
        const Clock& clock;
        SharedRecoveryProcessLease& lease;
        AppAlertPresenter& alerts;
        EditorWindowStoring& editorWindows;
        FolderRevealer& folderRevealer;
        LaunchRecord& launchRecord;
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

    void checkPendingRecordingRescueOnLaunchIfNeeded();
    void hideToolbar();

    // The nearest folder that exists on the way up from the file: its own folder, else the closest
    // ancestor, else "/".
    static std::filesystem::path nearestExistingFolder(const std::filesystem::path& file);
    // Shows that folder in the file manager.
    void revealNearestExistingFolder(const std::filesystem::path& file);

private:
    explicit AppState(Environment);

    Environment m_environment;
    Screen m_currentScreen = Screen::home;
};

}
