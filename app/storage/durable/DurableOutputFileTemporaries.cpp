#include "app/storage/durable/DurableOutputFile.h"

#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/fs/AtomicRenameCapabilityProbe.h"
#include "platform/fs/FileError.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "platform/log/Log.h"
#include "platform/paths/Paths.h"
#include "platform/uuid/Uuid.h"
#include "platform/fs/OpenFlags.h"

#include <algorithm>
#include <map>
#include <cerrno>
#include <optional>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

namespace kestrovane::DurableOutputFile {

namespace {

constexpr int attemptsForTemporaryName = 100;

const Log& durableOutputFileTemporariesLog()
{
    static const Log log("DurableOutputFile");
    return log;
}


// Per registry, the paths handed over to the journal and not yet dropped from the stored list. Use
// under registryLock.
std::set<std::string>& handedOverPaths(UserDefaults& defaults)
{
    static std::map<const UserDefaults*, std::set<std::string>> paths;
    return paths[&defaults];
}

// Called only for a list that differs from the stored one. A list that would stay as it is is not
// written again: every write is durable, so the file already holds it, or holds the state an earlier
// failed write left, which a crash right after that failure leaves too, and which launch reconciles
// against the journal either way. Every write drops the paths handed over to the journal.
void storePendingPaths(UserDefaults& defaults, std::vector<std::string> paths)
{
    auto& handedOver = handedOverPaths(defaults);
    std::erase_if(paths, [&](const std::string& path) { return handedOver.contains(path); });
    handedOver.clear();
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

bool hasReplacementDirectoryName(const std::filesystem::path& folder)
{
    return folder.filename().string().starts_with(replacementDirectoryPrefix);
}

// The name as the save gives it: the prefix and a UUID in its canonical form.
bool hasMadeReplacementDirectoryName(const std::filesystem::path& folder)
{
    auto name = folder.filename().string();
    if (!name.starts_with(replacementDirectoryPrefix))
        return false;
    auto uuid = Uuid::fromString(std::string_view(name).substr(replacementDirectoryPrefix.size()));
    return uuid && name == std::string(replacementDirectoryPrefix) + uuid->string();
}

bool hasTemporaryItemName(const std::string& name)
{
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

// What the marker holds, read without following a link and without waiting on a pipe put in its
// place; nothing when it is absent or not a file of this user.
std::optional<std::string> markerBytes(int folder, FileSystem& fileSystem)
{
    auto marker = fileSystem.openAtIfPresent(folder, replacementMarkerName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (!marker)
        return std::nullopt;
    auto status = fileSystem.status(marker->get());
    if (!status.isRegularFile() || status.owner != ::geteuid())
        return std::nullopt;
    std::string bytes(replacementMarkerData.size() + 1, '\0');
    bytes.resize(fileSystem.read(marker->get(), bytes));
    return bytes;
}

bool holdsOurMarker(int folder, FileSystem& fileSystem)
{
    return markerBytes(folder, fileSystem) == replacementMarkerData;
}

// A folder whose making ended before its marker was written whole (the folder made, its mode not yet
// set or its marker not yet or only partly written): the save's name form, this user's, open to
// nobody else (the umask only takes bits away), and holding nothing, or only a marker that is a start
// of ours. Emptied of that, it holds nothing of anyone's.
bool isUnfinishedReplacementDirectory(int folder, const std::vector<DirectoryEntry>& entries, FileSystem& fileSystem)
{
    auto status = fileSystem.status(folder);
    if (!status.isDirectory() || status.owner != ::geteuid() || (status.permissions() & ~0700u) != 0)
        return false;
    if (entries.empty())
        return true;
    if (entries.size() != 1 || entries.front().name != replacementMarkerName)
        return false;
    auto bytes = markerBytes(folder, fileSystem);
    return bytes && replacementMarkerData.starts_with(*bytes);
}

// Ours: still the folder we made (a folder of this user with the mode it was given) and holding the
// marker we wrote.
bool isOwnedReplacementDirectory(int folder, FileSystem& fileSystem)
{
    auto status = fileSystem.status(folder);
    return status.isDirectory() && status.owner == ::geteuid() && status.permissions() == 0700 && holdsOurMarker(folder, fileSystem);
}

bool ownsFolder(const std::filesystem::path& folder, FileSystem& fileSystem)
{
    try {
        auto descriptor = fileSystem.openAtIfPresent(AT_FDCWD, folder.string(), folderOpenFlags);
        return descriptor && isOwnedReplacementDirectory(descriptor->get(), fileSystem);
    } catch (const std::exception&) {
        return false;
    }
}

void writeMarker(int folder, FileSystem& fileSystem)
{
    auto marker = fileSystem.openAt(folder, replacementMarkerName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    fileSystem.write(marker.get(), replacementMarkerData);
}

// Makes the private folder with its marker; false when the name is taken.
bool makeMarkedFolder(const std::filesystem::path& folder, FileSystem& fileSystem)
{
    try {
        fileSystem.makeDirectoryAt(AT_FDCWD, folder.string(), 0700);
    } catch (const PosixError& error) {
        if (error.errorNumber() == EEXIST)
            return false;
        throw;
    }
    try {
        auto descriptor = fileSystem.openAt(AT_FDCWD, folder.string(), folderOpenFlags);
        // The umask may have taken bits away; the mode is part of what later proves the folder ours.
        fileSystem.changeMode(descriptor.get(), 0700);
        writeMarker(descriptor.get(), fileSystem);
    } catch (...) {
        try {
            fileSystem.removeTreeNoFollow(AT_FDCWD, folder.string());
        } catch (const std::exception& error) {
            durableOutputFileTemporariesLog().error("Could not remove a replacement folder whose marker could not be written",
                { privateField("folder", folder.string()), privateField("error", error.what()) });
        }
        throw;
    }
    return true;
}

// Takes back a registration whose folder was never made. A failure here leaves a path the next launch
// finds missing and clears.
void withdrawRegistration(const std::filesystem::path& temporary, UserDefaults& defaults)
{
    try {
        unregisterPendingTemporaryFile(temporary, defaults);
    } catch (const std::exception& error) {
        durableOutputFileTemporariesLog().error("Could not withdraw a pending temporary that was never made",
            { privateField("file", temporary.filename().string()), privateField("error", error.what()) });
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
        durableOutputFileTemporariesLog().error("Rejected durable recovery mutation without the shared process lease");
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
    auto anchor = anchorFolder(destination, fileSystem);
    auto extension = destination.extension().string();
    bool registers = permitsRecoveryMutation(defaults, &SharedRecoveryProcessLease::shared());
    for (int attempt = 0; attempt < attemptsForTemporaryName; ++attempt) {
        auto folder = anchor / (std::string(replacementDirectoryPrefix) + Uuid::random().string());
        auto temporary = folder / (std::string(temporaryNamePrefix) + Uuid::random().string() + ".tmp" + extension);
        // Registered before the folder exists: a process that ends at any later step leaves a folder
        // that the next launch reaches through the registry.
        if (registers) {
            try {
                registerPendingTemporaryPaths({ temporary.string() }, defaults);
            } catch (...) {
                // The store keeps an unwritten change in memory and writes it with the next one.
                withdrawRegistration(temporary, defaults);
                throw;
            }
        }
        bool made = false;
        try {
            made = makeMarkedFolder(folder, fileSystem);
        } catch (...) {
            if (registers)
                withdrawRegistration(temporary, defaults);
            throw;
        }
        if (made)
            return temporary;
        if (registers)
            withdrawRegistration(temporary, defaults);
    }
    throw FileError(FileError::Code::fileWriteFileExists, "no free temporary name");
}

void registerPendingTemporaryPaths(const std::vector<std::string>& paths, UserDefaults& defaults)
{
    if (paths.empty())
        return;
    std::lock_guard guard(registryLock());
    // Registered again (a build resumed): the path the list still holds is meant once more.
    for (const auto& path : paths)
        handedOverPaths(defaults).erase(path);
    auto stored = pendingTemporaryPaths(defaults);
    auto before = stored.size();
    for (const auto& path : paths) {
        if (std::find(stored.begin(), stored.end(), path) == stored.end())
            stored.push_back(path);
    }
    if (stored.size() != before)
        storePendingPaths(defaults, stored);
}

void unregisterPendingTemporaryFile(const std::filesystem::path& temporaryURL, UserDefaults& defaults)
{
    if (!permitsRecoveryMutation(defaults, &SharedRecoveryProcessLease::shared()))
        return;
    std::lock_guard guard(registryLock());
    // Already withdrawn: the next write drops it.
    if (handedOverPaths(defaults).contains(temporaryURL.string()))
        return;
    auto stored = pendingTemporaryPaths(defaults);
    if (std::erase(stored, temporaryURL.string()) != 0)
        storePendingPaths(defaults, stored);
}

void handOverPendingTemporaryToJournal(const std::filesystem::path& temporaryURL, UserDefaults& defaults)
{
    if (!permitsRecoveryMutation(defaults, &SharedRecoveryProcessLease::shared()))
        return;
    std::lock_guard guard(registryLock());
    auto stored = pendingTemporaryPaths(defaults);
    if (std::find(stored.begin(), stored.end(), temporaryURL.string()) != stored.end())
        handedOverPaths(defaults).insert(temporaryURL.string());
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
            durableOutputFileTemporariesLog().error("Could not remove durable temporary output; keeping it registered for the next launch",
                { privateField("file", temporaryURL.filename().string()), privateField("error", error.what()) });
            return false;
        }
    }
    // The folder goes first: a process that ends in between leaves a registered path, which the next
    // launch settles with its folder, never a folder that nothing names.
    removeOwnedReplacementDirectoryIfEmpty(temporaryURL, fileSystem);
    unregisterPendingTemporaryFile(temporaryURL, defaults);
    return true;
}

namespace {

// Never recursive: an entry created between the look and the removal must survive, so the folder is
// removed only when it is empty once the marker is gone, and the marker goes back otherwise. An
// unfinished folder is taken too only when `takesUnfinished`.
bool removeReplacementDirectoryIfEmpty(const std::filesystem::path& containing, bool takesUnfinished, FileSystem& fileSystem)
{
    auto folder = std::filesystem::path(DurableTemporaryJournal::standardizedPath(containing)).parent_path();
    if (!hasReplacementDirectoryName(folder))
        return false;
    try {
        auto parent = fileSystem.openAt(AT_FDCWD, folder.parent_path().string(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        auto name = folder.filename().string();
        auto descriptor = fileSystem.openAtIfPresent(parent.get(), name, folderOpenFlags);
        if (!descriptor)
            return true;
        auto entries = fileSystem.listDirectory(descriptor->get());
        bool removable = isOwnedReplacementDirectory(descriptor->get(), fileSystem)
            ? entries.size() == 1 && entries.front().name == replacementMarkerName
            : takesUnfinished && hasMadeReplacementDirectoryName(folder) && hasTemporaryItemName(containing.filename().string())
                && isUnfinishedReplacementDirectory(descriptor->get(), entries, fileSystem);
        if (!removable)
            return false;
        bool hadMarker = !entries.empty();
        if (hadMarker)
            fileSystem.unlinkAt(descriptor->get(), replacementMarkerName);
        try {
            fileSystem.unlinkAt(parent.get(), name, AT_REMOVEDIR);
        } catch (const PosixError&) {
            if (hadMarker)
                writeMarker(descriptor->get(), fileSystem);
            return false;
        }
        return true;
    } catch (const std::exception&) {
        // Clean-up of an empty folder is best effort; the launch sweep finds what stays.
        return false;
    }
}

}

bool removeOwnedReplacementDirectoryIfEmpty(const std::filesystem::path& containing, FileSystem& fileSystem)
{
    return removeReplacementDirectoryIfEmpty(containing, false, fileSystem);
}

bool removeSettledReplacementDirectoryIfEmpty(const std::filesystem::path& containing, FileSystem& fileSystem)
{
    return removeReplacementDirectoryIfEmpty(containing, true, fileSystem);
}

std::optional<std::vector<std::filesystem::path>> removeSettledReplacementDirectory(const std::filesystem::path& containing,
    FileTime leftoversBefore, FileSystem& fileSystem)
{
    auto folder = std::filesystem::path(DurableTemporaryJournal::standardizedPath(containing)).parent_path();
    if (!hasReplacementDirectoryName(folder))
        return std::nullopt;
    std::vector<std::filesystem::path> remaining;
    try {
        auto descriptor = fileSystem.openAtIfPresent(AT_FDCWD, folder.string(), folderOpenFlags);
        if (!descriptor)
            return std::nullopt;
        // A probe that was interrupted in this folder left its scratch folders; nothing else that is
        // not the marker is ever removed here.
        if (isOwnedReplacementDirectory(descriptor->get(), fileSystem))
            AtomicRenameCapabilityProbe::leftoverScratchFolders().removeFrom(descriptor->get(), leftoversBefore, fileSystem);
        if (removeSettledReplacementDirectoryIfEmpty(containing, fileSystem))
            return std::nullopt;
        for (const auto& entry : fileSystem.listDirectory(descriptor->get())) {
            if (entry.name != replacementMarkerName)
                remaining.push_back(folder / entry.name);
        }
    } catch (const std::exception& error) {
        durableOutputFileTemporariesLog().error("Could not inspect a settled replacement folder; keeping it",
            { privateField("folder", folder.string()), privateField("error", error.what()) });
        return std::vector<std::filesystem::path> {};
    }
    return remaining;
}

bool isOwnedMarkedReplacementTemporaryItem(const std::filesystem::path& path, FileSystem& fileSystem)
{
    if (!ownsFolder(path.parent_path(), fileSystem))
        return false;
    return hasTemporaryItemName(path.filename().string());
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
