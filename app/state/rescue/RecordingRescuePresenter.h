#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

class AppAlertPresenter;
class AppErrorQueue;
class Clock;
class DeviceRecorderControl;
class FolderRevealer;
class ScreenRecorderControl;
class SharedRecoveryProcessLease;
struct RecordingRescueNotice;

// What the recorders rescued, told to the user: the warning with a button that shows the rescue folder,
// the notice acknowledged once shown, and the one check at launch for what the previous run left. A
// notice of a recording automation owns stays pending and is only logged. Owned by the application
// state; main thread only.
class RecordingRescuePresenter {
public:
    using LaunchTask = std::shared_future<void>;

    // What the presenter reaches of the rest of the application state.
    class Host {
    public:
        // Runs the work in a main-thread task while the state exists.
        virtual void onMain(std::function<void()> work) = 0;
        // Waits for the task, then continues on the main thread while the state exists.
        virtual void afterLaunchTask(const std::optional<LaunchTask>&, std::function<void()> then) = 0;

    protected:
        ~Host() = default;
    };

    struct Services {
        const Clock& clock;
        SharedRecoveryProcessLease& lease;
        AppAlertPresenter& alerts;
        FolderRevealer& folderRevealer;
        AppErrorQueue& errors;
        // None when the state has no such recorder.
        ScreenRecorderControl* screenRecorder = nullptr;
        DeviceRecorderControl* deviceRecorder = nullptr;
        // The process's launch prompt, which every state of the process sees.
        std::optional<LaunchTask>& launchRescuePromptTask;
    };

    RecordingRescuePresenter(Services, Host&);
    RecordingRescuePresenter(const RecordingRescuePresenter&) = delete;
    RecordingRescuePresenter& operator=(const RecordingRescuePresenter&) = delete;

    // Offers the pending rescue notice of the recorder: answers whether the user interface dealt with
    // the situation (an alert or an error was shown). Quiet, nothing is shown or acknowledged.
    bool presentPendingRecordingRescueIfAvailable(const std::optional<std::string>& title, bool automationOwned);
    bool presentPendingDeviceRecordingRescueIfAvailable(const std::optional<std::string>& title, bool automationOwned);
    void logSuppressedRecordingRescue(const RecordingRescueNotice&, std::string_view source);
    // The warning about a rescue folder, with a button that shows it in the file manager.
    void presentRecordingRescueAlert(const RecordingRescueNotice&, const std::optional<std::string>& title);
    // Shows a folder in the file manager, or a file selected in its folder.
    void revealInFinder(const std::filesystem::path&);
    void presentRecordingRescueInspectionFailure(const std::exception_ptr&, std::string_view source);

    // Once per state: after the shared recovery lease's start-up, and only over a ready lease, the
    // notice the previous run left.
    void checkPendingRecordingRescueOnLaunchIfNeeded();
    bool hasCheckedPendingRecordingRescueOnLaunch() const { return m_hasCheckedOnLaunch; }

private:
    Services m_services;
    Host& m_host;
    bool m_hasCheckedOnLaunch = false;
};

}
