#include "app/render/backgrounds/MeshRenderCache.h"

#include <algorithm>

namespace kestrovane {

MeshRenderCache::MeshRenderCache(std::size_t limit)
    : m_limit(limit)
{
}

MeshRenderCache& MeshRenderCache::shared()
{
    static MeshRenderCache cache;
    return cache;
}

std::optional<QImage> MeshRenderCache::image(const MeshRenderKey& key)
{
    std::lock_guard lock(m_lock);
    auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& entry) { return entry.first == key; });
    if (found == m_entries.end())
        return std::nullopt;
    m_entries.splice(m_entries.end(), m_entries, found);
    return m_entries.back().second;
}

void MeshRenderCache::store(const QImage& image, const MeshRenderKey& key)
{
    std::lock_guard lock(m_lock);
    m_entries.remove_if([&](const auto& entry) { return entry.first == key; });
    m_entries.emplace_back(key, image);
    while (m_entries.size() > m_limit)
        m_entries.pop_front();
}

}
