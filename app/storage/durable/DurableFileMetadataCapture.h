#pragma once

#include "app/storage/durable/DurableFileMetadataVersion.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

// The single attempt of a metadata capture and its steps.
namespace DurableFileMetadataCapture {

// Names, values and the ACL's external form are each bounded by this budget, and so are their sums.
inline constexpr std::uint64_t captureBudget = 64ull * 1024 * 1024;
// Linux allows 255-byte attribute names (XATTR_NAME_MAX); a shorter limit would make every capture
// of a file with a legitimate long name fail.
inline constexpr std::size_t longestAttributeName = 255;
inline constexpr std::size_t mostAttributeNames = 65536;
inline constexpr int attemptsPerCapture = 3;

// Tags that begin each digest input; stored versions are compared with fresh ones, so they never change.
inline constexpr std::string_view attributeDigestTag = "com.kestrovane.durable-file-metadata.xattr.v1";
inline constexpr std::string_view aclAbsentTag = "com.kestrovane.durable-file-metadata.acl-absent.v1";
inline constexpr std::string_view aclPresentTag = "com.kestrovane.durable-file-metadata.acl-present.v1";
inline constexpr std::string_view metadataRecordTag = "com.kestrovane.durable-file-metadata.record.v1";

struct XattrVersion {
    std::uint64_t count = 0;
    StoredBytes digest;
    std::uint64_t accountedBytes = 0;
};

struct ACLVersion {
    bool isPresent = false;
    std::uint64_t entryCount = 0;
    StoredBytes digest;
    std::uint64_t capturedBytes = 0;
};

// The checked name list, sorted by unsigned bytes.
std::vector<std::string> attributeNames(int fd, FileSystem&);
XattrVersion xattrVersion(int fd, const std::vector<std::string>& names, FileSystem&);
ACLVersion aclVersion(int fd, FileSystem&);

// One attempt from the descriptor's status taken just before: throws DurableFileReadbackError
// (metadata-read) when only metadata moved.
DurableFileMetadataVersion capture(int fd, const DurableFileMetadataVersion::NameExclusion&, FileSystem&, const FileStatus& before);

}

}
