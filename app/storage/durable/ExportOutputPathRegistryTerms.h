#pragma once

#include "app/storage/durable/ExportOutputPathRegistry.h"

#include <optional>
#include <string_view>

namespace kestrovane::ExportOutputPathRegistryTerms {

// "/x/ab" is not inside "/x/a", and no path is inside itself.
inline bool isInside(std::string_view path, std::string_view folder)
{
    if (folder.empty())
        return false;
    if (folder.back() == '/')
        return path.size() > folder.size() && path.starts_with(folder);
    return path.size() > folder.size() + 1 && path.starts_with(folder) && path[folder.size()] == '/';
}

// An identity that could not be read never matches.
inline bool sameFile(const std::optional<ExportOutputPathRegistry::FileIdentity>& left,
    const std::optional<ExportOutputPathRegistry::FileIdentity>& right)
{
    return left && right && *left == *right;
}

// A stale copy of an earlier lease under the same key must not end the current one.
template<typename Map>
bool eraseExactly(Map& map, const typename Map::key_type& key, const typename Map::mapped_type& lease)
{
    auto found = map.find(key);
    if (found == map.end() || found->second != lease)
        return false;
    map.erase(found);
    return true;
}

}
