#include "app/storage/ProjectBundleEntryName.h"

#include "app/model/ProjectBundleError.h"

namespace kestrovane::ProjectBundleEntryName {

void requireNoNulByte(std::string_view nameOrPath)
{
    if (nameOrPath.find('\0') != std::string_view::npos)
        throw ProjectBundleError::invalidSaveDestination();
}

void requireSafeSingleName(std::string_view name)
{
    if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
        throw ProjectBundleError::invalidSaveDestination();
}

}
