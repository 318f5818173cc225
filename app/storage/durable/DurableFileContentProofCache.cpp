#include "app/storage/durable/DurableFileContentProofCache.h"

#include "app/storage/durable/DurableFileMetadataVersion.h"

#include <functional>

namespace kestrovane {

DurableFileContentProofCache::Key::Key(const FileSnapshot& snapshot, const DurableFileMetadataVersion& metadata)
    : file(snapshot)
    , extendedAttributeCount(metadata.extendedAttributeCount)
    , extendedAttributeDigest(metadata.extendedAttributeDigest)
    , aclEntryCount(metadata.aclEntryCount)
    , aclDigest(metadata.aclDigest)
{
}

std::size_t DurableFileContentProofCache::KeyHash::operator()(const Key& key) const noexcept
{
    // Equal keys must hash alike; the fields that tell file states apart in practice are enough.
    const auto& file = key.file;
    std::size_t hash = std::hash<std::uint64_t> {}(file.inode);
    auto mix = [&](std::uint64_t value) { hash ^= std::hash<std::uint64_t> {}(value) + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2); };
    mix(file.device);
    mix(file.generation);
    mix(static_cast<std::uint64_t>(file.size));
    mix(static_cast<std::uint64_t>(file.modification.nanoseconds));
    mix(static_cast<std::uint64_t>(file.change.nanoseconds));
    return hash;
}

DurableFileContentProofCache& DurableFileContentProofCache::shared()
{
    static DurableFileContentProofCache cache;
    return cache;
}

std::optional<StoredBytes> DurableFileContentProofCache::digest(const Key& key) const
{
    std::lock_guard guard(m_lock);
    auto found = m_entries.find(key);
    if (found == m_entries.end())
        return std::nullopt;
    return found->second;
}

void DurableFileContentProofCache::store(StoredBytes digest, const Key& key)
{
    std::lock_guard guard(m_lock);
    auto [entry, inserted] = m_entries.insert_or_assign(key, std::move(digest));
    if (inserted)
        m_order.push_back(key);
    while (m_order.size() > capacity) {
        m_entries.erase(m_order.front());
        m_order.pop_front();
    }
}

}
