#pragma once

#include "app/storage/durable/StoredBytes.h"
#include "platform/fs/FileSnapshot.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace kestrovane {

struct DurableFileMetadataVersion;

// The content digests of the last 64 file states this process proved, keyed by the whole status
// record and metadata digests, so that an unchanged file's bytes are read once. Evicts by age of first
// store; a lookup never reorders.
class DurableFileContentProofCache {
public:
    struct Key {
        FileSnapshot file;
        std::uint64_t extendedAttributeCount = 0;
        StoredBytes extendedAttributeDigest;
        std::uint64_t aclEntryCount = 0;
        StoredBytes aclDigest;

        Key() = default;
        Key(const FileSnapshot&, const DurableFileMetadataVersion&);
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
