#pragma once

#include "app/setup/registration/UnreadableAgentFile.h"

#include <vector>

namespace kestrovane::AutomationPluginRegistration {

// What the check for anything left after a removal found: whether something of the plugin registration
// may be left, and the agents' files it could not read, which are told apart and never taken for
// something left.
struct RemovalResidue {
    bool found = false;
    std::vector<AutomationMCPRegistration::UnreadableAgentFile> unreadable;
    bool operator==(const RemovalResidue&) const = default;
};

}
