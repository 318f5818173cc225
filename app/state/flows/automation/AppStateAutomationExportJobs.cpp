#include "app/state/AppState.h"

#include "app/state/exportjobs/AutomationExportJobLedger.h"

namespace kestrovane {

AutomationExportJobClaimResult AppState::automationClaimExportJob(const Uuid& projectID, const Uuid& jobID,
    const std::optional<std::string>& requestedOutputPath)
{
    return m_automationExportJobs->automationClaimExportJob(projectID, jobID, requestedOutputPath);
}

std::optional<std::string> AppState::automationRequestedExportOutputPath(const Uuid& projectID, const Uuid& jobID)
{
    return m_automationExportJobs->automationRequestedExportOutputPath(projectID, jobID);
}

void AppState::automationRecordExportStartFailure(const Uuid& projectID, const Uuid& jobID, const std::string& message)
{
    m_automationExportJobs->automationRecordExportStartFailure(projectID, jobID, message);
}

}
