#pragma once

#include <filesystem>
#include <set>
#include <vector>

namespace kestrovane {

class FileSystem;

}

// The folders an install creates on the way to its files and its command folder ("~/.local/bin",
// "~/.local/share/Kestrovane" in a fresh home), noted in the installer's record of created entries so
// that Remove takes away those it left empty, and only those.
namespace kestrovane::AutomationSetupInstaller {

// The folders below the home on the way to each of the files' folders and to the command folder that
// do not exist now.
std::set<std::filesystem::path> foldersAnInstallMayCreate(const std::vector<std::filesystem::path>& files,
    const std::filesystem::path& commandDirectory, const std::filesystem::path& home, FileSystem&);

// Adds those of the folders that exist now to the installer's record in the home's lock folder.
void recordCreatedFolders(const std::set<std::filesystem::path>& missingBefore, const std::filesystem::path& home, FileSystem&);

// Removes the folders the record names that are empty, the deepest first; with forgetting, the record
// goes afterwards. A record that cannot be read removes nothing and stays.
void removeCreatedFolders(const std::filesystem::path& home, bool forgetting, FileSystem&);

}
