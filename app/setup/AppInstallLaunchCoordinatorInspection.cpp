#include "app/setup/AppInstallLaunchCoordinator.h"

#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"

#include <algorithm>

namespace kestrovane {

void AppInstallLaunchCoordinator::startInspection(Uuid token)
{
    Weak weak = m_self;
    m_services.executor.post([weak, token] {
        auto* self = alive(weak);
        if (!self)
            return;
        auto& executor = self->m_services.executor;
        self->m_services.workers.submit([weak, token, inspect = self->inspect, &executor] {
            AppInstallProbe::Snapshot snapshot;
            try {
                snapshot = inspect();
            } catch (const std::exception&) {
                // An unknown location is never one to move from: the launch goes on here.
            }
            executor.post([weak, token, snapshot = std::move(snapshot)] {
                if (auto* self = alive(weak))
                    self->inspected(snapshot, token);
            });
        });
    });
}

void AppInstallLaunchCoordinator::inspected(const AppInstallProbe::Snapshot& snapshot, const Uuid& token)
{
    if (m_phase != Phase::inspecting)
        return;
    const auto effects = m_policy.classified(snapshot.classification, token);
    if (m_pendingDocuments()) {
        release();
        return;
    }
    const bool presents = std::any_of(effects.begin(), effects.end(),
        [](const AppInstallPromptPolicy::Effect& effect) { return std::holds_alternative<AppInstallPromptPolicy::PresentEffect>(effect); });
    if (!presents) {
        release();
        return;
    }
    m_phase = Phase::prompting;
    const auto kind = guidanceKind(snapshot);
    // Shown is recorded before the alert appears: it counts whatever the user answers, also a crash.
    if (!m_policy.markPresented(token).empty() && persistShown)
        persistShown();
    const int response = present(kind);
    if (response != AppInstallPresentationKind::firstButtonResponse || m_pendingDocuments()) {
        release();
        return;
    }
    answerGuidance(kind, snapshot);
}

AppInstallPresentationKind AppInstallLaunchCoordinator::guidanceKind(const AppInstallProbe::Snapshot& snapshot)
{
    using DestinationKind = AppInstallLocation::Destination::Kind;
    const auto& destination = snapshot.destination;
    if (destination.kind() == DestinationKind::existingCompatibleCopy && destination.url())
        return AppInstallPresentationKind::existing(*destination.url());
    if (destination.kind() == DestinationKind::available && destination.url() && snapshot.verifiedDistributionImage)
        return AppInstallPresentationKind::install(*destination.url());
    return AppInstallPresentationKind::finder();
}

void AppInstallLaunchCoordinator::answerGuidance(const AppInstallPresentationKind& kind, const AppInstallProbe::Snapshot& snapshot)
{
    switch (kind.kind()) {
    case AppInstallPresentationKind::Case::existing:
        if (m_platform.revealCopy)
            m_platform.revealCopy(*kind.url());
        release();
        return;
    case AppInstallPresentationKind::Case::install:
        copyAndOpen(snapshot, *kind.url());
        return;
    default:
        if (m_platform.openFolder)
            m_platform.openFolder(m_services.roots.systemRoot);
        release();
        return;
    }
}

}
