#include "app/automation/ledgers/AutomationProcessFilePath.h"

#include "platform/paths/Paths.h"

#include <filesystem>
#include <system_error>

namespace kestrovane {

std::string automationNormalizedPath(std::string_view path, AutomationFilePathPurpose purpose)
{
    std::error_code error;
    auto current = std::filesystem::current_path(error);
    // A current folder that was removed has no path; a relative path then resolves from the root
    // rather than from a folder that no longer exists.
    if (error)
        current = "/";
    return AutomationFilePath::normalized(path, current.native(), Paths::homeDirectory().native(), purpose);
}

}
