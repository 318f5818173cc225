#include "app/storage/durable/DurableOutputFile.h"

#include "app/storage/durable/ExportError.h"
#include "app/storage/durable/ExportOutputPathRegistry.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/fs/FileError.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "platform/log/Log.h"

#include <fcntl.h>
#include <limits>

namespace kestrovane::DurableOutputFile {

namespace {

const Log& durableOutputFileUniqueCommitLog()
{
    static const Log log("DurableOutputFile");
    return log;
}

FileDescriptor openFolder(const std::filesystem::path& folder, FileSystem& fileSystem)
{
    return fileSystem.openAt(AT_FDCWD, folder.empty() ? "." : folder.string(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The written bytes reach the disk before the name does: otherwise a power cut right after the move
// can leave an empty file under the output's name while the caller was told it was saved.
void syncTemporary(const std::filesystem::path& temporaryURL, FileSystem& fileSystem)
{
    auto file = fileSystem.openAt(AT_FDCWD, temporaryURL.string(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    fileSystem.sync(file.get());
}

void moveIntoPlace(const std::filesystem::path& temporaryURL, const std::filesystem::path& destination, FileSystem& fileSystem)
{
    auto from = openFolder(temporaryURL.parent_path(), fileSystem);
    auto to = openFolder(destination.parent_path(), fileSystem);
    fileSystem.moveNoReplace(from.get(), temporaryURL.filename().string(), to.get(), destination.filename().string());
    fileSystem.sync(to.get());
}

void finishCommittedTemporary(const std::filesystem::path& temporaryURL, const std::filesystem::path& output, FileSystem& fileSystem,
    UserDefaults& defaults)
{
    makeUserOutputVisible(output);
    removeOwnedReplacementDirectoryIfEmpty(temporaryURL, fileSystem);
    unregisterPendingTemporaryFile(temporaryURL, defaults);
}

std::filesystem::path candidateURL(const std::filesystem::path& folder, const std::string& base, const std::string& extension, std::int64_t number)
{
    auto name = number == 1 ? base : base + " " + std::to_string(number);
    return folder / (name + extension);
}

bool isFileExistsErrorItself(const Error& error)
{
    if (auto file = dynamic_cast<const FileError*>(&error))
        return file->fileCode() == FileError::Code::fileWriteFileExists;
    if (auto posix = dynamic_cast<const PosixError*>(&error))
        return posix->errorNumber() == EEXIST;
    return false;
}

}

std::filesystem::path commitTemporaryFileToUniqueOutput(const std::filesystem::path& temporaryURL,
    const std::filesystem::path& preferredOutputURL, FileSystem& fileSystem, UserDefaults& defaults, SharedRecoveryProcessLease* lease)
{
    if (lease)
        lease->requireReadyForNewOperation();
    syncTemporary(temporaryURL, fileSystem);
    auto folder = preferredOutputURL.parent_path();
    auto base = preferredOutputURL.stem().string();
    auto extension = preferredOutputURL.extension().string();
    auto& registry = ExportOutputPathRegistry::shared();
    for (std::int64_t number = 1;; ++number) {
        auto candidate = candidateURL(folder, base, extension, number);
        const Url outputURL = Url::fileUrl(candidate.string());
        auto outputLease = registry.withState([&](auto& state) { return state.acquire(outputURL); });
        if (!outputLease) {
            if (number == std::numeric_limits<std::int64_t>::max())
                throw FileError(FileError::Code::fileWriteFileExists, "no free output name");
            continue;
        }
        auto release = [&] { registry.withState([&](auto& state) { return state.release(*outputLease); }); };
        try {
            if (lease)
                lease->requireReadyForNewOperation();
            if (!registry.withState([&](auto& state) { return state.validates(*outputLease, outputURL); }))
                throw ExportError::invalidOutputDestination();
            moveIntoPlace(temporaryURL, candidate, fileSystem);
        } catch (const std::exception& error) {
            release();
            // The name was taken on disk meanwhile: the next number. Anything else ends the commit.
            if (!isFileExistsError(error) || number == std::numeric_limits<std::int64_t>::max())
                throw;
            continue;
        }
        finishCommittedTemporary(temporaryURL, candidate, fileSystem, defaults);
        release();
        return candidate;
    }
}

std::filesystem::path commitTemporaryFileWithoutReplacing(const std::filesystem::path& temporaryURL,
    const std::filesystem::path& destination, FileSystem& fileSystem, UserDefaults& defaults, const std::function<void()>& validateBeforeCommit,
    SharedRecoveryProcessLease* lease)
{
    if (lease)
        lease->requireReadyForNewOperation();
    if (validateBeforeCommit)
        validateBeforeCommit();
    syncTemporary(temporaryURL, fileSystem);
    moveIntoPlace(temporaryURL, destination, fileSystem);
    finishCommittedTemporary(temporaryURL, destination, fileSystem, defaults);
    return destination;
}

bool isFileExistsError(const std::exception& exception)
{
    return anyErrorInChain(exception, isFileExistsErrorItself);
}

// Hidden on Linux means a name that begins with a dot: an ordinary name is visible already, and a
// dot-name cannot be made visible without renaming what the user chose.
void makeUserOutputVisible(const std::filesystem::path& url)
{
    auto name = url.filename().string();
    if (!name.starts_with("."))
        return;
    durableOutputFileUniqueCommitLog().error("Could not clear hidden metadata from completed output",
        { privateField("file", name), privateField("error", "The name begins with a dot, which hides it on this system.") });
}

std::optional<std::filesystem::path> restoreOriginalItemAfterFailedReplacementIfNeeded(const std::exception& error,
    const std::filesystem::path& outputURL, FileSystem& fileSystem)
{
    auto fileError = dynamic_cast<const FileError*>(&error);
    if (!fileError || !fileError->originalItemLocation())
        return std::nullopt;
    auto location = *fileError->originalItemLocation();
    try {
        if (!fileSystem.statusAtIfPresent(AT_FDCWD, location.string()))
            return std::nullopt;
        if (fileSystem.statusAtIfPresent(AT_FDCWD, outputURL.string()))
            return location;
    } catch (const std::exception&) {
        return location;
    }
    try {
        auto from = openFolder(location.parent_path(), fileSystem);
        auto to = openFolder(outputURL.parent_path(), fileSystem);
        fileSystem.moveNoReplace(from.get(), location.filename().string(), to.get(), outputURL.filename().string());
    } catch (const std::exception& moveError) {
        durableOutputFileUniqueCommitLog().error("Could not restore original output after failed replacement. Recovery item remains",
            { privateField("location", location.string()), privateField("error", moveError.what()) });
        return location;
    }
    makeUserOutputVisible(outputURL);
    return std::nullopt;
}

}
