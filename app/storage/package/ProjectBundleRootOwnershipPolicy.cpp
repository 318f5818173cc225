#include "app/storage/package/ProjectBundleRootOwnershipPolicy.h"

#include "platform/fs/PosixError.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

namespace kestrovane::ProjectBundleRootOwnershipPolicy {

std::set<std::uint32_t> currentSupplementaryGroups()
{
    int count = ::getgroups(0, nullptr);
    if (count < 0)
        throw PosixError(errno, "read the process groups");
    if (count == 0)
        return {};
    std::vector<gid_t> groups(static_cast<std::size_t>(count), 0);
    if (::getgroups(count, groups.data()) != count)
        throw PosixError(errno, "read the process groups");
    return { groups.begin(), groups.end() };
}

std::uint32_t installedGroup(std::uint32_t sourceGroup, std::uint32_t temporaryGroup)
{
    auto effective = static_cast<std::uint32_t>(::getegid());
    auto groups = currentSupplementaryGroups();
    if (sourceGroup == temporaryGroup || sourceGroup == effective || groups.contains(sourceGroup))
        return sourceGroup;
    return temporaryGroup;
}

}
