#include "app/setup/AppInstallLaunchCoordinator.h"

#include "app/setup/AppInstallFileOperator.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/paths/Paths.h"
#include "platform/process/ProcessTable.h"

#include <algorithm>
#include <unistd.h>

namespace kestrovane {

AppInstallLaunchCoordinator::InstallError::InstallError(Kind kind)
    : Error("setup.installLaunch.coordinatorLaunchFailed", {})
    , kind(kind)
{
}

AppInstallLaunchCoordinator::Services AppInstallLaunchCoordinator::Services::application()
{
    const auto tree = Paths::runningProgramTree().value_or(Paths::installTree());
    Services services { MainExecutor::shared(), WorkerPool::shared(), UserDefaults::standard(), Url::fileUrl(tree.string()),
        Url::fileUrl(Paths::homeDirectory().string()) };
    services.processID = static_cast<std::int32_t>(::getpid());
    services.launchDate = [pid = services.processID] { return ProcessTable::launchDate(pid); };
    services.runningApplication = [](std::int32_t pid) -> std::optional<RunningApplication> {
        if (pid <= 0 || ProcessTable::hasEnded(pid))
            return std::nullopt;
        return RunningApplication { pid, ProcessTable::launchDate(pid), AppInstallLaunchedProcess::bundleOf(pid), false };
    };
    services.install = [](const AppInstallProbe::Snapshot& snapshot, const Url& destination, std::stop_token stop) {
        return AppInstallFileOperator::install(snapshot, destination, std::move(stop));
    };
    services.signature = [](const Url& tree) { return AppInstallFileOperator::signature(tree); };
    return services;
}

AppInstallLaunchCoordinator& AppInstallLaunchCoordinator::shared()
{
    // Lives as long as the process: tasks of the shared executor may still refer to it at exit.
    static auto* coordinator = new AppInstallLaunchCoordinator(Services::application());
    return *coordinator;
}

AppInstallLaunchCoordinator::AppInstallLaunchCoordinator(Services services)
    : m_services(std::move(services))
{
    const auto& defaults = m_services.defaults;
    m_policy.hasShown = defaults && defaults->boolValue(shownDefaultsKey).value_or(false);
    inspect = [bundle = m_services.mainBundleURL, home = m_services.home, roots = m_services.roots] {
        return AppInstallProbe::inspect(bundle, home, roots);
    };
    // Without an alert to show, no answer is the first button's.
    present = [this](const AppInstallPresentationKind& kind) {
        return m_platform.presentAlert ? m_platform.presentAlert(kind) : AppInstallPresentationKind::firstButtonResponse + 1;
    };
    persistShown = [defaults] {
        if (!defaults)
            return;
        try {
            defaults->set(shownDefaultsKey, true);
        } catch (const std::exception&) {
            // The value stays in memory and is written with the next change that succeeds.
        }
    };
}

AppInstallLaunchCoordinator::~AppInstallLaunchCoordinator()
{
    if (m_copyingAlert)
        m_copyingAlert->orderOut();
}

void AppInstallLaunchCoordinator::setPlatform(Platform platform)
{
    m_platform = std::move(platform);
}

AppInstallLaunchCoordinator* AppInstallLaunchCoordinator::alive(const Weak& weak)
{
    const auto self = weak.lock();
    return self ? *self : nullptr;
}

bool AppInstallLaunchCoordinator::requestTermination()
{
    return m_platform.terminate && m_platform.terminate();
}

void AppInstallLaunchCoordinator::begin(std::function<bool()> hasPendingDocuments, std::function<void()> resume)
{
    if (m_phase != Phase::idle)
        return;
    if (hasPendingDocuments)
        m_pendingDocuments = std::move(hasPendingDocuments);
    m_resume = std::move(resume);
    if (permitsRuntime()) {
        release();
        return;
    }
    m_phase = Phase::inspecting;
    const auto arguments = m_platform.processArguments ? m_platform.processArguments() : std::vector<std::string> {};
    if (std::find(arguments.begin(), arguments.end(), AppInstallHandoff::launchFlag) != arguments.end()) {
        beginReceiver(arguments);
        return;
    }
    const auto token = Uuid::random();
    if (std::holds_alternative<AppInstallPromptPolicy::Proceed>(m_policy.requestOnboarding(token))) {
        release();
        return;
    }
    startInspection(token);
}

}
