#include "app/automation/ledgers/AutomationPreviewRenderer.h"

#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "platform/fs/PrivateDirectory.h"
#include "platform/fs/OpenFlags.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fcntl.h>
#include <cerrno>

// Everything here works relative to descriptors opened without following a final link, so that a
// folder swapped for a symbolic link between a check and an action never leads outside the support
// folder.
namespace kestrovane::AutomationPreviewRenderer {

namespace {

bool isPreviewName(const std::string& name)
{
    if (name.empty() || name.front() == '.')
        return false;
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || name.size() - dot != 4)
        return false;
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return extension == "jpg";
}

FileTime fileOrderingDate(const FileStatus& status)
{
    // A file system that keeps no creation time reports 0 for it.
    if (status.birth != FileTime {})
        return status.birth;
    return status.modification;
}

// Empties the UUID-named folder and removes it, when it is a real folder of the user's.
void removeFolderAt(FileSystem& fileSystem, int previews, const std::string& name)
{
    if (!Uuid::fromString(name))
        return;
    try {
        auto folder = fileSystem.openAt(previews, name, folderOpenFlags);
        for (const auto& entry : fileSystem.listDirectory(folder.get())) {
            try {
                fileSystem.removeTreeNoFollow(folder.get(), entry.name);
            } catch (const PosixError&) {
                // What could not go stays; the folder removal below then fails as well.
            }
        }
        // AT_REMOVEDIR refuses anything but an empty folder, so a link put here meanwhile stays.
        fileSystem.unlinkAt(previews, name, AT_REMOVEDIR);
    } catch (const PosixError&) {
    }
}

std::optional<FileDescriptor> openFolder(FileSystem& fileSystem, const std::filesystem::path& folder)
{
    try {
        return fileSystem.openAt(AT_FDCWD, folder.native(), folderOpenFlags);
    } catch (const PosixError&) {
        return std::nullopt;
    }
}

// Folders made before, by us or anyone, keep the mode they were made with; a preview folder must be
// private whatever it had.
void makePrivate(FileSystem& fileSystem, const FileDescriptor& folder)
{
    if (fileSystem.status(folder.get()).permissions() != 0700)
        fileSystem.changeMode(folder.get(), 0700);
}

}

FileDescriptor createPrivateDirectory(const std::filesystem::path& root, const std::vector<std::string>& components)
{
    auto& fileSystem = FileSystem::real();
    fileSystem.openOrCreateDirectories(root, 0700);
    auto folder = openPrivateDirectoryIfPresent(fileSystem, AT_FDCWD, root.native());
    if (!folder)
        throw PosixError(ENOENT, "open private folder", root.native());
    makePrivate(fileSystem, *folder);
    for (const auto& component : components) {
        folder = openOrCreatePrivateDirectoryAt(fileSystem, folder->get(), component);
        makePrivate(fileSystem, *folder);
    }
    return std::move(*folder);
}

void sortNewestFirst(std::vector<PreviewFile>& files)
{
    std::sort(files.begin(), files.end(), [](const PreviewFile& left, const PreviewFile& right) {
        if (left.orderingDate != right.orderingDate)
            return left.orderingDate > right.orderingDate;
        return left.name > right.name;
    });
}

void prunePreviews(int directoryDescriptor, int keeping)
{
    if (keeping < 0)
        return;
    auto& fileSystem = FileSystem::real();
    std::vector<PreviewFile> previews;
    try {
        for (const auto& entry : fileSystem.listDirectory(directoryDescriptor)) {
            if (!isPreviewName(entry.name))
                continue;
            const auto status = fileSystem.statusAtIfPresent(directoryDescriptor, entry.name);
            if (status && status->isRegularFile())
                previews.push_back({ entry.name, fileOrderingDate(*status) });
        }
    } catch (const PosixError&) {
        return;
    }
    if (previews.size() <= std::size_t(keeping))
        return;
    sortNewestFirst(previews);
    for (auto file = previews.begin() + keeping; file != previews.end(); ++file) {
        try {
            fileSystem.unlinkAt(directoryDescriptor, file->name);
        } catch (const PosixError&) {
        }
    }
}

void prunePreviews(const std::filesystem::path& folder, int keeping)
{
    auto& fileSystem = FileSystem::real();
    if (auto descriptor = openFolder(fileSystem, folder))
        prunePreviews(descriptor->get(), keeping);
}

void removePreviewFolder(const std::filesystem::path& folder)
{
    auto& fileSystem = FileSystem::real();
    const auto normal = folder.lexically_normal();
    const auto name = normal.has_filename() ? normal.filename() : normal.parent_path().filename();
    const auto parent = normal.has_filename() ? normal.parent_path() : normal.parent_path().parent_path();
    if (!Uuid::fromString(name.native()))
        return;
    if (auto previews = openFolder(fileSystem, parent))
        removeFolderAt(fileSystem, previews->get(), name.native());
}

void sweepStalePreviewFolders(double olderThan, Iso8601::Instant now, const std::filesystem::path& applicationSupportRoot)
{
    auto& fileSystem = FileSystem::real();
    const auto previews = openFolder(fileSystem, applicationSupportRoot / previewsFolderName);
    if (!previews)
        return;
    const double nowSeconds = std::chrono::duration<double>(now.time_since_epoch()).count();
    std::vector<DirectoryEntry> entries;
    try {
        entries = fileSystem.listDirectory(previews->get());
    } catch (const PosixError&) {
        return;
    }
    for (const auto& entry : entries) {
        if (!Uuid::fromString(entry.name))
            continue;
        try {
            const auto status = fileSystem.statusAtIfPresent(previews->get(), entry.name);
            if (status && status->isDirectory() && nowSeconds - double(status->modification.seconds) > olderThan)
                removeFolderAt(fileSystem, previews->get(), entry.name);
        } catch (const PosixError&) {
        }
    }
}

}
