#pragma once

#include "platform/fs/Url.h"

#include <cstdint>
#include <optional>

namespace kestrovane {

// Which version of a project package an editor opened: the package folder's identity and its
// project.json's identity, size and modification time. Equal stamps mean the package was not replaced
// or rewritten in between.
struct EditDraftOpenedBundleStamp {
    std::uint64_t bundleDevice = 0;
    std::uint64_t bundleInode = 0;
    std::uint64_t projectDevice = 0;
    std::uint64_t projectInode = 0;
    std::int64_t projectSize = 0;
    std::int64_t projectModifiedSeconds = 0;
    std::int64_t projectModifiedNanoseconds = 0;

    // Examines the package and its project.json without following symbolic links; none when the URL
    // names no local absolute path, either cannot be examined, the package is not a folder, or
    // project.json is not a regular file.
    static std::optional<EditDraftOpenedBundleStamp> read(const Url& bundleURL);

    bool operator==(const EditDraftOpenedBundleStamp&) const = default;
};

}
