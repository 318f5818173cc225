#include "app/shell/AppDelegate.h"

#include "app/shell/SoftwareUpdating.h"
#include "app/state/AppState.h"
#include "platform/text/Localizer.h"

namespace kestrovane {

namespace {

const char* const couldNotCheckText = "Couldn’t check for updates.";

}

void AppDelegate::configureBetaUpdaterIfNeeded()
{
    // A failed creation is tried again on the next call.
    if (m_services.channel == DistributionConfiguration::Channel::beta) {
        if (!m_betaUpdateController && m_services.makeBetaUpdater)
            m_betaUpdateController = m_services.makeBetaUpdater();
    } else if (!m_productionUpdateController && m_services.makeProductionUpdater) {
        m_productionUpdateController = m_services.makeProductionUpdater();
    }
}

void AppDelegate::checkForBetaUpdates()
{
    const bool exporting = m_services.activeExportOutputLeaseCount && m_services.activeExportOutputLeaseCount() > 0;
    if (appState().recordingGates().isRecordingLifecycleOccupied() || exporting) {
        showError(Localizer::shared().localizedString("Finish recording or exporting before updating Kestrovane."));
        return;
    }
    configureBetaUpdaterIfNeeded();
    const bool beta = m_services.channel == DistributionConfiguration::Channel::beta;
    SoftwareUpdating* updater = beta ? m_betaUpdateController.get() : m_productionUpdateController.get();
    if (!updater) {
        m_betaUpdateLogger.error(beta ? "Manual update check unavailable — beta updater not configured"
                                      : "Manual update check unavailable — production updater not configured");
        showError(Localizer::shared().localizedString(couldNotCheckText));
        return;
    }
    if (updater->checkForUpdates())
        return;
    if (beta)
        m_betaUpdateLogger.info("Manual update check request deferred (canCheck=%{bool,public}d, sessionInProgress=%{bool,public}d)",
            { publicField("canCheck", updater->canCheckForUpdates()), publicField("sessionInProgress", updater->isSessionInProgress()) });
    else
        m_betaUpdateLogger.info("Manual update check blocked or deferred");
    showError(Localizer::shared().localizedString(couldNotCheckText));
}

void AppDelegate::requestBetaUpdateCheckFromMenu()
{
    if (auto* delegate = shared()) {
        delegate->checkForBetaUpdates();
        return;
    }
    const Log log("BetaUpdate");
    log.error("Check for Updates menu invoked before AppDelegate became available");
}

}
