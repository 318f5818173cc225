#pragma once

#include "app/recovery/SharedRecoveryStartupError.h"
#include "app/recovery/SharedRecoveryStartupOutcome.h"
#include "platform/fs/ProcessStartTime.h"
#include "platform/time/Iso8601.h"

namespace kestrovane {

class DurableTemporaryJournal;
class EditDraftStore;
class UserDefaults;

namespace SharedRecoveryStartupMaintenance {

// The launch recovery that the shared recovery lease runs once its lock is held: prepares the edit
// drafts, moves the legacy list of pending temporaries into the journal, sweeps the journal once,
// removes the temporary names that writers of earlier processes left beside the journal and the
// preferences, and reports what it kept. Throws the lease's error unchanged when this process does
// not own recovery, and SharedRecoveryStartupError when the journal's records cannot be read; every
// change goes through operations that require the lease's mutation ownership.
SharedRecoveryStartupOutcome run(DurableTemporaryJournal& durableJournal, const EditDraftStore& editDraftStore);
// The same with the recovery defaults store and the times given (the defaults store of the pending
// list is the one the application's temporaries are registered in, and its folder holds the other
// suites). Temporary names last changed at or after `leftoversBefore` may be a live writer's and stay.
SharedRecoveryStartupOutcome run(DurableTemporaryJournal& durableJournal, const EditDraftStore& editDraftStore, UserDefaults& recoveryDefaults,
    Iso8601::Instant now, FileTime leftoversBefore = processStartTime());

}

}
