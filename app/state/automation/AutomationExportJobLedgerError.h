#pragma once

#include "platform/error/Error.h"

namespace kestrovane {

// Why the ledger refused a job identifier; the message is what the agent is told.
class AutomationExportJobLedgerError : public Error {
public:
    enum class Kind { reusedForDifferentProject, alreadyConsumedWithoutStartedJob, capacityReached };

    explicit AutomationExportJobLedgerError(Kind);

    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

}
