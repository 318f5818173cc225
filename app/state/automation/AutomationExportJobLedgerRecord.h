#pragma once

#include "app/state/automation/AutomationExportStatus.h"
#include "platform/uuid/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace kestrovane {

// The editor run that performs an automation export job.
struct AutomationExportJobIdentity {
    // The editor's session identifier.
    Uuid projectID;
    Uuid jobID;
    std::uint64_t editorRunID = 0;

    bool operator==(const AutomationExportJobIdentity&) const = default;
};

// One job identifier an agent claimed: the project it was claimed for, the output it asked for, the
// editor run that performs it once started, and its final status once known. Without identity or
// terminal status it is still being prepared.
struct AutomationExportJobLedgerRecord {
    Uuid projectID;
    std::optional<std::string> requestedOutputPath;
    std::optional<AutomationExportJobIdentity> identity;
    std::optional<AutomationExportStatus> terminalStatus;

    bool operator==(const AutomationExportJobLedgerRecord&) const = default;
};

// Where a job of the project stands: bound to a run, finished, or still being prepared.
struct AutomationExportJobPreparing {
    bool operator==(const AutomationExportJobPreparing&) const = default;
};
using AutomationExportJobResolution = std::variant<AutomationExportJobIdentity, AutomationExportStatus, AutomationExportJobPreparing>;

// Either the identity of a job already bound to a run, or none for a fresh claim.
struct AutomationExportJobClaimResult {
    std::optional<AutomationExportJobIdentity> existing;

    bool operator==(const AutomationExportJobClaimResult&) const = default;
};

}
