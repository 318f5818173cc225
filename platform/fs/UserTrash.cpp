#include "platform/fs/UserTrash.h"

#include "platform/fs/FileStatus.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PathResolution.h"
#include "platform/fs/PosixError.h"
#include "platform/fs/PrivateDirectory.h"
#include "platform/paths/Paths.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace kestrovane {

namespace {

struct TrashFolders {
    std::filesystem::path filesPath;
    FileDescriptor files;
    FileDescriptor info;
    // The volume's top folder for a volume trash, whose info files hold paths relative to it; empty
    // for the home trash, whose info files hold absolute paths.
    std::filesystem::path topDirectory;
};

// RFC 3986 percent-encoding of every byte but the unreserved characters and the separator.
std::string percentEncoded(std::string_view path)
{
    constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char byte : path) {
        bool keep = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-'
            || byte == '_' || byte == '.' || byte == '~' || byte == '/';
        if (keep) {
            encoded += char(byte);
        } else {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0xF];
        }
    }
    return encoded;
}

// The deletion date is written in local time without a zone, which is what file managers read.
std::string localDeletionDate()
{
    std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

TrashFolders openTrash(FileSystem& fileSystem, int parent, const std::string& trashName, const std::filesystem::path& trashPath,
    std::filesystem::path topDirectory)
{
    auto trash = openOrCreatePrivateDirectoryAt(fileSystem, parent, trashName);
    auto files = openOrCreatePrivateDirectoryAt(fileSystem, trash.get(), "files");
    auto info = openOrCreatePrivateDirectoryAt(fileSystem, trash.get(), "info");
    return { trashPath / "files", std::move(files), std::move(info), std::move(topDirectory) };
}

// The highest folder above the item that is still on the item's volume.
std::filesystem::path volumeTop(FileSystem& fileSystem, const std::filesystem::path& item, std::uint64_t device)
{
    auto top = item.parent_path();
    while (top.has_relative_path()) {
        auto above = top.parent_path();
        if (fileSystem.statusAt(AT_FDCWD, above.native()).device != device)
            break;
        top = above;
    }
    return top;
}

TrashFolders trashFor(FileSystem& fileSystem, const std::filesystem::path& item, std::uint64_t device)
{
    auto dataHome = Paths::supportDirectory().parent_path();
    auto dataHomeFolder = fileSystem.openOrCreateDirectories(dataHome, 0700);
    if (fileSystem.status(dataHomeFolder.get()).device == device)
        return openTrash(fileSystem, dataHomeFolder.get(), "Trash", dataHome / "Trash", {});
    auto top = volumeTop(fileSystem, item, device);
    auto topFolder = fileSystem.openAt(AT_FDCWD, top.native(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    auto name = ".Trash-" + std::to_string(::geteuid());
    return openTrash(fileSystem, topFolder.get(), name, top / name, top);
}

std::string candidateName(const std::filesystem::path& original, int attempt)
{
    if (attempt == 1)
        return original.filename().native();
    return original.stem().native() + " " + std::to_string(attempt) + original.extension().native();
}

// The info file is made exclusively: it reserves the name against other trashers. Nothing when the
// name is taken.
std::optional<FileDescriptor> reserveInfoFile(FileSystem& fileSystem, const TrashFolders& trash, const std::string& infoName)
{
    try {
        return fileSystem.openAt(trash.info.get(), infoName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    } catch (const PosixError& error) {
        if (error.errorNumber() == EEXIST)
            return std::nullopt;
        throw;
    }
}

// Best effort: the reservation is only a name, and the original error is the one to report.
void dropInfoFile(FileSystem& fileSystem, const TrashFolders& trash, const std::string& infoName)
{
    try {
        fileSystem.unlinkAt(trash.info.get(), infoName);
    } catch (const PosixError&) {
    }
}

std::string infoText(const TrashFolders& trash, const std::filesystem::path& item)
{
    auto recorded = trash.topDirectory.empty() ? item : item.lexically_relative(trash.topDirectory);
    return "[Trash Info]\nPath=" + percentEncoded(recorded.native()) + "\nDeletionDate=" + localDeletionDate() + "\n";
}

}

std::optional<std::filesystem::path> moveItemToUserTrash(const std::filesystem::path& url)
{
    auto& fileSystem = FileSystem::real();
    std::filesystem::path item = standardizedFilePath(std::filesystem::absolute(url).native());
    auto status = fileSystem.statusAt(AT_FDCWD, item.native());
    auto trash = trashFor(fileSystem, item, status.device);
    auto text = infoText(trash, item);
    for (int attempt = 1;; ++attempt) {
        auto name = candidateName(item, attempt);
        auto infoName = name + ".trashinfo";
        auto info = reserveInfoFile(fileSystem, trash, infoName);
        if (!info)
            continue;
        try {
            fileSystem.write(info->get(), text);
            fileSystem.sync(info->get());
        } catch (...) {
            dropInfoFile(fileSystem, trash, infoName);
            throw;
        }
        try {
            fileSystem.moveNoReplace(AT_FDCWD, item.native(), trash.files.get(), name);
            return trash.filesPath / name;
        } catch (const PosixError& error) {
            dropInfoFile(fileSystem, trash, infoName);
            if (error.errorNumber() != EEXIST)
                throw;
        }
    }
}

}
