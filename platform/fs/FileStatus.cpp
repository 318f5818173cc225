#include "platform/fs/FileStatus.h"

#include "platform/fs/FileSnapshot.h"

#include <sys/stat.h>

namespace kestrovane {

std::uint32_t FileStatus::fileType() const
{
    return mode & S_IFMT;
}

std::uint32_t FileStatus::permissions() const
{
    return mode & 07777;
}

bool FileStatus::isDirectory() const
{
    return fileType() == S_IFDIR;
}

bool FileStatus::isRegularFile() const
{
    return fileType() == S_IFREG;
}

bool FileStatus::isSymbolicLink() const
{
    return fileType() == S_IFLNK;
}

bool FileStatus::sameIdentity(const FileStatus& other) const
{
    return FileSnapshot::from(*this).sameIdentity(FileSnapshot::from(other));
}

}
