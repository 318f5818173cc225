#pragma once

#include "app/setup/AppInstallApplicationLauncher.h"
#include "app/setup/AppInstallCopyingAlert.h"
#include "app/setup/AppInstallHandoff.h"
#include "app/setup/AppInstallLaunchedProcess.h"
#include "app/setup/AppInstallPresentationKind.h"
#include "app/setup/AppInstallProbe.h"
#include "app/setup/AppInstallPromptPolicy.h"
#include "app/setup/AppInstallRoots.h"
#include "platform/error/Error.h"
#include "platform/fs/Url.h"
#include "platform/log/Log.h"
#include "platform/signal/PublishedValue.h"
#include "platform/signal/Signal.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace kestrovane {

class MainExecutor;
class UserDefaults;
class WorkerPool;

// Decides when this process's runtime (launch stages, menus, windows, the handling of opened
// documents) may start, and on the way moves the install tree into an Applications folder: a tree run
// from a distribution image or a translocated place offers, once per user, to copy itself, starts the
// copy with the hand-off argument and quits as soon as it runs. In that copy (the receiver) the same
// coordinator proves the hand-off, waits for the copy that started it (the parent) to be gone after
// it committed, and only then releases the runtime. Documents the user opens meanwhile win over the
// move. Main thread only, except the inspection and the copy, which run on the worker pool.
class AppInstallLaunchCoordinator {
public:
    enum class Phase { idle, inspecting, prompting, copying, launching, switching, receiving, cancelling, released };

    struct InstallError : Error {
        enum class Kind { launchFailed };

        explicit InstallError(Kind = Kind::launchFailed);

        Kind kind;
    };

    // What the platform registry says of a running application.
    struct RunningApplication {
        std::int32_t pid = 0;
        std::optional<double> launchDate;
        std::optional<Url> bundleURL;
        bool isTerminated = false;
    };

    static constexpr double launchTimeoutSeconds = 15;
    static constexpr double receiverStopTimeoutSeconds = 2;
    static constexpr double parentWaitSeconds = 30;
    static constexpr double parentPollSeconds = 0.1;
    static constexpr const char* shownDefaultsKey = "hasShownApplicationsInstallGuidance";
    static constexpr const char* openingMessage = "Opening Kestrovane…";

    // The machine the coordinator works on; application() reads the running process's.
    struct Services {
        MainExecutor& executor;
        WorkerPool& workers;
        std::shared_ptr<UserDefaults> defaults;
        // The install tree this process runs from, and the user's home folder.
        Url mainBundleURL;
        Url home;
        AppInstallRoots roots = AppInstallRoots::standard();
        std::int32_t processID = 0;
        // This process's launch date as the registry of running applications keeps it.
        std::function<std::optional<double>()> launchDate;
        // A running application with that identifier: a live process, never a zombie.
        std::function<std::optional<RunningApplication>(std::int32_t)> runningApplication;
        // The copy into the destination; throws its error, or CancellationError when asked to stop.
        std::function<Url(const AppInstallProbe::Snapshot&, const Url& destination, std::stop_token)> install;
        // The tree's identity bytes, or throws.
        std::function<std::vector<std::uint8_t>(const Url&)> signature;
        // The native launch of a new instance; unbound, the launcher's own.
        AppInstallApplicationLauncher::Launch launch;

        static Services application();
    };

    // What the application does for the coordinator; the shell binds its own. Unbound calls do
    // nothing (and an unbound terminate refuses).
    struct Platform {
        std::function<std::unique_ptr<AppInstallCopyingAlert>()> makeCopyingAlert;
        // Asks the application to terminate: false when the quit was refused.
        std::function<bool()> terminate;
        // Shows the tree selected in a file-manager window.
        std::function<void(const Url&)> revealCopy;
        std::function<void(const Url&)> openFolder;
        std::function<std::vector<std::string>()> processArguments;
        // The modal alert the default `present` runs.
        std::function<int(const AppInstallPresentationKind&)> presentAlert;
    };

    // The process-wide coordinator on the application's services; made on first use on the main thread.
    static AppInstallLaunchCoordinator& shared();

    explicit AppInstallLaunchCoordinator(Services);
    ~AppInstallLaunchCoordinator();
    AppInstallLaunchCoordinator(const AppInstallLaunchCoordinator&) = delete;
    AppInstallLaunchCoordinator& operator=(const AppInstallLaunchCoordinator&) = delete;

    void setPlatform(Platform);

    // Once: the first closure answers whether documents wait to be opened, the second runs the launch
    // stages. A launch that may proceed at once is released before this returns; a receiver's hand-off
    // is parsed and proven before this returns. Later calls change nothing.
    void begin(std::function<bool()> hasPendingDocuments, std::function<void()> resume);

    Phase phase() const { return m_phase; }
    bool permitsRuntime() const { return m_permitsRuntime.get(); }
    // Becomes true once; `phase` is already released when it does.
    const Signal<const bool&>& permitsRuntimeChanges() const { return m_permitsRuntime.changes(); }
    // permitsRuntime, or the phase released: inside `resume` only the phase says so yet.
    bool isRuntimePermitted() const { return permitsRuntime() || m_phase == Phase::released; }
    bool hasCopyTask() const { return m_copyTask != nullptr; }
    const AppInstallPromptPolicy& policy() const { return m_policy; }

    // While the runtime is held: true quits at once, false refuses. May cancel the copy or the hand-off.
    bool permitsPristineTermination();
    // The copying alert's button: cancels the running copy.
    void cancelCopy();

    // The location of this tree, from any thread.
    std::function<AppInstallProbe::Snapshot()> inspect;
    // Runs a modal alert and answers the response of the button that ended it.
    std::function<int(const AppInstallPresentationKind&)> present;
    // Records that the guidance was shown.
    std::function<void()> persistShown;

private:
    class CopyTask;
    using Weak = std::weak_ptr<AppInstallLaunchCoordinator*>;
    static AppInstallLaunchCoordinator* alive(const Weak&);

    // Inspection and guidance.
    void startInspection(Uuid token);
    void inspected(const AppInstallProbe::Snapshot&, const Uuid& token);
    static AppInstallPresentationKind guidanceKind(const AppInstallProbe::Snapshot&);
    void answerGuidance(const AppInstallPresentationKind&, const AppInstallProbe::Snapshot&);

    // Copy and open.
    void copyAndOpen(const AppInstallProbe::Snapshot&, const Url& destination);
    void copied(std::optional<Url> installed, std::exception_ptr error, bool cancelled);
    void openInstalledCopy(const Url& installed);
    void receiverStarted(AppInstallLaunchedProcess);
    void switchToReceiver();
    void endCopyFlow();
    void fail(std::exception_ptr);

    // Releasing.
    void release();
    bool cancelOutgoingHandoff();
    void cancelReceiverAndRelease();

    // Receiver.
    void beginReceiver(const std::vector<std::string>& arguments);
    bool validReceiver(const AppInstallHandoff&) const;
    bool isParentAlive(const AppInstallHandoff&) const;
    void waitForParent(AppInstallHandoff, double deadline);
    bool requestTermination();

    Services m_services;
    Platform m_platform;
    Signal<> m_willChange;
    PublishedValue<bool> m_permitsRuntime { m_willChange, false };
    Phase m_phase = Phase::idle;
    std::function<void()> m_resume;
    std::function<bool()> m_pendingDocuments = [] { return false; };
    AppInstallPromptPolicy m_policy;
    std::shared_ptr<CopyTask> m_copyTask;
    std::optional<AppInstallLaunchedProcess> m_receiver;
    std::optional<AppInstallHandoff> m_outgoingHandoff;
    std::unique_ptr<AppInstallCopyingAlert> m_copyingAlert;
    Log m_logger { "AppInstall" };
    // Deferred work holds the coordinator through this, weakly.
    std::shared_ptr<AppInstallLaunchCoordinator*> m_self = std::make_shared<AppInstallLaunchCoordinator*>(this);
};

}
