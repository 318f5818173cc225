#include "app/state/AppState.h"

#include "app/state/automation/AutomationExportJobLedgerError.h"
#include "platform/text/GraphemeTruncation.h"

namespace kestrovane {

namespace {

using LedgerError = AutomationExportJobLedgerError;
using Records = std::unordered_map<Uuid, AutomationExportJobLedgerRecord>;

AutomationExportJobLedgerRecord* projectRecord(Records& records, const Uuid& projectID, const Uuid& jobID)
{
    auto found = records.find(jobID);
    return found == records.end() || found->second.projectID != projectID ? nullptr : &found->second;
}

bool isPreparing(const AutomationExportJobLedgerRecord& record) { return !record.identity && !record.terminalStatus; }

}

AutomationExportJobClaimResult AppState::automationClaimExportJob(const Uuid& projectID, const Uuid& jobID,
    const std::optional<std::string>& requestedOutputPath)
{
    auto& records = automationSessionContext.exportJobsByID;
    auto found = records.find(jobID);
    if (found != records.end()) {
        if (found->second.projectID != projectID)
            throw LedgerError(LedgerError::Kind::reusedForDifferentProject);
        if (found->second.identity)
            return { found->second.identity };
        throw LedgerError(LedgerError::Kind::alreadyConsumedWithoutStartedJob);
    }
    if (records.size() >= automationExportJobCapacity)
        throw LedgerError(LedgerError::Kind::capacityReached);
    records.emplace(jobID, AutomationExportJobLedgerRecord { projectID, requestedOutputPath, std::nullopt, std::nullopt });
    return {};
}

std::optional<std::string> AppState::automationRequestedExportOutputPath(const Uuid& projectID, const Uuid& jobID)
{
    const auto* record = projectRecord(automationSessionContext.exportJobsByID, projectID, jobID);
    return record ? record->requestedOutputPath : std::nullopt;
}

std::optional<AutomationExportJobResolution> AppState::automationExportJobResolution(const Uuid& projectID, const Uuid& jobID) const
{
    auto found = automationSessionContext.exportJobsByID.find(jobID);
    if (found == automationSessionContext.exportJobsByID.end() || found->second.projectID != projectID)
        return std::nullopt;
    const auto* record = &found->second;
    if (record->terminalStatus)
        return AutomationExportJobResolution { *record->terminalStatus };
    if (record->identity)
        return AutomationExportJobResolution { *record->identity };
    return AutomationExportJobResolution { AutomationExportJobPreparing {} };
}

void AppState::automationRecordExportStartFailure(const Uuid& projectID, const Uuid& jobID, const std::string& message)
{
    auto* record = projectRecord(automationSessionContext.exportJobsByID, projectID, jobID);
    if (!record || !isPreparing(*record))
        return;
    AutomationExportStatus failed;
    failed.state = AutomationExportStatus::State::failed;
    failed.message = std::string(prefixOfGraphemes(message, automationExportFailureMessageGraphemes));
    record->terminalStatus = std::move(failed);
}

AutomationExportJobIdentity AppState::automationPinExport(const Uuid& projectID, const Uuid& jobID, std::uint64_t editorRunID)
{
    const AutomationExportJobIdentity identity { projectID, jobID, editorRunID };
    auto& records = automationSessionContext.exportJobsByID;
    auto found = records.find(jobID);
    std::optional<std::string> requestedOutputPath = found == records.end() ? std::nullopt : found->second.requestedOutputPath;
    records.insert_or_assign(jobID, AutomationExportJobLedgerRecord { projectID, std::move(requestedOutputPath), identity, std::nullopt });
    automationSessionContext.exportJob = identity;
    return identity;
}

void AppState::automationCacheTerminalExportStatus(const AutomationExportStatus& status, const AutomationExportJobIdentity& identity)
{
    if (status.state == AutomationExportStatus::State::exporting)
        return;
    auto* record = projectRecord(automationSessionContext.exportJobsByID, identity.projectID, identity.jobID);
    if (!record || record->identity != identity || record->terminalStatus)
        return;
    record->terminalStatus = status;
}

std::optional<bool> AppState::automationCancelPreparingExport(const Uuid& projectID, const Uuid& jobID)
{
    auto* record = projectRecord(automationSessionContext.exportJobsByID, projectID, jobID);
    if (!record)
        return std::nullopt;
    if (!isPreparing(*record))
        return false;
    record->terminalStatus = AutomationExportStatus { .state = AutomationExportStatus::State::cancelled };
    return true;
}

}
