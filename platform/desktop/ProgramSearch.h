#pragma once

#include "platform/codeidentity/FileContentIdentity.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace kestrovane {

// A bare program name looked up in the PATH folders as a launcher does: the first folder's regular file of
// that name that may be run. A desktop's hundreds of entries each name one, and most names are in none
// of the earlier folders: a folder gains or loses an entry only by changing its times, so a name it was
// seen to lack is remembered (process-wide) by the folder's identity and not looked for there again
// while that identity holds. Each folder itself is looked at once per search, when first needed; one
// that cannot be looked at (gone, not a folder, not ours to search) holds nothing for the whole search.
class ProgramSearch {
public:
    // The real-time clock in nanoseconds, as file times are stamped from it.
    using Clock = std::function<std::int64_t()>;

    // The folders are kept by reference: a search lives within one lookup.
    explicit ProgramSearch(const std::vector<std::filesystem::path>& folders, Clock now = FileContentIdentity::coarseRealTime);

    struct Found {
        std::filesystem::path path;
        // stat of it, following links.
        struct stat status;
    };
    // The first folder's regular file of the name that this process may execute.
    std::optional<Found> find(const std::string& name);


private:
    // A folder as looked at on first use; its identity kept only when its times are settled.
    struct FolderLook {
        bool looked = false;
        bool searchable = false;
        std::optional<FileContentIdentity> settled;
    };
    FolderLook& look(std::size_t index);

    const std::vector<std::filesystem::path>& m_folders;
    std::vector<FolderLook> m_looks;
    Clock m_now;
};

}
