#include "platform/fs/FileSnapshot.h"

#include <sys/stat.h>

namespace kestrovane {

namespace {

constexpr std::uint32_t systemBookkeepingFlags = FileFlags::tracked | FileFlags::hidden;

// Each comparison clears what it leaves out on both sides and compares the rest with ==, so a
// field added to the snapshot is compared everywhere until a comparison says otherwise.

FileSnapshot withoutChangeTime(FileSnapshot snapshot)
{
    snapshot.change = {};
    return snapshot;
}

FileSnapshot withoutChangeTimeAndFlags(FileSnapshot snapshot)
{
    snapshot.change = {};
    snapshot.flags = 0;
    return snapshot;
}

FileSnapshot withoutSystemBookkeeping(FileSnapshot snapshot)
{
    snapshot.change = {};
    snapshot.flags &= ~systemBookkeepingFlags;
    return snapshot;
}

FileSnapshot withoutGroupBirthFlagsAndSpecialBits(FileSnapshot snapshot)
{
    snapshot.group = 0;
    snapshot.birth = {};
    snapshot.flags = 0;
    snapshot.mode &= S_IFMT | 0777;
    return snapshot;
}

FileSnapshot withoutLinksAndChangeTime(FileSnapshot snapshot)
{
    snapshot.linkCount = 0;
    snapshot.change = {};
    return snapshot;
}

}

FileSnapshot FileSnapshot::from(const FileStatus& status)
{
    return FileSnapshot { status };
}

bool FileSnapshot::sameInode(const FileSnapshot& other) const
{
    return device == other.device && inode == other.inode;
}

bool FileSnapshot::sameInodeAndGeneration(const FileSnapshot& other) const
{
    return sameInode(other) && generation == other.generation;
}

bool FileSnapshot::sameIdentity(const FileSnapshot& other) const
{
    return sameInodeAndGeneration(other) && fileType() == other.fileType();
}

bool FileSnapshot::sameInodeSizeAndModification(const FileSnapshot& other) const
{
    return sameInode(other) && size == other.size && modification == other.modification;
}

bool FileSnapshot::sameOwnerLinksPermissionsSizeAndTimes(const FileSnapshot& other) const
{
    return withoutGroupBirthFlagsAndSpecialBits(*this) == withoutGroupBirthFlagsAndSpecialBits(other);
}

bool FileSnapshot::sameOwnerLinksPermissionsSizeAndModification(const FileSnapshot& other) const
{
    return withoutChangeTime(withoutGroupBirthFlagsAndSpecialBits(*this)) == withoutChangeTime(withoutGroupBirthFlagsAndSpecialBits(other));
}

bool FileSnapshot::sameExceptChangeTimeAndFlags(const FileSnapshot& other) const
{
    return withoutChangeTimeAndFlags(*this) == withoutChangeTimeAndFlags(other);
}

bool FileSnapshot::sameExceptChangeTime(const FileSnapshot& other) const
{
    return withoutChangeTime(*this) == withoutChangeTime(other);
}

bool FileSnapshot::sameExceptSystemBookkeeping(const FileSnapshot& other) const
{
    return withoutSystemBookkeeping(*this) == withoutSystemBookkeeping(other);
}

bool FileSnapshot::sameHeldVersion(const FileSnapshot& current, std::uint64_t namesAdded) const
{
    if (withoutLinksAndChangeTime(*this) != withoutLinksAndChangeTime(current))
        return false;
    const auto expectedLinks = linkCount + namesAdded;
    bool sameLinksAndChangeTime = linkCount == current.linkCount && change == current.change;
    return sameLinksAndChangeTime || (namesAdded > 0 && current.linkCount == expectedLinks) || current.linkCount < expectedLinks;
}

}
