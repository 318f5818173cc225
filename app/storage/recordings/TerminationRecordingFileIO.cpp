#include "app/storage/recordings/TerminationRecordingFileIO.h"

#include "app/storage/durable/DurableOutputFile.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/error/ErrorDescription.h"
#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"
#include "platform/log/LogField.h"
#include "platform/paths/Paths.h"

#include <fcntl.h>

namespace kestrovane::TerminationRecordingFileIO {

namespace {

using Warning = TerminationRecordingSaveWarning;

constexpr mode_t userFolderMode = 0755;
constexpr std::size_t copyBufferBytes = 1 << 20;

const Log& fileLog()
{
    static const Log log("TerminationRecordingFileIO");
    return log;
}

FileDescriptor openFolder(const std::filesystem::path& folder, FileSystem& fileSystem)
{
    return fileSystem.openAt(AT_FDCWD, folder.native(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

std::string entryName(const std::string& base, const std::string& extension, std::int64_t number)
{
    return (number == 1 ? base : base + " " + std::to_string(number)) + "." + extension;
}

std::string freeEntryName(int folder, const std::string& base, const std::string& extension, FileSystem& fileSystem)
{
    for (std::int64_t number = 1;; ++number) {
        auto name = entryName(base, extension, number);
        if (!fileSystem.statusAtIfPresent(folder, name))
            return name;
    }
}

// An unreadable identity is never taken for a shared one, so a doubt always takes the copy.
bool filesAreOnSameKnownVolume(int sourceFolder, const std::string& sourceName, int destinationFolder, FileSystem& fileSystem)
{
    try {
        return fileSystem.statusAt(sourceFolder, sourceName).device == fileSystem.status(destinationFolder).device;
    } catch (const std::exception&) {
        return false;
    }
}

// The move is only durable once both folders are flushed: the caller clears the recovery journal as
// soon as this returns, and a move lost in a crash would leave the recording unlisted where the
// age-based clean-up of temporary recordings removes it. The file is at its new name whatever a flush
// says, so a failed flush is logged rather than reported as a failed save.
void flushMove(int destinationFolder, int sourceFolder, FileSystem& fileSystem)
{
    try {
        fileSystem.sync(destinationFolder);
        fileSystem.sync(sourceFolder);
    } catch (const std::exception& error) {
        fileLog().error("Quit-time recording move could not be flushed", { privateField("error", errorDescription(error)) });
    }
}

void copyToTemporary(int sourceFolder, const std::string& sourceName, const std::filesystem::path& temporary, FileSystem& fileSystem)
{
    auto source = fileSystem.openAt(sourceFolder, sourceName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    auto temporaryFolder = openFolder(temporary.parent_path(), fileSystem);
    auto copy = fileSystem.openAt(temporaryFolder.get(), temporary.filename().native(),
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    fileSystem.copyBytes(source.get(), copy.get(), copyBufferBytes, off_t(0));
}

std::filesystem::path copyDurably(int sourceFolder, const std::string& sourceName, const std::filesystem::path& firstURL,
    FileSystem& fileSystem, SharedRecoveryProcessLease* lease, UserDefaults& defaults)
{
    auto temporary = DurableOutputFile::temporaryReplacementURL(firstURL, fileSystem, defaults, lease);
    try {
        copyToTemporary(sourceFolder, sourceName, temporary, fileSystem);
        return DurableOutputFile::commitTemporaryFileToUniqueOutput(temporary, firstURL, fileSystem, defaults, lease);
    } catch (...) {
        DurableOutputFile::removeTemporaryFile(temporary, fileSystem, defaults, std::nullopt);
        throw;
    }
}

}

TerminationRecordingSaveResult save(const TerminationRecordingSaveRequest& request, const std::optional<std::filesystem::path>& moviesDirectoryURL,
    FileSystem& fileSystem, SharedRecoveryProcessLease* lease)
{
    return save(request, moviesDirectoryURL, fileSystem, lease, *RecordingStorageNamespace::currentRecoveryUserDefaults());
}

TerminationRecordingSaveResult save(const TerminationRecordingSaveRequest& request, const std::optional<std::filesystem::path>& moviesDirectoryURL,
    FileSystem& fileSystem, SharedRecoveryProcessLease* lease, UserDefaults& recoveryDefaults)
{
    if (lease)
        lease->requireReadyForNewOperation();
    auto movies = moviesDirectoryURL.value_or(Paths::videosDirectory());
    auto moviesFolder = fileSystem.openOrCreateDirectories(movies, userFolderMode);
    auto destination = fileSystem.openOrCreateDirectoryAt(moviesFolder.get(), "Kestrovane", userFolderMode);
    auto destinationURL = movies / "Kestrovane";

    const auto& source = request.outputURL;
    auto sourceFolder = openFolder(source.parent_path(), fileSystem);
    auto sourceName = source.filename().string();
    auto extension = source.extension().string();
    extension = extension.size() > 1 ? extension.substr(1) : "mov";
    const auto& base = request.baseName;
    auto firstURL = destinationURL / entryName(base, extension, 1);

    TerminationRecordingSaveResult result;
    if (filesAreOnSameKnownVolume(sourceFolder.get(), sourceName, destination.get(), fileSystem)) {
        auto candidate = freeEntryName(destination.get(), base, extension, fileSystem);
        try {
            // Never a plain rename: it would replace a file that appeared at the name since the check.
            fileSystem.renameNoReplace(sourceFolder.get(), sourceName, destination.get(), candidate);
            flushMove(destination.get(), sourceFolder.get(), fileSystem);
            result.savedURL = destinationURL / candidate;
            return result;
        } catch (const std::exception& error) {
            result.warnings.push_back({ Warning::Kind::sameVolumeMoveFailed, errorDescription(error) });
        }
    }
    result.savedURL = copyDurably(sourceFolder.get(), sourceName, firstURL, fileSystem, lease, recoveryDefaults);
    try {
        fileSystem.unlinkAt(sourceFolder.get(), sourceName);
    } catch (const std::exception& error) {
        result.warnings.push_back({ Warning::Kind::sourceCleanupDeferred, errorDescription(error) });
    }
    return result;
}

}
