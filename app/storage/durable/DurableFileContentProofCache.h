#pragma once

#include "app/storage/durable/StoredBytes.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace kestrovane {

struct DurableFileMetadataVersion;
struct RegularCommitFileVersion;

// The content digests of the last 64 file states this process proved, keyed by the whole status
// record and metadata digests, so that an unchanged file's bytes are read once. Evicts by age of first
// store; a lookup never reorders.
class DurableFileContentProofCache {
public:
    struct Key {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint64_t generation = 0;
        std::uint32_t fileType = 0;
        std::uint32_t mode = 0;
        std::optional<std::uint32_t> flags;
        std::uint32_t owner = 0;
        std::uint32_t group = 0;
        std::uint64_t linkCount = 0;
        std::int64_t size = 0;
        std::optional<std::int64_t> birthSeconds;
        std::optional<std::int64_t> birthNanoseconds;
        std::int64_t modificationSeconds = 0;
        std::int64_t modificationNanoseconds = 0;
        std::int64_t changeSeconds = 0;
        std::int64_t changeNanoseconds = 0;
        std::uint64_t extendedAttributeCount = 0;
        StoredBytes extendedAttributeDigest;
        std::uint64_t aclEntryCount = 0;
        StoredBytes aclDigest;

        Key() = default;
        Key(const RegularCommitFileVersion&, const DurableFileMetadataVersion&);
        bool operator==(const Key&) const = default;
    };

    static constexpr std::size_t capacity = 64;

    static DurableFileContentProofCache& shared();

    std::optional<StoredBytes> digest(const Key&) const;
    void store(StoredBytes digest, const Key&);

private:
    struct KeyHash {
        std::size_t operator()(const Key&) const noexcept;
    };

    mutable std::mutex m_lock;
    std::unordered_map<Key, StoredBytes, KeyHash> m_entries;
    std::deque<Key> m_order;
};

}
