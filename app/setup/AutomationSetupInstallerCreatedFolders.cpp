#include "app/setup/AutomationSetupInstallerCreatedFolders.h"

#include "app/setup/registration/CreatedEntriesRecord.h"

#include <exception>

namespace kestrovane::AutomationSetupInstaller {

namespace {

namespace fs = std::filesystem;
namespace MCP = AutomationMCPRegistration;

fs::path recordURL(const fs::path& home)
{
    return MCP::createdEntriesRecordURL("setup", home);
}

}

std::set<fs::path> foldersAnInstallMayCreate(const std::vector<fs::path>& files, const fs::path& commandDirectory, const fs::path& home,
    FileSystem& fileSystem)
{
    std::vector<fs::path> folders { commandDirectory };
    for (const auto& file : files)
        folders.push_back(file.parent_path());
    return MCP::missingFolders(folders, home, fileSystem);
}

void recordCreatedFolders(const std::set<fs::path>& missingBefore, const fs::path& home, FileSystem& fileSystem)
{
    // A record that cannot be written leaves these folders to stay after a removal, as they did before.
    MCP::recordCreatedEntries(recordURL(home), { .folders = MCP::existingFolders(missingBefore, fileSystem) }, fileSystem);
}

void removeCreatedFolders(const fs::path& home, bool forgetting, FileSystem& fileSystem)
{
    const auto record = recordURL(home);
    const auto created = MCP::readCreatedEntries(record);
    if (!created || created->empty())
        return;
    MCP::removeEmptyFolders(created->folders, fileSystem);
    if (!forgetting)
        return;
    try {
        MCP::forgetCreatedEntries(record, fileSystem);
    } catch (const std::exception&) {
        // A record left behind names only folders that are gone or hold something now: it removes nothing more.
    }
}

}
