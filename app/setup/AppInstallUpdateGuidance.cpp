#include "app/setup/AppInstallUpdateGuidance.h"

#include "app/storage/durable/ExportOutputPathRegistry.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"

namespace kestrovane {

namespace {

bool anyOutputLease()
{
    return ExportOutputPathRegistry::shared().withState([](const ExportOutputPathRegistry::State& state) { return state.hasActiveOutputLeases(); });
}

}

struct AppInstallUpdateGuidance::Core {
    Environment environment;
    // Only its manual-update part and phase are used: the launch prompt has its own policy.
    AppInstallPromptPolicy policy { .hasShown = true };
    std::optional<AppInstallPromptPolicy::ManualUpdateToken> cycle;

    struct Presentation {
        double deadline = 0;
        MainExecutor::Scheduled wait;
    };
    std::optional<Presentation> presentation;

    bool isBusy() const
    {
        return environment.isModalWindowShowing() || environment.isRecordingLifecycleOccupied() || environment.isExportWriting();
    }
};

AppInstallUpdateGuidance::AppInstallUpdateGuidance(Environment environment)
    : m_core(std::make_shared<Core>(Core { .environment = std::move(environment) }))
{
    if (!m_core->environment.executor)
        m_core->environment.executor = &MainExecutor::shared();
    if (!m_core->environment.isExportWriting)
        m_core->environment.isExportWriting = anyOutputLease;
}

AppInstallUpdateGuidance::~AppInstallUpdateGuidance()
{
    if (m_core->presentation)
        m_core->presentation->wait.cancel();
}

void AppInstallUpdateGuidance::beginUserCycle()
{
    if (auto token = m_core->policy.beginManualUpdate())
        m_core->cycle = token;
}

void AppInstallUpdateGuidance::finishedUserCycle(const std::optional<UpdateError>& error)
{
    auto token = std::exchange(m_core->cycle, std::nullopt);
    if (!token)
        return;
    const auto refusal = error ? failure(error->domain, error->code) : std::nullopt;
    const auto effects = m_core->policy.finishManualUpdate(*token, refusal, Uuid::random());
    if (effects.empty() || m_core->presentation)
        return;
    auto& executor = *m_core->environment.executor;
    std::weak_ptr<Core> weak = m_core;
    m_core->presentation = Core::Presentation {
        .deadline = executor.clock().continuousNow() + deadlineSeconds,
        .wait = executor.postAfter(idleCheckSeconds, [weak] { check(weak); }),
    };
}

void AppInstallUpdateGuidance::check(const std::weak_ptr<Core>& weak)
{
    auto core = weak.lock();
    if (!core || !core->presentation)
        return;
    auto& executor = *core->environment.executor;
    if (executor.clock().continuousNow() >= core->presentation->deadline)
        return finish(weak);
    if (core->isBusy()) {
        core->presentation->wait = executor.postAfter(idleCheckSeconds, [weak] { check(weak); });
        return;
    }
    // The alert runs a nested event loop: the guidance may go away meanwhile, so it is not held.
    auto present = core->environment.present;
    auto openFolder = core->environment.openFolder;
    const Url systemRoot = core->environment.roots.systemRoot;
    core.reset();
    if (present(AppInstallPresentationKind::finder()) == AppInstallPresentationKind::firstButtonResponse)
        openFolder(systemRoot);
    finish(weak);
}

void AppInstallUpdateGuidance::finish(const std::weak_ptr<Core>& weak)
{
    if (auto core = weak.lock())
        core->presentation.reset();
}

std::optional<AppInstallPromptPolicy::UpdateFailure> AppInstallUpdateGuidance::failure(const std::optional<std::string_view>& domain,
    std::optional<long long> code)
{
    if (domain != updaterErrorDomain || !code)
        return std::nullopt;
    if (*code == runningFromDiskImageCode)
        return AppInstallPromptPolicy::UpdateFailure::runningFromDiskImage;
    if (*code == runningTranslocatedCode)
        return AppInstallPromptPolicy::UpdateFailure::runningTranslocated;
    return std::nullopt;
}

const AppInstallPromptPolicy& AppInstallUpdateGuidance::policy() const
{
    return m_core->policy;
}

bool AppInstallUpdateGuidance::isPresentationPending() const
{
    return m_core->presentation.has_value();
}

}
