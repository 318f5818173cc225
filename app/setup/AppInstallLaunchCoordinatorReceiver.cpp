#include "app/setup/AppInstallLaunchCoordinator.h"

#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"

namespace kestrovane {

using Decision = AppInstallHandoff::Decision;

void AppInstallLaunchCoordinator::beginReceiver(const std::vector<std::string>& arguments)
{
    const auto record = AppInstallHandoff::parse(arguments);
    if (!record || !validReceiver(*record)) {
        // Still inspecting, so the quit is immediate and the runtime never starts.
        requestTermination();
        return;
    }
    m_phase = Phase::receiving;
    Weak weak = m_self;
    m_services.executor.post([weak, record = *record] {
        if (auto* self = alive(weak))
            self->waitForParent(record, self->m_services.executor.clock().continuousNow() + parentWaitSeconds);
    });
}

bool AppInstallLaunchCoordinator::validReceiver(const AppInstallHandoff& record) const
{
    if (record.parentPID == m_services.processID)
        return false;
    const auto decision = record.readDecision();
    if (decision != Decision::pending && decision != Decision::committed)
        return false;
    if (!record.isExpectedDestination(m_services.mainBundleURL, m_services.home, m_services.roots))
        return false;
    try {
        if (!m_services.signature || m_services.signature(record.source) != m_services.signature(record.destination))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    const auto parent = m_services.runningApplication ? m_services.runningApplication(record.parentPID) : std::nullopt;
    // The parent may already be gone.
    if (!parent)
        return true;
    return record.matchesParent(parent->pid, parent->launchDate, parent->bundleURL);
}

bool AppInstallLaunchCoordinator::isParentAlive(const AppInstallHandoff& record) const
{
    const auto parent = m_services.runningApplication ? m_services.runningApplication(record.parentPID) : std::nullopt;
    return parent && !parent->isTerminated && record.matchesParent(parent->pid, parent->launchDate, parent->bundleURL);
}

void AppInstallLaunchCoordinator::waitForParent(AppInstallHandoff record, double deadline)
{
    if (m_phase != Phase::receiving)
        return;
    const auto decision = record.readDecision();
    const bool parentAlive = isParentAlive(record);
    if (!decision || decision == Decision::cancelled || m_services.executor.clock().continuousNow() >= deadline) {
        record.removeReceipt();
        requestTermination();
        return;
    }
    if (parentAlive) {
        Weak weak = m_self;
        m_services.executor.postAfter(parentPollSeconds, [weak, record = std::move(record), deadline] {
            if (auto* self = alive(weak))
                self->waitForParent(record, deadline);
        });
        return;
    }
    if (decision == Decision::pending) {
        record.removeReceipt();
        requestTermination();
        return;
    }
    // Committed, and the parent gone: read once more, so that a cancellation written just before the
    // parent ended is not missed.
    if (record.readDecision() != Decision::committed) {
        requestTermination();
        return;
    }
    record.removeReceipt();
    release();
}

}
