#include "app/model/project/ProjectBundleDescriptorSnapshot.h"

#include "platform/fs/FileStatus.h"

#include <sys/stat.h>

namespace kestrovane {

ProjectBundleDescriptorSnapshot ProjectBundleDescriptorSnapshot::from(const FileStatus& status)
{
    return {
        .device = status.device,
        .inode = status.inode,
        .generation = status.generation,
        .fileType = status.fileType(),
        .owner = status.owner,
        .group = status.group,
        .linkCount = status.linkCount,
        .permissions = static_cast<std::uint16_t>(status.permissions()),
        .size = status.size,
        .modifiedSeconds = status.modification.seconds,
        .modifiedNanoseconds = status.modification.nanoseconds,
        .changedSeconds = status.change.seconds,
        .changedNanoseconds = status.change.nanoseconds,
        .birthSeconds = status.birth.seconds,
        .birthNanoseconds = status.birth.nanoseconds,
        .flags = status.flags,
    };
}

bool ProjectBundleDescriptorSnapshot::isDirectory() const
{
    return fileType == S_IFDIR;
}

bool ProjectBundleDescriptorSnapshot::isRegularFile() const
{
    return fileType == S_IFREG;
}

bool ProjectBundleDescriptorSnapshot::matchesRootAllowingSystemBookkeeping(const ProjectBundleDescriptorSnapshot& other) const
{
    constexpr std::uint32_t bookkeepingFlags = FileFlags::tracked | FileFlags::hidden;
    return device == other.device && inode == other.inode && generation == other.generation && fileType == other.fileType
        && owner == other.owner && group == other.group && linkCount == other.linkCount && permissions == other.permissions
        && size == other.size && modifiedSeconds == other.modifiedSeconds && modifiedNanoseconds == other.modifiedNanoseconds
        && birthSeconds == other.birthSeconds && birthNanoseconds == other.birthNanoseconds
        && ((flags ^ other.flags) & ~bookkeepingFlags) == 0;
}

bool ProjectBundleDescriptorSnapshot::matchesHeldLeaseVersion(const ProjectBundleDescriptorSnapshot& current) const
{
    auto version = [](ProjectBundleDescriptorSnapshot snapshot) {
        snapshot.linkCount = 0;
        snapshot.changedSeconds = 0;
        snapshot.changedNanoseconds = 0;
        return snapshot;
    };
    if (version(*this) != version(current))
        return false;
    bool sameLinksAndChangeTime = linkCount == current.linkCount && changedSeconds == current.changedSeconds
        && changedNanoseconds == current.changedNanoseconds;
    return sameLinksAndChangeTime || current.linkCount < linkCount;
}

}
