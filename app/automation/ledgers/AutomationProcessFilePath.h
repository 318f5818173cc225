#pragma once

#include "contract/AutomationFilePath.h"

#include <string>
#include <string_view>

namespace kestrovane {

// AutomationFilePath::normalized against this process's current folder and the user's home folder,
// as both ends of the socket normalise the paths they exchange.
std::string automationNormalizedPath(std::string_view path, AutomationFilePathPurpose);

}
