#include "app/setup/AppInstallLaunchCoordinator.h"

#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/fs/PathResolution.h"

namespace kestrovane {

// A copy on the worker pool: cancelling asks it to stop, and the answer counts as cancelled whenever
// the request came before the main thread took the result, also after the copy had finished.
class AppInstallLaunchCoordinator::CopyTask {
public:
    void cancel() { m_stop.request_stop(); }
    bool isCancelled() const { return m_stop.stop_requested(); }
    std::stop_token token() const { return m_stop.get_token(); }

private:
    std::stop_source m_stop;
};

void AppInstallLaunchCoordinator::copyAndOpen(const AppInstallProbe::Snapshot& snapshot, const Url& destination)
{
    if (m_pendingDocuments()) {
        release();
        return;
    }
    m_phase = Phase::copying;
    auto task = std::make_shared<CopyTask>();
    m_copyTask = task;
    Weak weak = m_self;
    auto& executor = m_services.executor;
    m_services.workers.submit([weak, task, install = m_services.install, snapshot, destination, &executor] {
        std::optional<Url> installed;
        std::exception_ptr error;
        try {
            installed = install(snapshot, destination, task->token());
        } catch (...) {
            error = std::current_exception();
        }
        executor.post([weak, task, installed = std::move(installed), error] {
            if (auto* self = alive(weak))
                self->copied(installed, error, task->isCancelled());
        });
    });
    m_copyingAlert = m_platform.makeCopyingAlert ? m_platform.makeCopyingAlert() : nullptr;
    if (m_copyingAlert)
        m_copyingAlert->show([weak] {
            if (auto* self = alive(weak))
                self->cancelCopy();
        });
}

void AppInstallLaunchCoordinator::cancelCopy()
{
    if (m_copyTask)
        m_copyTask->cancel();
}

void AppInstallLaunchCoordinator::copied(std::optional<Url> installed, std::exception_ptr error, bool cancelled)
{
    m_copyTask = nullptr;
    if (cancelled || m_pendingDocuments()) {
        release();
        endCopyFlow();
        return;
    }
    if (error || !installed) {
        fail(error);
        return;
    }
    openInstalledCopy(*installed);
}

void AppInstallLaunchCoordinator::openInstalledCopy(const Url& installed)
{
    m_phase = Phase::launching;
    if (m_copyingAlert) {
        m_copyingAlert->setMessage(openingMessage);
        m_copyingAlert->disableButton();
    }
    const auto launchDate = m_services.launchDate ? m_services.launchDate() : std::nullopt;
    if (!launchDate) {
        fail(std::make_exception_ptr(InstallError()));
        return;
    }
    const auto source = m_services.mainBundleURL.localFilePath().value_or(m_services.mainBundleURL.path());
    AppInstallHandoff record {
        .identifier = Uuid::random(),
        .parentPID = m_services.processID,
        .parentLaunchDate = *launchDate,
        .source = Url::fileUrl(symlinkResolvedFilePath(source)),
        .destination = installed,
    };
    try {
        record.prepareReceipt();
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    m_outgoingHandoff = record;
    Weak weak = m_self;
    AppInstallApplicationLauncher::open(
        installed, record.launchArguments(), launchTimeoutSeconds, m_services.executor,
        [weak](std::optional<AppInstallLaunchedProcess> process, std::exception_ptr error) {
            auto* self = alive(weak);
            if (!self)
                return;
            if (!process)
                self->fail(error ? error : std::make_exception_ptr(InstallError()));
            else
                self->receiverStarted(std::move(*process));
        },
        m_services.launch);
}

void AppInstallLaunchCoordinator::receiverStarted(AppInstallLaunchedProcess receiver)
{
    m_receiver = std::move(receiver);
    if (m_pendingDocuments()) {
        cancelReceiverAndRelease();
        endCopyFlow();
        return;
    }
    if (!m_outgoingHandoff || m_outgoingHandoff->readDecision() != AppInstallHandoff::Decision::pending) {
        fail(std::make_exception_ptr(InstallError()));
        return;
    }
    try {
        m_outgoingHandoff->writeDecision(AppInstallHandoff::Decision::committed);
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    m_phase = Phase::switching;
    // The quit asks permitsPristineTermination(), which may itself give the hand-off up when documents
    // arrived; only a refusal that left the phase as it was is this step's to undo.
    const bool quits = requestTermination();
    if (!quits && m_phase == Phase::switching)
        cancelReceiverAndRelease();
    endCopyFlow();
}

void AppInstallLaunchCoordinator::endCopyFlow()
{
    if (auto alert = std::move(m_copyingAlert))
        alert->orderOut();
}

}
