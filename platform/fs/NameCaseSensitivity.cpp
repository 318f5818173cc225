#include "platform/fs/NameCaseSensitivity.h"

#include "platform/fs/FileDescriptor.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>

namespace kestrovane {

namespace {

// The kernel's magic numbers of file systems that compare every name without case. The two NTFS
// values are the old read-only driver and ntfs3.
constexpr std::array<std::uint64_t, 7> caseFoldingFileSystems {
    MSDOS_SUPER_MAGIC, EXFAT_SUPER_MAGIC, 0x5346544e, 0x7366746e, SMB_SUPER_MAGIC, CIFS_SUPER_MAGIC, SMB2_SUPER_MAGIC,
};

bool foldsEveryName(const struct statfs& volume)
{
    auto type = static_cast<std::uint64_t>(static_cast<std::uint32_t>(volume.f_type));
    return std::find(caseFoldingFileSystems.begin(), caseFoldingFileSystems.end(), type) != caseFoldingFileSystems.end();
}

// A file system without inode flags has no case-folding folders either.
bool hasNoInodeFlags(int error)
{
    return error == ENOTTY || error == EOPNOTSUPP || error == EINVAL || error == ENOSYS;
}

}

std::optional<bool> namesAreCaseSensitive(const std::string& existingPath)
{
    struct statfs volume {};
    if (::statfs(existingPath.c_str(), &volume) != 0)
        return std::nullopt;
    if (foldsEveryName(volume))
        return false;
    struct stat status {};
    if (::stat(existingPath.c_str(), &status) != 0)
        return std::nullopt;
    auto folder = S_ISDIR(status.st_mode) ? existingPath : std::filesystem::path(existingPath).parent_path().string();
    FileDescriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    if (descriptor.get() < 0)
        return std::nullopt;
    int flags = 0;
    if (::ioctl(descriptor.get(), FS_IOC_GETFLAGS, &flags) != 0)
        return hasNoInodeFlags(errno) ? std::optional<bool>(true) : std::nullopt;
    return (flags & FS_CASEFOLD_FL) == 0;
}

}
