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
    enum class Kind { unreadableDurableOutputJournal };

    static SharedRecoveryStartupError unreadableDurableOutputJournal(std::filesystem::path journalURL,
        std::vector<std::string> retainedLegacyPaths);

    Kind kind() const noexcept { return m_kind; }
    const std::filesystem::path& journalURL() const noexcept { return m_journalURL; }
    const std::vector<std::string>& retainedLegacyPaths() const noexcept { return m_retainedLegacyPaths; }

    bool operator==(const SharedRecoveryStartupError& other) const
    {
        return m_kind == other.m_kind && m_journalURL == other.m_journalURL && m_retainedLegacyPaths == other.m_retainedLegacyPaths;
    }

private:
    SharedRecoveryStartupError(Kind, std::string code, std::string message, std::filesystem::path journalURL,
        std::vector<std::string> retainedLegacyPaths);

    Kind m_kind;
    std::filesystem::path m_journalURL;
    std::vector<std::string> m_retainedLegacyPaths;
};

}
