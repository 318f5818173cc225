#pragma once

#include "app/diagnostics/updates/AppcastItem.h"
#include "app/diagnostics/updates/UpdateDownload.h"
#include "app/diagnostics/updates/UpdateInstallPlan.h"
#include "app/diagnostics/updates/UpdaterError.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Log.h"
#include "platform/net/HttpClientConfiguration.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrovane {

class WorkerPool;

// The installing half of the updater. A found update the person asked for is offered; once accepted it
// is downloaded, verified and staged beside the installation, then installed when the application
// quits (or at once with a relaunch, which the reminder may hold back). An installation this user
// cannot replace is refused before anything is downloaded. Main thread only.
class UpdateInstallFlow {
public:
    enum class Choice { installOnQuit, installAndRelaunch, later };

    // What the offer shows: the update, and why it cannot be installed here when it cannot.
    struct Offer {
        AppcastItem item;
        std::optional<UpdaterError> refusal;
    };

    struct Environment {
        MainExecutor& executor;
        // Staging runs here, away from the main thread.
        WorkerPool& workers;
        // Downloads go to "Updates/<build>" of it.
        std::filesystem::path cacheDirectory;
        UpdateInstallPlan plan;
        // The PEM Ed25519 keys of the archive's signature and of the install manifest (empty: none).
        std::string updatePublicKey;
        std::string manifestPublicKey;
        HttpClientConfiguration http = HttpClientConfiguration::ephemeral();
        // Shows the offer and answers the person's choice, once.
        std::function<void(const Offer&, std::function<void(Choice)>)> presentOffer;
        // Quits the application through its one door.
        std::function<void()> requestQuit;
    };

    // What the flow tells its owner.
    struct Events {
        // Staged: the owner announces the installation on quit; the block installs with a relaunch.
        std::function<void(const AppcastItem&, std::function<void()> installAndRelaunch)> staged;
        // The person chose to install now: true when the relaunch waits for the owner.
        std::function<bool(const AppcastItem&, std::function<void()> relaunch)> postponeRelaunch;
        // The attempt ended with this error; nothing was installed.
        std::function<void(const UpdaterError&)> failed;
        // The person put the update off.
        std::function<void()> declined;
    };

    UpdateInstallFlow(Environment, Events);
    ~UpdateInstallFlow();
    UpdateInstallFlow(const UpdateInstallFlow&) = delete;
    UpdateInstallFlow& operator=(const UpdateInstallFlow&) = delete;

    // Offers the update; an offer or a download already under way keeps its place.
    void offer(const AppcastItem&);
    bool isBusy() const { return m_offering || m_download != nullptr || m_staging; }
    // The update waiting for the quit, if one is staged.
    const std::optional<AppcastItem>& stagedUpdate() const { return m_staged; }

    // The application quits: a staged update is handed to the installer, whose id is answered.
    std::optional<pid_t> applicationWillTerminate();

private:
    void chosen(const AppcastItem&, Choice);
    void downloaded(const AppcastItem&, UpdateDownload::Outcome);
    void stagedTree(const AppcastItem&, std::optional<UpdaterError>);
    void installNow();
    void fail(const UpdaterError&);

    Environment m_environment;
    Events m_events;
    Log m_log { "UpdateInstall" };
    bool m_offering = false;
    bool m_staging = false;
    bool m_relaunchWhenStaged = false;
    bool m_relaunchAtQuit = false;
    std::shared_ptr<UpdateDownload> m_download;
    std::optional<AppcastItem> m_staged;
    // Lets tasks that outlive the flow find out.
    std::shared_ptr<UpdateInstallFlow*> m_self = std::make_shared<UpdateInstallFlow*>(this);
};

}
