#include "app/storage/drafts/EditDraftStore.h"

#include "platform/fs/FileError.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "platform/json/JsonNumbers.h"
#include "platform/json/JsonParsing.h"
#include "platform/json/JsonScalars.h"
#include "platform/json/KeyedReader.h"
#include "platform/fs/OpenFlags.h"

#include <algorithm>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/xattr.h>

namespace kestrovane {

namespace {

constexpr mode_t privateFolderMode = 0700;
constexpr mode_t privateFileMode = 0600;

// Backup tools that follow the XDG convention skip a folder carrying this attribute.
constexpr const char* backupExclusionAttribute = "user.xdg.robots.backup";

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}

void EditDraftStore::prepareDirectory(const std::filesystem::path& folder, bool excludedFromBackup) const
{
    FileSystem& fileSystem = *m_fileSystem;
    std::optional<FileStatus> status;
    try {
        status = fileSystem.statusAt(AT_FDCWD, folder.string());
    } catch (const PosixError&) {
    }
    if (status && !status->isDirectory())
        throw StoreError::invalidDirectory();

    auto descriptor = status ? fileSystem.openAt(AT_FDCWD, folder.string(), folderOpenFlags)
                             : fileSystem.openOrCreateDirectories(folder, privateFolderMode);
    fileSystem.changeMode(descriptor.get(), privateFolderMode);
    if (excludedFromBackup)
        (void)::fsetxattr(descriptor.get(), backupExclusionAttribute, "false", 5, 0);
}

void EditDraftStore::writeAtomically(std::string_view bytes, const std::filesystem::path& target) const
{
    FileSystem& fileSystem = *m_fileSystem;
    std::string name = target.filename().string();
    std::string temporaryName = "." + name + "." + Uuid::random().string() + ".tmp";

    FileDescriptor folder;
    FileDescriptor file;
    try {
        folder = fileSystem.openAt(AT_FDCWD, target.parent_path().string(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        file = fileSystem.openAt(folder.get(), temporaryName, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, privateFileMode);
        // The umask may have narrowed the mode, and a file of that name may have existed.
        fileSystem.changeMode(file.get(), privateFileMode);
        fileSystem.write(file.get(), bytes);
    } catch (const PosixError&) {
        if (file)
            try {
                fileSystem.unlinkAt(folder.get(), temporaryName);
            } catch (const PosixError&) {
            }
        throw FileError(FileError::Code::fileWriteUnknown);
    }

    auto discardTemporary = [&] {
        try {
            fileSystem.unlinkAt(folder.get(), temporaryName);
        } catch (const PosixError&) {
        }
    };
    // The content must be on disk before the name points at it: after a power loss a renamed but
    // unflushed file can come back empty, and an empty draft would be set aside as unreadable.
    try {
        fileSystem.sync(file.get());
    } catch (const PosixError&) {
        discardTemporary();
        throw;
    }
    file.reset();
    try {
        fileSystem.renameAt(folder.get(), temporaryName, folder.get(), name);
    } catch (const PosixError& error) {
        discardTemporary();
        throw PosixError(PosixError::knownErrorNumber(error.errorNumber()), "rename", target.string());
    }
    fileSystem.sync(folder.get());
}

std::optional<std::string> EditDraftStore::readRegularFile(const std::filesystem::path& url, std::int64_t maximumBytes) const
{
    if (maximumBytes < 0)
        return std::nullopt;
    try {
        // One descriptor for the check and the read, so nothing can be swapped in between.
        auto file = m_fileSystem->openAt(AT_FDCWD, url.string(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        auto status = m_fileSystem->status(file.get());
        if (!status.isRegularFile() || status.size < 0 || status.size > maximumBytes)
            return std::nullopt;
        // Reading one byte past the limit tells a file that grew since the check.
        auto limit = static_cast<std::size_t>(maximumBytes);
        std::string bytes(std::min(static_cast<std::size_t>(status.size), limit) + 1, '\0');
        std::size_t count = m_fileSystem->read(file.get(), bytes);
        while (count == bytes.size() && count <= limit) {
            bytes.resize(std::min(bytes.size() * 2, limit + 1));
            count += m_fileSystem->read(file.get(), std::span<char>(bytes).subspan(count));
        }
        if (count > limit)
            return std::nullopt;
        bytes.resize(count);
        return bytes;
    } catch (const PosixError&) {
        return std::nullopt;
    }
}

bool EditDraftStore::isRegularFile(const std::filesystem::path& url) const
{
    try {
        auto status = m_fileSystem->statusAtIfPresent(AT_FDCWD, url.string());
        return status && status->isRegularFile();
    } catch (const PosixError&) {
        return false;
    }
}

bool EditDraftStore::isScreenshotImageName(std::string_view name)
{
    return startsWith(name, "screenshot-") && endsWith(name, ".png") && name.find('/') == std::string_view::npos
        && name.find("..") == std::string_view::npos;
}

std::string EditDraftStore::encodeProtection(const Protection& protection)
{
    nlohmann::json object {
        { "schemaVersion", protection.schemaVersion },
        { "temporaryRecordingPaths", protection.temporaryRecordingPaths },
    };
    try {
        return object.dump();
    } catch (const nlohmann::json::exception& error) {
        throw CodingError(CodingError::Kind::invalidValue, { "temporaryRecordingPaths" }, error.what());
    }
}

std::optional<EditDraftStore::Protection> EditDraftStore::decodeProtection(std::string_view bytes)
{
    try {
        auto value = parseJson(bytes);
        KeyedReader reader(value);
        return Protection {
            reader.readInt64("schemaVersion"),
            reader.decode("temporaryRecordingPaths", [](const nlohmann::json& member, const CodingPath& path) {
                return readArray(member, path, [](const nlohmann::json& element, const CodingPath& elementPath) { return readString(element, elementPath); });
            }),
        };
    } catch (const CodingError&) {
        return std::nullopt;
    }
}

std::optional<EditDraftStore::Protection> EditDraftStore::readProtection(const std::filesystem::path& directory) const
{
    auto bytes = readRegularFile(directory / protectionFileName, maximumProtectionBytes);
    return bytes ? decodeProtection(*bytes) : std::nullopt;
}

void EditDraftStore::writeProtection(const Protection& protection, const std::filesystem::path& directory) const
{
    writeAtomically(encodeProtection(protection), directory / protectionFileName);
}

void EditDraftStore::removeScreenshotImages(const std::filesystem::path& directory, const std::optional<std::string>& keeping) const
{
    try {
        auto folder = m_fileSystem->openAt(AT_FDCWD, directory.string(), folderOpenFlags);
        for (const auto& entry : m_fileSystem->listDirectory(folder.get())) {
            if (!isScreenshotImageName(entry.name) || entry.name == keeping)
                continue;
            try {
                m_fileSystem->unlinkAt(folder.get(), entry.name);
            } catch (const PosixError&) {
            }
        }
    } catch (const PosixError&) {
    }
}

}
