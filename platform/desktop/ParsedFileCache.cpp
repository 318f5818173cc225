#include "platform/desktop/ParsedFileCache.h"

#include "platform/fs/FileDescriptor.h"

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace kestrovane {

std::optional<FileContentIdentity> regularFileIdentity(const std::filesystem::path& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileContentIdentity::of(status);
}

void readIdentifiedFile(const std::filesystem::path& path, std::int64_t now, const std::function<bool(int, const FileContentIdentity&)>& use,
    const std::function<void(const FileContentIdentity&)>& keep)
{
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return;
    const auto identity = FileContentIdentity::of(status);
    if (!use(fd.get(), identity))
        return;
    struct stat after {};
    if (::fstat(fd.get(), &after) == 0 && FileContentIdentity::of(after) == identity && identity.settledAt(now))
        keep(identity);
}

}
