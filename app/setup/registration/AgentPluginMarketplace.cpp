#include "app/setup/registration/AgentPluginMarketplace.h"

#include "platform/paths/Paths.h"

namespace kestrovane::AgentPluginMarketplace {

std::filesystem::path folder()
{
    return Paths::supportDirectory() / folderName;
}

std::filesystem::path folder(const std::filesystem::path& home)
{
    if (const auto relative = Paths::relativeToHome(Paths::supportDirectory()))
        return home / *relative / folderName;
    return Paths::supportDirectory().lexically_normal() / folderName;
}

std::filesystem::path chainBase(const std::filesystem::path& home)
{
    if (Paths::relativeToHome(Paths::supportDirectory()))
        return home;
    return folder(home).parent_path().parent_path();
}

}
