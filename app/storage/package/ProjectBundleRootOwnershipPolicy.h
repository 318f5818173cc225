#pragma once

#include <cstdint>
#include <set>

namespace kestrovane {

// Which group an installed package root gets.
namespace ProjectBundleRootOwnershipPolicy {

// The old root's group whenever this process may give it (it is the temporary root's group, the
// effective group or a supplementary group of the process); otherwise the temporary root's group.
// PosixError when the groups cannot be read.
std::uint32_t installedGroup(std::uint32_t sourceGroup, std::uint32_t temporaryGroup);

std::set<std::uint32_t> currentSupplementaryGroups();

}

}
