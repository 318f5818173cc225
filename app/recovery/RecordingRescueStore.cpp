#include "app/recovery/RecordingRescueStore.h"

#include <utility>

namespace kestrovane {

RecordingRescueStore::RecordingRescueStore()
    : RecordingRescueStore(RecordingRecoveryOwnershipLedger())
{
}

RecordingRescueStore::RecordingRescueStore(RecordingRecoveryOwnershipLedger ownershipLedger)
    : m_ownershipLedger(std::move(ownershipLedger))
{
}

RecordingRecoveryOwnershipLedger::LoadOutcome RecordingRescueStore::recoveryOwnershipLoadOutcome() const
{
    return m_ownershipLedger.loadOutcome();
}

}
