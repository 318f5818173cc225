#pragma once

#include "platform/fs/Url.h"

#include <cstdint>
#include <optional>

namespace kestrovane {

// Which file an editor has open, independent of the path that named it: the device and inode of the
// path with its symbolic links resolved. Two identities are the same file when both fields match.
struct EditorFileIdentity {
    std::uint64_t device = 0;
    std::uint64_t fileNumber = 0;

    // None for a URL that names no local file, or a file that cannot be examined.
    static std::optional<EditorFileIdentity> of(const Url& fileURL);

    bool operator==(const EditorFileIdentity&) const = default;
};

}
