#pragma once

#include "platform/fs/Url.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace kestrovane {

// Which file an editor has open, independent of the path that named it: the device and inode of the
// path with its symbolic links resolved, and the file's birth time where the file system reports one.
//
// File systems hand a freed inode number to the next new file, so a package deleted and re-created
// under another path could pass for the old one by device and number alone. Two identities are
// therefore the same file when device and number match and, where both carry a birth time, the birth
// times match too. The hash covers device and number only, so equal identities always hash alike.
struct EditorFileIdentity {
    std::uint64_t device = 0;
    std::uint64_t fileNumber = 0;
    // Nanoseconds since the epoch; none where the file system does not report it.
    std::optional<std::int64_t> birthTime;

    // None for a URL that names no local file, or a file that cannot be examined.
    static std::optional<EditorFileIdentity> of(const Url& fileURL);

    bool operator==(const EditorFileIdentity& other) const
    {
        if (device != other.device || fileNumber != other.fileNumber)
            return false;
        return !birthTime || !other.birthTime || *birthTime == *other.birthTime;
    }
};

}

template <>
struct std::hash<kestrovane::EditorFileIdentity> {
    std::size_t operator()(const kestrovane::EditorFileIdentity& identity) const noexcept
    {
        const std::size_t device = std::hash<std::uint64_t> {}(identity.device);
        return device ^ (std::hash<std::uint64_t> {}(identity.fileNumber) + 0x9e3779b97f4a7c15ULL + (device << 6) + (device >> 2));
    }
};
