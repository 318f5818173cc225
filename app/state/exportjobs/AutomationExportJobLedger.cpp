#include "app/state/exportjobs/AutomationExportJobLedger.h"

#include "app/state/automation/AutomationExportJobLedgerError.h"
#include "platform/text/GraphemeTruncation.h"

namespace kestrovane {

namespace {

using LedgerError = AutomationExportJobLedgerError;

bool isPreparing(const AutomationExportJobLedgerRecord& record) { return !record.identity && !record.terminalStatus; }

// The record of the project, read-only or not as the records are.
template<typename Records>
auto projectRecord(Records& records, const Uuid& projectID, const Uuid& jobID) -> decltype(&records.begin()->second)
{
    auto found = records.find(jobID);
    return found == records.end() || found->second.projectID != projectID ? nullptr : &found->second;
}

}

AutomationExportJobClaimResult AutomationExportJobLedger::automationClaimExportJob(const Uuid& projectID, const Uuid& jobID,
    const std::optional<std::string>& requestedOutputPath)
{
    auto found = m_exportJobsByID.find(jobID);
    if (found != m_exportJobsByID.end()) {
        if (found->second.projectID != projectID)
            throw LedgerError(LedgerError::Kind::reusedForDifferentProject);
        if (found->second.identity)
            return { found->second.identity };
        throw LedgerError(LedgerError::Kind::alreadyConsumedWithoutStartedJob);
    }
    if (m_exportJobsByID.size() >= automationExportJobCapacity)
        throw LedgerError(LedgerError::Kind::capacityReached);
    m_exportJobsByID.emplace(jobID, AutomationExportJobLedgerRecord { projectID, requestedOutputPath, std::nullopt, std::nullopt });
    return {};
}

std::optional<std::string> AutomationExportJobLedger::automationRequestedExportOutputPath(const Uuid& projectID, const Uuid& jobID) const
{
    const auto* record = projectRecord(m_exportJobsByID, projectID, jobID);
    return record ? record->requestedOutputPath : std::nullopt;
}

std::optional<AutomationExportJobResolution> AutomationExportJobLedger::automationExportJobResolution(const Uuid& projectID,
    const Uuid& jobID) const
{
    const auto* record = projectRecord(m_exportJobsByID, projectID, jobID);
    if (!record)
        return std::nullopt;
    if (record->terminalStatus)
        return AutomationExportJobResolution { *record->terminalStatus };
    if (record->identity)
        return AutomationExportJobResolution { *record->identity };
    return AutomationExportJobResolution { AutomationExportJobPreparing {} };
}

void AutomationExportJobLedger::automationRecordExportStartFailure(const Uuid& projectID, const Uuid& jobID, const std::string& message)
{
    auto* record = projectRecord(m_exportJobsByID, projectID, jobID);
    if (!record || !isPreparing(*record))
        return;
    AutomationExportStatus failed;
    failed.state = AutomationExportStatus::State::failed;
    failed.message = std::string(prefixOfGraphemes(message, automationExportFailureMessageGraphemes));
    record->terminalStatus = std::move(failed);
}

AutomationExportJobIdentity AutomationExportJobLedger::automationPinExport(const Uuid& projectID, const Uuid& jobID, std::uint64_t editorRunID)
{
    const AutomationExportJobIdentity identity { projectID, jobID, editorRunID };
    auto found = m_exportJobsByID.find(jobID);
    std::optional<std::string> requestedOutputPath = found == m_exportJobsByID.end() ? std::nullopt : found->second.requestedOutputPath;
    m_exportJobsByID.insert_or_assign(jobID, AutomationExportJobLedgerRecord { projectID, std::move(requestedOutputPath), identity, std::nullopt });
    m_exportJob = identity;
    return identity;
}

void AutomationExportJobLedger::automationCacheTerminalExportStatus(const AutomationExportStatus& status,
    const AutomationExportJobIdentity& identity)
{
    if (status.state == AutomationExportStatus::State::exporting)
        return;
    auto* record = projectRecord(m_exportJobsByID, identity.projectID, identity.jobID);
    if (!record || record->identity != identity || record->terminalStatus)
        return;
    record->terminalStatus = status;
}

std::optional<bool> AutomationExportJobLedger::automationCancelPreparingExport(const Uuid& projectID, const Uuid& jobID)
{
    auto* record = projectRecord(m_exportJobsByID, projectID, jobID);
    if (!record)
        return std::nullopt;
    if (!isPreparing(*record))
        return false;
    record->terminalStatus = AutomationExportStatus { .state = AutomationExportStatus::State::cancelled };
    return true;
}

}
