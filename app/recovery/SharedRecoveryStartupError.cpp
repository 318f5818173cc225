#include "app/recovery/SharedRecoveryStartupError.h"

namespace kestrovane {

SharedRecoveryStartupError::SharedRecoveryStartupError(Kind kind, std::string code, std::string message,
    std::vector<std::filesystem::path> journalURLs, std::filesystem::path journalURL, std::vector<std::string> retainedLegacyPaths)
    : Error(std::move(code), std::move(message))
    , m_kind(kind)
    , m_journalURLs(std::move(journalURLs))
    , m_journalURL(std::move(journalURL))
    , m_retainedLegacyPaths(std::move(retainedLegacyPaths))
{
}

SharedRecoveryStartupError SharedRecoveryStartupError::unreadableRecordingJournals(std::vector<std::filesystem::path> journalURLs)
{
    return SharedRecoveryStartupError(Kind::unreadableRecordingJournals, "sharedRecoveryStartup.unreadableRecordingJournals",
        "The recording recovery journals could not be read.", std::move(journalURLs), {}, {});
}

SharedRecoveryStartupError SharedRecoveryStartupError::unreadableDurableOutputJournal(std::filesystem::path journalURL,
    std::vector<std::string> retainedLegacyPaths)
{
    return SharedRecoveryStartupError(Kind::unreadableDurableOutputJournal, "sharedRecoveryStartup.unreadableDurableOutputJournal",
        "The journal of unfinished output files could not be read.", {}, std::move(journalURL), std::move(retainedLegacyPaths));
}

}
