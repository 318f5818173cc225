#pragma once

#include "platform/fs/FileStatus.h"

#include <cstdint>

namespace kestrovane {

// What one status record said about a file-system object, kept so that a later record of a path or
// a descriptor can be compared with it. Equality covers every field. Each named comparison leaves
// out only what its check allows to move, and every one of them compares the device and the inode,
// so none ever accepts another object.
struct FileSnapshot : FileStatus {
    static FileSnapshot from(const FileStatus&);

    // Same device and inode: the same object while both exist (a freed inode number is used again).
    bool sameInode(const FileSnapshot&) const;
    // Also the same generation, which tells an object from a later one that got its inode number.
    bool sameInodeAndGeneration(const FileSnapshot&) const;
    // Also the same file type: the same object.
    bool sameIdentity(const FileSnapshot&) const;
    // Same device and inode, size and modification time: the object was not rewritten in between.
    bool sameInodeSizeAndModification(const FileSnapshot&) const;
    // Same identity, owner, link count, permission bits (the set-id and sticky bits aside), size,
    // modification and change time: what a file must keep while it is read. Group, birth time and
    // flags are not compared.
    bool sameOwnerLinksPermissionsSizeAndTimes(const FileSnapshot&) const;
    // As sameOwnerLinksPermissionsSizeAndTimes without the change time.
    bool sameOwnerLinksPermissionsSizeAndModification(const FileSnapshot&) const;
    // Everything but the change time and the flags: what a rename, a new flag or a new extended
    // attribute leaves alone and a write or a replacement does not.
    bool sameExceptChangeTimeAndFlags(const FileSnapshot&) const;
    // Everything but the change time.
    bool sameExceptChangeTime(const FileSnapshot&) const;
    // Everything but the change time and the tracked and hidden flags, which the system's own
    // bookkeeping may move on a folder while nobody changes it.
    bool sameExceptSystemBookkeeping(const FileSnapshot&) const;
    // Whether an object held open since this snapshot is still that version, given its current
    // snapshot: everything equal, except that a link count that fell (a name of it was removed) may
    // move the change time with it. A new hard link is a change, except the names the holder made
    // itself since (namesAdded), which move the change time too.
    bool sameHeldVersion(const FileSnapshot& current, std::uint64_t namesAdded = 0) const;

    bool operator==(const FileSnapshot&) const = default;
};

}
