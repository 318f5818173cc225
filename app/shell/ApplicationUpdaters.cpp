#include "app/shell/ApplicationUpdaters.h"

#include "app/diagnostics/updates/BetaUpdateController.h"
#include "app/diagnostics/updates/UpdateOfferDialog.h"
#include "app/diagnostics/updates/UpdateController.h"
#include "app/diagnostics/updates/UpdatePublicKey.h"
#include "app/shell/AppEnvironment.h"
#include "app/shell/install/AppInstallLaunchPlatform.h"
#include "app/shell/install/AppInstallPresentation.h"
#include "app/state/AppState.h"
#include "app/state/gates/RecordingLifecycleGates.h"
#include "app/storage/bundle/BundleInfoDictionary.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "app/shell/KestrovaneApp.h"
#include "app/shell/TerminationController.h"
#include "platform/codeidentity/InstallTreeManifest.h"
#include "platform/exec/NotificationCenter.h"
#include "platform/exec/WorkerPool.h"
#include "platform/paths/Paths.h"

#include <QApplication>

namespace kestrovane {

namespace {

std::shared_ptr<AppState> runningState()
{
    auto* environment = AppEnvironment::sharedIfMade();
    return environment ? environment->appState() : nullptr;
}

std::unique_ptr<UpdateInstallFlow> makeInstallFlow(UpdateInstallFlow::Events events)
{
    auto plan = UpdateInstallPlan::application();
    // This version runs: the tree an update replaced is no longer needed for a rollback.
    plan.discardPreviousInstallation();
    return std::make_unique<UpdateInstallFlow>(
        UpdateInstallFlow::Environment {
            .executor = MainExecutor::shared(),
            .workers = WorkerPool::shared(),
            .cacheDirectory = Paths::cacheDirectory(RecordingStorageNamespace::isDevelopmentChannel()),
            .plan = std::move(plan),
            .updatePublicKey = std::string(configuredUpdatePublicKey()),
            .manifestPublicKey = std::string(InstallTreeManifest::builtInPublicKey()),
            .presentOffer = [](const UpdateInstallFlow::Offer& offer, std::function<void(UpdateInstallFlow::Choice)> answer) {
                auto* dialog = new UpdateOfferDialog(offer, std::move(answer));
                dialog->show();
                dialog->raise();
                dialog->activateWindow();
            },
            .requestQuit = [] {
                if (auto* application = KestrovaneApp::shared())
                    application->termination().terminate();
            },
        },
        std::move(events));
}

UpdateControllerEnvironment applicationEnvironment()
{
    auto& executor = MainExecutor::shared();
    return {
        .channel = DistributionConfiguration::channel(),
        .updaterConfiguration = [] { return AppcastUpdater::Configuration::application(std::string(configuredUpdatePublicKey())); },
        .notificationCenter = NotificationCenter::defaultCenter(),
        .activityInProgress = UpdateReminderController::defaultActivityCheck(runningState),
        .executor = executor,
        .guidance = {
            .executor = &executor,
            .isModalWindowShowing = [] { return QApplication::activeModalWidget() != nullptr; },
            .isRecordingLifecycleOccupied = [] {
                auto state = runningState();
                return state && state->recordingGates().isRecordingLifecycleOccupied();
            },
            .present = [](const AppInstallPresentationKind& kind) { return AppInstallPresentation::present(kind); },
            .openFolder = openInstallFolder,
        },
        .makeInstallFlow = makeInstallFlow,
    };
}

// The controller as the delegate's manual check sees it.
template<typename Controller>
class ControllerUpdating final : public SoftwareUpdating {
public:
    explicit ControllerUpdating(std::unique_ptr<Controller> controller)
        : m_controller(std::move(controller))
    {
    }
    bool checkForUpdates() override { return m_controller->checkForUpdates(); }
    bool canCheckForUpdates() const override { return m_controller->canCheckForUpdates(); }
    bool isSessionInProgress() const override { return m_controller->isSessionInProgress(); }
    void applicationWillTerminate() override { m_controller->applicationWillTerminate(); }

private:
    std::unique_ptr<Controller> m_controller;
};

template<typename Controller>
std::unique_ptr<SoftwareUpdating> made(std::unique_ptr<Controller> controller)
{
    if (!controller)
        return nullptr;
    return std::make_unique<ControllerUpdating<Controller>>(std::move(controller));
}

}

std::unique_ptr<SoftwareUpdating> ApplicationUpdaters::makeBeta()
{
    return made(BetaUpdateController::make(BundleInfoDictionary::main(), applicationEnvironment()));
}

std::unique_ptr<SoftwareUpdating> ApplicationUpdaters::makeProduction()
{
    return made(UpdateController::make(BundleInfoDictionary::main(), applicationEnvironment()));
}

}
