#pragma once

#include "platform/json/CodingError.h"

#include <cstdint>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace kestrovane {

class FileSystem;
struct FileSnapshot;
struct FileStatus;

// Names one file-system object independently of its path, so that a step can prove the object at a
// path is still the one it recorded. Size, times, owner and mode bits are not part of it.
struct DurableTemporaryIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t generation = 0;
    std::uint32_t fileType = 0; // mode & S_IFMT

    bool operator==(const DurableTemporaryIdentity&) const = default;

    static DurableTemporaryIdentity of(const FileStatus&);
    static DurableTemporaryIdentity of(const FileSnapshot&);

    // The identity of whatever is at the path, without following a final symbolic link (a link gives
    // its own identity). Nothing when nothing is there; PosixError for any other failure.
    static std::optional<DurableTemporaryIdentity> capture(const std::filesystem::path&, FileSystem&);
    static std::optional<DurableTemporaryIdentity> capture(const std::filesystem::path&);

    // All four keys are required and must hold unsigned integers in range; other keys are ignored.
    static DurableTemporaryIdentity decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const DurableTemporaryIdentity&, const CodingPath& = {});
};

}
