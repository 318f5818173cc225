#include "platform/fs/LeftoverTemporaryNames.h"

#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kestrovane {

bool LeftoverTemporaryNames::isLeftover(std::string_view name, const FileStatus& status, FileTime olderThan) const
{
    bool kindMatches = kind == Kind::file ? status.isRegularFile() : status.isDirectory();
    // The change time, not the modification time: nobody can set it back to make a new file look old.
    return kindMatches && status.owner == ::geteuid() && status.change < olderThan && hasNameForm && hasNameForm(name);
}

std::vector<std::string> LeftoverTemporaryNames::removeFrom(int folder, FileTime olderThan, FileSystem& fileSystem) const
{
    std::vector<std::string> kept;
    for (const auto& entry : fileSystem.listDirectory(folder)) {
        if (!hasNameForm || !hasNameForm(entry.name))
            continue;
        try {
            auto status = fileSystem.statusAtIfPresent(folder, entry.name);
            if (!status || !isLeftover(entry.name, *status, olderThan))
                continue;
            // unlinkat refuses a folder that is not empty: whatever someone put there stays.
            fileSystem.unlinkAt(folder, entry.name, kind == Kind::folder ? AT_REMOVEDIR : 0);
        } catch (const PosixError& error) {
            // Gone meanwhile is what was wanted; anything else keeps a leftover that must be reported.
            if (error.errorNumber() != ENOENT)
                kept.push_back(entry.name);
        } catch (const std::exception&) {
            kept.push_back(entry.name);
        }
    }
    return kept;
}

}
