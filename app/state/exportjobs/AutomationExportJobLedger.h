#pragma once

#include "app/state/automation/AutomationExportJobLedgerRecord.h"
#include "platform/uuid/Uuid.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace kestrovane {

// The export job ledger: every job identifier an agent claimed in this run of the process, never
// trimmed or saved, and the job most recently bound to an editor run. "The record" is the one under
// the job identifier; the operations that take a project see only a record of that project, so
// another project's job reads as unknown. A record without identity or final status is preparing.
// Owned by the application state for the life of the process. Main thread only.
class AutomationExportJobLedger {
public:
    static constexpr std::size_t automationExportJobCapacity = 1024;
    // The longest start failure message kept, in grapheme clusters.
    static constexpr std::size_t automationExportFailureMessageGraphemes = 1024;

    // Another project's record, then an identity already bound (answered, whatever the path), then a
    // record without one, then a full ledger refuse in this order; a refusal stores nothing.
    AutomationExportJobClaimResult automationClaimExportJob(const Uuid& projectID, const Uuid& jobID,
        const std::optional<std::string>& requestedOutputPath);
    std::optional<std::string> automationRequestedExportOutputPath(const Uuid& projectID, const Uuid& jobID) const;
    std::optional<AutomationExportJobResolution> automationExportJobResolution(const Uuid& projectID, const Uuid& jobID) const;
    // Only a preparing record turns failed; the first outcome stays and a started job is left alone.
    void automationRecordExportStartFailure(const Uuid& projectID, const Uuid& jobID, const std::string& message);
    // Binds the job to the editor run and makes it the pinned export; the requested path stays. The
    // caller has just seen the record preparing, with nothing in between that could change it.
    AutomationExportJobIdentity automationPinExport(const Uuid& projectID, const Uuid& jobID, std::uint64_t editorRunID);
    // Keeps the first final status of the bound run; an exporting status, another run's or a second
    // one changes nothing.
    void automationCacheTerminalExportStatus(const AutomationExportStatus&, const AutomationExportJobIdentity&);
    // True when a preparing job is now cancelled; false once it is bound or finished.
    std::optional<bool> automationCancelPreparingExport(const Uuid& projectID, const Uuid& jobID);

    // The job most recently bound to an editor run (the pinned export).
    const std::optional<AutomationExportJobIdentity>& exportJob() const { return m_exportJob; }
    const std::unordered_map<Uuid, AutomationExportJobLedgerRecord>& exportJobsByID() const { return m_exportJobsByID; }

private:
    std::unordered_map<Uuid, AutomationExportJobLedgerRecord> m_exportJobsByID;
    std::optional<AutomationExportJobIdentity> m_exportJob;
};

}
