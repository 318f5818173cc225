#include "app/setup/registration/AgentPluginMarketplace.h"

#include "platform/paths/Paths.h"

#include <optional>
#include <string>

namespace kestrovane::AgentPluginMarketplace {

namespace {

// The path in lexical standard form, without a trailing "/" (except for the root itself).
std::string standardized(const std::filesystem::path& path)
{
    auto text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

}

std::filesystem::path folder()
{
    return Paths::supportDirectory() / folderName;
}

namespace {

// The support folder's place relative to the user's home; nothing when it lies outside it.
std::optional<std::string> supportBelowHome()
{
    const auto userHome = standardized(Paths::homeDirectory());
    const auto support = standardized(Paths::supportDirectory());
    if (userHome == "/" || !support.starts_with(userHome + "/"))
        return std::nullopt;
    return support.substr(userHome.size() + 1);
}

}

std::filesystem::path folder(const std::filesystem::path& home)
{
    if (const auto relative = supportBelowHome())
        return home / *relative / folderName;
    return std::filesystem::path(standardized(Paths::supportDirectory())) / folderName;
}

std::filesystem::path chainBase(const std::filesystem::path& home)
{
    if (supportBelowHome())
        return home;
    return std::filesystem::path(standardized(Paths::supportDirectory())).parent_path();
}

}
