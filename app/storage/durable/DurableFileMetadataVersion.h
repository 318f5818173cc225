#pragma once

#include "app/storage/durable/StoredBytes.h"
#include "platform/json/CodingError.h"

#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace kestrovane {

class FileSystem;
struct FileStatus;

// A small comparable fingerprint of what neither a file's content nor its status record covers: its
// extended attributes with their values and its access-control list. A version taken before a step
// and one taken after it differ when another process changed an attribute or the ACL in between.
struct DurableFileMetadataVersion {
    std::int64_t schemaVersion = 1;
    std::uint64_t extendedAttributeCount = 0;
    StoredBytes extendedAttributeDigest;
    bool hasExtendedACL = false;
    std::uint64_t aclEntryCount = 0;
    StoredBytes aclDigest;

    bool operator==(const DurableFileMetadataVersion&) const = default;

    // Receives the raw bytes of an attribute name; true leaves the name out of the version. It is
    // asked several times per capture and must answer the same way each time.
    using NameExclusion = std::function<bool(std::string_view name)>;

    // Captures the version of an open descriptor (owned by the caller, left untouched), proving that
    // nothing moved while it was read. Throws PosixError, or DurableFileReadbackError (metadata-read)
    // after three attempts in which only the metadata kept moving.
    static DurableFileMetadataVersion capture(int fd, const NameExclusion& excluding = {});
    static DurableFileMetadataVersion capture(int fd, const NameExclusion& excluding, FileSystem&);
    // As above, the first attempt starting from the descriptor's status the caller has just taken.
    static DurableFileMetadataVersion capture(int fd, const NameExclusion& excluding, FileSystem&, const FileStatus& statusJustTaken);

    // The canonical byte record: equal exactly when the versions are equal.
    std::string canonicalRecord() const;

    // All six keys are required; unknown keys are ignored; nothing is range-checked.
    static DurableFileMetadataVersion decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const DurableFileMetadataVersion&, const CodingPath& = {});
};

}
