#include "app/setup/AppInstallLaunchCoordinator.h"

namespace kestrovane {

void AppInstallLaunchCoordinator::release()
{
    if (m_phase == Phase::released)
        return;
    // A receipt that may still read as an answer to the receiver holds this runtime: both copies
    // must never run.
    if (!cancelOutgoingHandoff())
        return;
    // The phase first, so that the launch stages resume runs already count the runtime as permitted.
    m_phase = Phase::released;
    if (auto resume = std::exchange(m_resume, nullptr))
        resume();
    m_permitsRuntime.set(true);
}

bool AppInstallLaunchCoordinator::cancelOutgoingHandoff()
{
    if (!m_outgoingHandoff)
        return true;
    try {
        m_outgoingHandoff->writeDecision(AppInstallHandoff::Decision::cancelled);
    } catch (const std::exception&) {
        // Removing the receipt answers the receiver just as well.
    }
    m_outgoingHandoff->removeReceipt();
    const auto decision = m_outgoingHandoff->readDecision();
    if (decision == AppInstallHandoff::Decision::pending || decision == AppInstallHandoff::Decision::committed) {
        m_logger.error("Could not cancel installation receipt; startup remains held");
        return false;
    }
    m_outgoingHandoff.reset();
    return true;
}

void AppInstallLaunchCoordinator::cancelReceiverAndRelease()
{
    const bool cancelled = cancelOutgoingHandoff();
    if (!m_receiver || !m_receiver->isTerminated || m_receiver->isTerminated()) {
        m_receiver.reset();
        release();
        return;
    }
    m_phase = Phase::cancelling;
    Weak weak = m_self;
    AppInstallApplicationLauncher::stopOwnedReceiver(*m_receiver, receiverStopTimeoutSeconds, m_services.executor, [weak, cancelled](bool stopped) {
        auto* self = alive(weak);
        if (!self || self->m_phase != Phase::cancelling)
            return;
        if (!stopped) {
            self->m_logger.error("Installation receiver did not finish termination; cancelled receipt prevents startup");
            if (!cancelled) {
                self->present(AppInstallPresentationKind::failed());
                return;
            }
        }
        self->m_receiver.reset();
        self->release();
    });
}

}
