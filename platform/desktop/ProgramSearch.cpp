#include "platform/desktop/ProgramSearch.h"

#include <cerrno>
#include <ctime>
#include <mutex>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace kestrovane {

namespace fs = std::filesystem;

namespace {

// More names than a desktop's entries run, and more folders than a PATH holds; past either, what was
// kept of the folders is dropped and found again.
constexpr std::size_t maximumNamesPerFolder = 8192;
constexpr std::size_t maximumFolders = 64;

// The names each folder lacked, by the folder's path, while it kept that identity.
class AbsentNames {
public:
    static AbsentNames& shared()
    {
        static AbsentNames names;
        return names;
    }

    // The folder as it is now: what was kept of another identity of it is dropped.
    void settle(const std::string& folder, const FileContentIdentity& identity)
    {
        std::lock_guard guard(m_lock);
        auto found = m_folders.find(folder);
        if (found != m_folders.end() && found->second.identity == identity)
            return;
        if (found == m_folders.end() && m_folders.size() >= maximumFolders)
            m_folders.clear();
        m_folders[folder] = { identity, {} };
    }
    bool lacks(const std::string& folder, const FileContentIdentity& identity, const std::string& name) const
    {
        std::lock_guard guard(m_lock);
        auto found = m_folders.find(folder);
        return found != m_folders.end() && found->second.identity == identity && found->second.names.contains(name);
    }
    void remember(const std::string& folder, const FileContentIdentity& identity, const std::string& name)
    {
        std::lock_guard guard(m_lock);
        auto found = m_folders.find(folder);
        if (found == m_folders.end() || found->second.identity != identity)
            return;
        if (found->second.names.size() >= maximumNamesPerFolder)
            found->second.names.clear();
        found->second.names.insert(name);
    }

private:
    struct Folder {
        FileContentIdentity identity;
        std::unordered_set<std::string> names;
    };
    mutable std::mutex m_lock;
    std::unordered_map<std::string, Folder> m_folders;
};

}

ProgramSearch::ProgramSearch(const std::vector<fs::path>& folders, Clock now)
    : m_folders(folders)
    , m_looks(folders.size())
    , m_now(std::move(now))
{
}

ProgramSearch::FolderLook& ProgramSearch::look(std::size_t index)
{
    auto& look = m_looks[index];
    if (look.looked)
        return look;
    look.looked = true;
    struct stat status {};
    // A folder that does not stat now holds no file that would, nor one that is not a folder.
    if (::stat(m_folders[index].c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return look;
    look.searchable = true;
    // Read before any name is looked for in it: a later change of its entries stamps later times.
    const auto identity = FileContentIdentity::of(status);
    if (identity.settledAt(m_now())) {
        look.settled = identity;
        AbsentNames::shared().settle(m_folders[index].native(), identity);
    }
    return look;
}

std::optional<ProgramSearch::Found> ProgramSearch::find(const std::string& name)
{
    auto& absent = AbsentNames::shared();
    for (std::size_t index = 0; index < m_folders.size(); ++index) {
        const auto& folder = look(index);
        if (!folder.searchable)
            continue;
        const auto& path = m_folders[index].native();
        if (folder.settled && absent.lacks(path, *folder.settled, name))
            continue;
        auto candidate = m_folders[index] / name;
        struct stat status {};
        if (::stat(candidate.c_str(), &status) == 0) {
            if (S_ISREG(status.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
                return Found { .path = std::move(candidate), .status = status };
            continue;
        }
        // Remembered only when the folder holds no entry of the name at all: a link whose target is
        // missing may find one later without the folder changing.
        struct stat entry {};
        if (errno == ENOENT && folder.settled && ::lstat(candidate.c_str(), &entry) != 0 && errno == ENOENT)
            absent.remember(path, *folder.settled, name);
    }
    return std::nullopt;
}

}
