#include "app/storage/durable/ExportOutputPathRegistry.h"

namespace kestrovane {

namespace {

std::string keyOf(const std::filesystem::path& url)
{
    return url.lexically_normal().string();
}

}

std::optional<ExportOutputPathRegistry::Lease> ExportOutputPathRegistry::State::acquire(const std::filesystem::path& outputURL)
{
    auto key = keyOf(outputURL);
    if (m_leases.contains(key))
        return std::nullopt;
    Lease lease { m_nextID++, key };
    m_leases.emplace(key, lease.id);
    return lease;
}

bool ExportOutputPathRegistry::State::validates(const Lease& lease, const std::filesystem::path& outputURL) const
{
    auto found = m_leases.find(lease.path);
    return found != m_leases.end() && found->second == lease.id && keyOf(outputURL) == lease.path;
}

bool ExportOutputPathRegistry::State::release(const Lease& lease)
{
    auto found = m_leases.find(lease.path);
    if (found == m_leases.end() || found->second != lease.id)
        return false;
    m_leases.erase(found);
    return true;
}

ExportOutputPathRegistry& ExportOutputPathRegistry::shared()
{
    static ExportOutputPathRegistry registry;
    return registry;
}

}
