#pragma once

#include "app/setup/registration/ConfigurationLock.h"

#include <filesystem>
#include <iterator>
#include <string>

namespace kestrovane::test {

// Whether the entry, named relative to the home, is the home's lock folder, something in it, or a folder
// on the way to it that holds nothing else.
inline bool isOfLockFolder(const std::filesystem::path& home, const std::string& name)
{
    const auto folder = AutomationMCPRegistration::lockFolder(home).lexically_relative(home).string();
    if (folder == name || name.starts_with(folder + "/"))
        return true;
    if (!folder.starts_with(name + "/"))
        return false;
    const auto next = home / std::filesystem::path(folder.substr(0, folder.find('/', name.size() + 1)));
    std::filesystem::directory_iterator entries(home / name);
    return entries != std::filesystem::directory_iterator() && entries->path() == next
        && std::next(entries) == std::filesystem::directory_iterator();
}

}
