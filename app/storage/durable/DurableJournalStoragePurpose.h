#pragma once

namespace kestrovane {

// Which parts of an envelope a journal file may hold. Not stored in the file: a property of the
// journal instance that reads it.
enum class DurableJournalStoragePurpose {
    projectRecovery,
    recordingSession,
    recordingOwnership,
    recordingRescueNotices,
    recoveryNoticeAcknowledgements,
};

}
