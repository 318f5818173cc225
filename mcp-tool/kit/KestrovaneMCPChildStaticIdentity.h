#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace kestrovane::mcp {

// What the child's file was when it was checked on disk, from its status without following a final
// link: the process that will run must be exactly this file.
struct KestrovaneMCPChildStaticIdentity {
    dev_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;
    std::string canonicalPath;

    bool operator==(const KestrovaneMCPChildStaticIdentity&) const = default;
};

}
