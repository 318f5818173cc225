#include "platform/codeidentity/FileDigestCache.h"

#include <algorithm>
#include <unistd.h>

namespace kestrovane {

FileDigestCache& FileDigestCache::shared()
{
    static FileDigestCache cache;
    return cache;
}

std::optional<Sha256Digest> FileDigestCache::digest(int fd, const struct stat& status)
{
    const auto identity = FileContentIdentity::of(status);
    {
        std::lock_guard guard(m_lock);
        if (auto found = m_entries.find(identity); found != m_entries.end())
            return found->second.digest;
    }
    Sha256Digest digest;
    try {
        if (::lseek(fd, 0, SEEK_SET) != 0)
            return std::nullopt;
        digest = Sha256::hashFileDescriptor(fd);
    } catch (const CryptoError&) {
        return std::nullopt;
    }
    struct stat after {};
    if (::fstat(fd, &after) != 0 || FileContentIdentity::of(after) != identity)
        return std::nullopt;
    std::lock_guard guard(m_lock);
    m_entries[identity] = { digest, ++m_nextSequence };
    if (m_entries.size() > capacity) {
        auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
            [](const auto& a, const auto& b) { return a.second.sequence < b.second.sequence; });
        m_entries.erase(oldest);
    }
    return digest;
}

std::size_t FileDigestCache::count() const
{
    std::lock_guard guard(m_lock);
    return m_entries.size();
}

}
