#pragma once

#include "platform/error/Error.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kestrovane {

// Why the launch maintenance stopped: a journal that decides whether files may be moved or removed
// could not be read, so nothing it governs was touched. The lease stays failed; the application
// warns the user with the paths carried here.
class SharedRecoveryStartupError : public Error {
public:
    enum class Kind { unreadableRecordingJournals, unreadableDurableOutputJournal };

    // The session journal or the ownership ledger, each once, sorted by path.
    static SharedRecoveryStartupError unreadableRecordingJournals(std::vector<std::filesystem::path> journalURLs);

    static SharedRecoveryStartupError unreadableDurableOutputJournal(std::filesystem::path journalURL,
        std::vector<std::string> retainedLegacyPaths);

    Kind kind() const noexcept { return m_kind; }
    const std::vector<std::filesystem::path>& journalURLs() const noexcept { return m_journalURLs; }
    const std::filesystem::path& journalURL() const noexcept { return m_journalURL; }
    const std::vector<std::string>& retainedLegacyPaths() const noexcept { return m_retainedLegacyPaths; }

    bool operator==(const SharedRecoveryStartupError& other) const
    {
        return m_kind == other.m_kind && m_journalURLs == other.m_journalURLs && m_journalURL == other.m_journalURL
            && m_retainedLegacyPaths == other.m_retainedLegacyPaths;
    }

private:
    SharedRecoveryStartupError(Kind, std::string code, std::string message, std::vector<std::filesystem::path> journalURLs,
        std::filesystem::path journalURL, std::vector<std::string> retainedLegacyPaths);

    Kind m_kind;
    std::vector<std::filesystem::path> m_journalURLs;
    std::filesystem::path m_journalURL;
    std::vector<std::string> m_retainedLegacyPaths;
};

}
