#pragma once

#include "app/recovery/RecordingRecoveryOwnershipLedger.h"

namespace kestrovane {

// The store of rescued recordings. For now it carries what the temporary recordings and the session
// journal need of it: its ownership ledger, the durable list of recording files that a rescue or an
// unsaved editor still needs.
class RecordingRescueStore {
public:
    // The default ledger "RecordingRecoveryOwnership.json" in the storage folder, on the recovery
    // defaults suite and the shared recovery lease.
    RecordingRescueStore();
    explicit RecordingRescueStore(RecordingRecoveryOwnershipLedger ownershipLedger);

    const RecordingRecoveryOwnershipLedger& ownershipLedger() const { return m_ownershipLedger; }

    // Moves the legacy defaults entries into the ledger, then reads it; never throws.
    RecordingRecoveryOwnershipLedger::LoadOutcome recoveryOwnershipLoadOutcome() const;

private:
    RecordingRecoveryOwnershipLedger m_ownershipLedger;
};

}
