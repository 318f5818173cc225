#include "app/storage/DurableOutputFile.h"

#include "app/storage/DurableTemporaryJournal.h"
#include "app/storage/RecordingStorageNamespace.h"
#include "app/storage/SharedRecoveryProcessLease.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/fs/FileError.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "platform/log/Log.h"
#include "platform/paths/Paths.h"
#include "platform/uuid/Uuid.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace kestrovane::DurableOutputFile {

namespace {

constexpr int attemptsForTemporaryName = 100;

const Log& outputLog()
{
    static const Log log("DurableOutputFile");
    return log;
}


void storePendingPaths(UserDefaults& defaults, const std::vector<std::string>& paths)
{
    if (paths.empty()) {
        defaults.remove(pendingTemporaryPathsKey);
        return;
    }
    DefaultsArray array(paths.begin(), paths.end());
    defaults.set(pendingTemporaryPathsKey, std::move(array));
}

// The folder the temporary's private folder goes into: the destination's own folder when it exists,
// else its nearest existing ancestor, else the temporary folder; never inside the destination itself.
std::filesystem::path anchorFolder(const std::filesystem::path& destination, FileSystem& fileSystem)
{
    auto current = destination.parent_path();
    while (!current.empty()) {
        try {
            if (auto status = fileSystem.statusAtIfPresent(AT_FDCWD, current.string()); status && status->isDirectory())
                return current;
        } catch (const PosixError&) {
            // A folder that cannot be inspected is not an anchor; keep walking up.
        }
        auto parent = current.parent_path();
        if (parent == current)
            break;
        current = parent;
    }
    return Paths::temporaryDirectory();
}

std::optional<std::string> readMarker(const std::filesystem::path& folder, FileSystem& fileSystem)
{
    try {
        auto marker = fileSystem.openAtIfPresent(AT_FDCWD, (folder / replacementMarkerName).string(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (!marker)
            return std::nullopt;
        std::string bytes(replacementMarkerData.size() + 1, '\0');
        bytes.resize(fileSystem.read(marker->get(), bytes));
        return bytes;
    } catch (const PosixError&) {
        return std::nullopt;
    }
}

void writeMarker(const std::filesystem::path& folder, FileSystem& fileSystem)
{
    auto marker = fileSystem.openAt(AT_FDCWD, (folder / replacementMarkerName).string(),
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    fileSystem.write(marker.get(), replacementMarkerData);
}

bool ownsFolder(const std::filesystem::path& folder, FileSystem& fileSystem)
{
    return readMarker(folder, fileSystem) == replacementMarkerData;
}

void removeFolderQuietly(const std::filesystem::path& folder, FileSystem& fileSystem)
{
    try {
        fileSystem.removeTreeNoFollow(AT_FDCWD, folder.string());
    } catch (const PosixError&) {
    }
}

}

std::vector<std::string> pendingTemporaryPaths(UserDefaults& defaults)
{
    std::vector<std::string> paths;
    if (auto array = defaults.arrayValue(pendingTemporaryPathsKey)) {
        for (const auto& value : *array) {
            if (auto text = value.as<std::string>())
                paths.push_back(*text);
        }
    }
    return paths;
}

std::mutex& registryLock()
{
    static std::mutex lock;
    return lock;
}

std::set<std::string>& replacementFailureProtectedPaths()
{
    static std::set<std::string> paths;
    return paths;
}

bool permitsRecoveryMutation(UserDefaults& defaults, SharedRecoveryProcessLease* lease)
{
    if (!lease || &defaults != RecordingStorageNamespace::currentRecoveryUserDefaults().get())
        return true;
    try {
        lease->requireMutationOwnership();
        return true;
    } catch (const SharedRecoveryProcessLease::LeaseError&) {
        outputLog().error("Rejected durable recovery mutation without the shared process lease");
        return false;
    }
}

std::filesystem::path temporaryReplacementURL(const std::filesystem::path& destination, FileSystem& fileSystem, UserDefaults& defaults,
    SharedRecoveryProcessLease* lease)
{
    if (lease)
        lease->requireReadyForNewOperation();
    // A fresh private folder per temporary, on the destination's volume: the rename into place stays
    // within one file system, and the marker tells the launch sweep the folder is ours.
    auto folder = fileSystem.makeTemporaryDirectory(anchorFolder(destination, fileSystem), std::string(replacementDirectoryPrefix));
    try {
        writeMarker(folder, fileSystem);
    } catch (...) {
        removeFolderQuietly(folder, fileSystem);
        throw;
    }
    auto extension = destination.extension().string();
    for (int attempt = 0; attempt < attemptsForTemporaryName; ++attempt) {
        auto candidate = folder / (std::string(temporaryNamePrefix) + Uuid::random().string() + ".tmp" + extension);
        if (fileSystem.statusAtIfPresent(AT_FDCWD, candidate.string()))
            continue;
        if (permitsRecoveryMutation(defaults, &SharedRecoveryProcessLease::shared()))
            registerPendingTemporaryPaths({ candidate.string() }, defaults);
        return candidate;
    }
    removeFolderQuietly(folder, fileSystem);
    throw FileError(FileError::Code::fileWriteFileExists, "no free temporary name");
}

void registerPendingTemporaryPaths(const std::vector<std::string>& paths, UserDefaults& defaults)
{
    if (paths.empty())
        return;
    std::lock_guard guard(registryLock());
    auto stored = pendingTemporaryPaths(defaults);
    for (const auto& path : paths) {
        if (std::find(stored.begin(), stored.end(), path) == stored.end())
            stored.push_back(path);
    }
    storePendingPaths(defaults, stored);
}

void unregisterPendingTemporaryFile(const std::filesystem::path& temporaryURL, UserDefaults& defaults)
{
    if (!permitsRecoveryMutation(defaults, &SharedRecoveryProcessLease::shared()))
        return;
    std::lock_guard guard(registryLock());
    auto stored = pendingTemporaryPaths(defaults);
    std::erase(stored, temporaryURL.string());
    storePendingPaths(defaults, stored);
}

void protectTemporaryFileAfterFailedReplacement(const std::filesystem::path& temporaryURL, UserDefaults& defaults)
{
    {
        std::lock_guard guard(registryLock());
        replacementFailureProtectedPaths().insert(DurableTemporaryJournal::standardizedPath(temporaryURL));
    }
    unregisterPendingTemporaryFile(temporaryURL, defaults);
}

void resumeAutomaticTemporaryCleanup(const std::filesystem::path& temporaryURL, UserDefaults& defaults)
{
    if (!permitsRecoveryMutation(defaults, &SharedRecoveryProcessLease::shared()))
        return;
    {
        std::lock_guard guard(registryLock());
        replacementFailureProtectedPaths().erase(DurableTemporaryJournal::standardizedPath(temporaryURL));
    }
    if (permitsRecoveryMutation(defaults, &SharedRecoveryProcessLease::shared()))
        registerPendingTemporaryPaths({ temporaryURL.string() }, defaults);
}

bool removeTemporaryFile(const std::filesystem::path& temporaryURL, FileSystem& fileSystem, UserDefaults& defaults,
    const std::optional<DurableTemporaryIdentity>& expectedIdentity)
{
    if (!permitsRecoveryMutation(defaults, &SharedRecoveryProcessLease::shared()))
        return false;
    {
        std::lock_guard guard(registryLock());
        if (replacementFailureProtectedPaths().contains(DurableTemporaryJournal::standardizedPath(temporaryURL)))
            return false;
    }
    if (expectedIdentity) {
        try {
            if (DurableTemporaryIdentity::capture(temporaryURL, fileSystem) != expectedIdentity)
                return false;
        } catch (const std::exception&) {
            return false;
        }
    }
    try {
        auto parent = fileSystem.openAt(AT_FDCWD, temporaryURL.parent_path().string(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        fileSystem.removeTreeNoFollow(parent.get(), temporaryURL.filename().string());
    } catch (const std::exception& error) {
        if (!isMissingFileError(error)) {
            outputLog().error("Could not remove durable temporary output; keeping it registered for the next launch",
                { privateField("file", temporaryURL.filename().string()), privateField("error", error.what()) });
            return false;
        }
    }
    unregisterPendingTemporaryFile(temporaryURL, defaults);
    removeOwnedReplacementDirectoryIfEmpty(temporaryURL, fileSystem);
    return true;
}

// Never recursive: an entry created between the look and the removal must survive, so the folder is
// removed only when it is empty once the marker is gone, and the marker goes back otherwise.
void removeOwnedReplacementDirectoryIfEmpty(const std::filesystem::path& containing, FileSystem& fileSystem)
{
    auto folder = containing.parent_path();
    if (!ownsFolder(folder, fileSystem))
        return;
    try {
        auto descriptor = fileSystem.openAt(AT_FDCWD, folder.string(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        auto entries = fileSystem.listDirectory(descriptor.get());
        if (entries.size() != 1 || entries.front().name != replacementMarkerName)
            return;
        fileSystem.unlinkAt(descriptor.get(), replacementMarkerName);
        try {
            fileSystem.unlinkAt(AT_FDCWD, folder.string(), AT_REMOVEDIR);
        } catch (const PosixError&) {
            writeMarker(folder, fileSystem);
        }
    } catch (const std::exception&) {
        // Clean-up of an empty folder is best effort; the launch sweep finds what stays.
    }
}

bool isOwnedMarkedReplacementTemporaryItem(const std::filesystem::path& path, FileSystem& fileSystem)
{
    if (!ownsFolder(path.parent_path(), fileSystem))
        return false;
    auto name = path.filename().string();
    if (!name.starts_with(temporaryNamePrefix))
        return false;
    std::string_view rest(name);
    rest.remove_prefix(temporaryNamePrefix.size());
    auto tmp = rest.find(".tmp");
    if (tmp == std::string_view::npos || !Uuid::fromString(rest.substr(0, tmp)))
        return false;
    auto after = rest.substr(tmp + 4);
    return after.empty() || (after.front() == '.' && after.size() > 1);
}

std::vector<std::string> migrateLegacyTemporaryPaths(const std::vector<std::string>& paths, DurableTemporaryJournal& journal, UserDefaults& defaults)
{
    if (paths.empty())
        return {};
    try {
        journal.migrateLegacyPaths(paths);
    } catch (const std::exception& error) {
        static const Log journalLog("DurableProjectJournal");
        journalLog.error("Could not migrate legacy durable temp paths; leaving legacy registry untouched", { privateField("error", error.what()) });
        return paths;
    }
    for (const auto& path : paths)
        unregisterPendingTemporaryFile(path, defaults);
    return {};
}

}
