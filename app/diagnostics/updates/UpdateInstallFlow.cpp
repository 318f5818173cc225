#include "app/diagnostics/updates/UpdateInstallFlow.h"

#include "app/diagnostics/updates/UpdateStaging.h"
#include "platform/exec/WorkerPool.h"

#include <utility>

namespace kestrovane {

UpdateInstallFlow::UpdateInstallFlow(Environment environment, Events events)
    : m_environment(std::move(environment))
    , m_events(std::move(events))
{
}

UpdateInstallFlow::~UpdateInstallFlow()
{
    *m_self = nullptr;
    if (m_download)
        m_download->cancel();
}

void UpdateInstallFlow::offer(const AppcastItem& item)
{
    if (isBusy())
        return;
    if (m_staged && m_staged->versionString == item.versionString) {
        // Already waiting for the quit: only the choice of a relaunch is left to make.
        m_offering = true;
        m_environment.presentOffer({ item, std::nullopt }, [self = std::weak_ptr(m_self), item](Choice choice) {
            if (auto flow = self.lock(); flow && *flow)
                (*flow)->chosen(item, choice);
        });
        return;
    }
    std::optional<UpdaterError> refusal;
    try {
        m_environment.plan.checkInstallationReplaceable();
    } catch (const UpdaterError& error) {
        refusal = error;
    }
    m_offering = true;
    m_environment.presentOffer({ item, refusal }, [self = std::weak_ptr(m_self), item, refusal](Choice choice) {
        auto flow = self.lock();
        if (!flow || !*flow)
            return;
        if (refusal) {
            (*flow)->m_offering = false;
            (*flow)->fail(*refusal);
            return;
        }
        (*flow)->chosen(item, choice);
    });
}

void UpdateInstallFlow::chosen(const AppcastItem& item, Choice choice)
{
    m_offering = false;
    if (choice == Choice::later) {
        if (m_events.declined)
            m_events.declined();
        return;
    }
    if (m_staged) {
        if (choice == Choice::installAndRelaunch)
            installNow();
        return;
    }
    m_relaunchWhenStaged = choice == Choice::installAndRelaunch;
    try {
        const auto folder = UpdateDownload::folderFor(m_environment.cacheDirectory, item.versionString);
        m_log.info("Downloading update (build=%{public}s, url=%{private}s)", { publicField("build", item.versionString), privateField("url", item.enclosure.url) });
        m_download = UpdateDownload::start(item.enclosure, m_environment.updatePublicKey, folder, m_environment.http, m_environment.executor.poster(),
            [this, item](UpdateDownload::Outcome outcome) { downloaded(item, std::move(outcome)); });
    } catch (const UpdaterError& error) {
        fail(error);
    }
}

void UpdateInstallFlow::downloaded(const AppcastItem& item, UpdateDownload::Outcome outcome)
{
    m_download.reset();
    if (auto* error = std::get_if<UpdaterError>(&outcome)) {
        fail(*error);
        return;
    }
    const auto verified = std::get<UpdateDownload::Verified>(outcome);
    m_log.info("Update verified (build=%{public}s, sha256=%{public}s)", { publicField("build", item.versionString), publicField("sha256", hexString(verified.sha256)) });
    m_staging = true;
    auto poster = m_environment.executor.poster();
    m_environment.workers.submit([self = std::weak_ptr(m_self), poster, item, archive = verified.archive, installation = m_environment.plan.installation(),
                                     key = m_environment.manifestPublicKey]() mutable {
        std::optional<UpdaterError> failure;
        try {
            UpdateStaging::stage(archive, installation, key);
        } catch (const UpdaterError& error) {
            failure = error;
        }
        poster.post([self, item, failure] {
            if (auto flow = self.lock(); flow && *flow)
                (*flow)->stagedTree(item, failure);
        });
    });
}

void UpdateInstallFlow::stagedTree(const AppcastItem& item, std::optional<UpdaterError> failure)
{
    m_staging = false;
    if (failure) {
        fail(*failure);
        return;
    }
    m_staged = item;
    m_log.info("Update staged; it is installed when Kestrovane quits (build=%{public}s)", { publicField("build", item.versionString) });
    if (m_events.staged)
        m_events.staged(item, [self = std::weak_ptr(m_self)] {
            if (auto flow = self.lock(); flow && *flow)
                (*flow)->installNow();
        });
    if (std::exchange(m_relaunchWhenStaged, false))
        installNow();
}

void UpdateInstallFlow::installNow()
{
    if (!m_staged)
        return;
    auto relaunch = [self = std::weak_ptr(m_self)] {
        auto flow = self.lock();
        if (!flow || !*flow)
            return;
        (*flow)->m_relaunchAtQuit = true;
        if ((*flow)->m_environment.requestQuit)
            (*flow)->m_environment.requestQuit();
    };
    if (m_events.postponeRelaunch && m_events.postponeRelaunch(*m_staged, relaunch))
        return;
    relaunch();
}

std::optional<pid_t> UpdateInstallFlow::applicationWillTerminate()
{
    if (!m_staged)
        return std::nullopt;
    try {
        const auto installer = m_environment.plan.startInstaller(m_relaunchAtQuit);
        m_log.info("Started the update installer (build=%{public}s, relaunch=%{bool,public}d)",
            { publicField("build", m_staged->versionString), publicField("relaunch", m_relaunchAtQuit) });
        return installer;
    } catch (const UpdaterError& error) {
        m_log.error("The update installer could not be started: %{private}s", { privateField("description", error.message()) });
        return std::nullopt;
    }
}

void UpdateInstallFlow::fail(const UpdaterError& error)
{
    m_log.error("Update installation failed (code=%{public}ld): %{private}s",
        { publicField("code", static_cast<std::int64_t>(error.numericCode())), privateField("description", error.message()) });
    if (m_events.failed)
        m_events.failed(error);
}

}
