#include "app/recovery/SharedRecoveryStartupError.h"

namespace kestrovane {

SharedRecoveryStartupError::SharedRecoveryStartupError(Kind kind, std::string code, std::string message, std::filesystem::path journalURL,
    std::vector<std::string> retainedLegacyPaths)
    : Error(std::move(code), std::move(message))
    , m_kind(kind)
    , m_journalURL(std::move(journalURL))
    , m_retainedLegacyPaths(std::move(retainedLegacyPaths))
{
}

SharedRecoveryStartupError SharedRecoveryStartupError::unreadableDurableOutputJournal(std::filesystem::path journalURL,
    std::vector<std::string> retainedLegacyPaths)
{
    return SharedRecoveryStartupError(Kind::unreadableDurableOutputJournal, "sharedRecoveryStartup.unreadableDurableOutputJournal",
        "The journal of unfinished output files could not be read.", std::move(journalURL), std::move(retainedLegacyPaths));
}

}
