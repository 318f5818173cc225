#include "platform/codeidentity/FileDigestCache.h"

#include <algorithm>
#include <unistd.h>

namespace kestrovane {

FileDigestCache& FileDigestCache::shared()
{
    static FileDigestCache cache;
    return cache;
}

std::optional<Sha256Digest> FileDigestCache::known(const struct stat& status) const
{
    std::lock_guard guard(m_lock);
    if (auto found = m_entries.find(FileContentIdentity::of(status)); found != m_entries.end())
        return found->second.digest;
    return std::nullopt;
}

std::optional<Sha256Digest> FileDigestCache::digest(int fd, const struct stat& status)
{
    if (auto digest = known(status))
        return digest;
    const auto identity = FileContentIdentity::of(status);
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

std::optional<std::string> FileDigestCache::knownReading(const struct stat& status, const Sha256Digest& digest) const
{
    return m_readings.find({ .file = FileContentIdentity::of(status), .digest = digest });
}

void FileDigestCache::keepReading(const struct stat& before, const struct stat& after, const Sha256Digest& digest, std::string reading)
{
    const auto identity = FileContentIdentity::of(before);
    if (FileContentIdentity::of(after) != identity || !identity.settledAt(m_now()))
        return;
    m_readings.keep({ .file = identity, .digest = digest }, std::move(reading));
}

std::size_t FileDigestCache::count() const
{
    std::lock_guard guard(m_lock);
    return m_entries.size();
}

}
