#include "app/recovery/recordings/RecordingRescueStore.h"

#include "app/model/recording/RecordingInputSidecar.h"
#include "app/recovery/recordings/TemporaryRecordingOwnershipRegistry.h"
#include "app/recovery/recordings/TemporaryRecordingStore.h"
#include "app/recovery/rescue/FragmentedMovieEnding.h"
#include "app/storage/bundle/ApplicationBundleInfo.h"
#include "app/storage/durable/DurableOutputFile.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/error/ErrorDescription.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/fs/DurableWrite.h"
#include "platform/fs/FileError.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PathExtension.h"
#include "platform/fs/PathResolution.h"
#include "platform/fs/PosixError.h"
#include "platform/log/Log.h"
#include "platform/fs/OpenFlags.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace kestrovane {

namespace {

const Log& recordingRescueStoreLog()
{
    static const Log log("RecordingRescueStore");
    return log;
}

std::string lastComponent(const std::filesystem::path& url)
{
    auto text = url.string();
    while (text.size() > 1 && text.ends_with('/'))
        text.pop_back();
    return std::filesystem::path(text).filename().string();
}

std::string standardized(const std::filesystem::path& url)
{
    return standardizedFilePath(url.string());
}

std::string canonicalPathOf(const std::filesystem::path& url)
{
    return symlinkResolvedFilePath(url.string());
}

// A sidecar's movie: the same folder, the stem, ".mov".
std::filesystem::path movieOfSidecar(const std::filesystem::path& sidecar)
{
    auto name = sidecar.filename().string();
    auto stem = name.substr(0, name.size() - RecordingInputSidecar::filenameSuffix.size());
    return sidecar.parent_path() / (stem + ".mov");
}

struct VersionInfo {
    std::string appVersion;
    std::string buildNumber;
};

VersionInfo appVersionInfo()
{
    const auto& info = ApplicationBundleInfo::main();
    return { info.shortVersionString.value_or(RecordingRescueManifest::unknownText), info.bundleVersion.value_or(RecordingRescueManifest::unknownText) };
}

}

RecordingRescueStore::RecordingRescueStore()
    : RecordingRescueStore(Locations {}, RecordingStorageNamespace::currentRecoveryUserDefaults(), &SharedRecoveryProcessLease::shared(),
          FileSystem::real())
{
}

RecordingRescueStore::RecordingRescueStore(RecordingRecoveryOwnershipLedger ownershipLedger)
    : RecordingRescueStore()
{
    m_ownershipLedger = std::move(ownershipLedger);
}

RecordingRescueStore::RecordingRescueStore(Locations locations, std::shared_ptr<UserDefaults> userDefaults, SharedRecoveryProcessLease* lease,
    FileSystem& fileSystem, std::function<TemporaryRecordingStore()> temporaryStore)
    : m_customDirectoryURL(locations.directoryURL)
    , m_userDefaults(std::move(userDefaults))
    , m_ownershipLedger(locations.ledgerURL ? *locations.ledgerURL
              : locations.directoryURL     ? locations.directoryURL->parent_path() / RecordingRecoveryOwnershipLedger::defaultFilename
                                           : RecordingStorageNamespace::currentApplicationSupportDirectoryURL() / RecordingRecoveryOwnershipLedger::defaultFilename,
          m_userDefaults, lease, fileSystem)
    , m_noticeJournal(locations.journalURL ? locations.journalURL
              : locations.directoryURL     ? std::optional(locations.directoryURL->parent_path() / RecordingRescueNoticeJournal::defaultFilename)
                                           : std::nullopt,
          lease, fileSystem)
    , m_lease(lease)
    , m_fileSystem(&fileSystem)
    , m_temporaryStore(std::move(temporaryStore))
{
    if (!m_temporaryStore)
        m_temporaryStore = [lease] { return TemporaryRecordingStore(std::nullopt, lease); };
}

RecordingRecoveryOwnershipLedger::LoadOutcome RecordingRescueStore::recoveryOwnershipLoadOutcome() const
{
    return m_ownershipLedger.loadOutcome();
}

void RecordingRescueStore::requireLease() const
{
    if (m_lease)
        m_lease->requireMutationOwnership();
}

std::filesystem::path RecordingRescueStore::rootURL() const
{
    return m_customDirectoryURL ? *m_customDirectoryURL : RecordingStorageNamespace::currentApplicationSupportDirectoryURL() / rescueFolderName;
}

bool RecordingRescueStore::isMissingFileError(const std::exception& error)
{
    return kestrovane::isMissingFileError(error);
}

void RecordingRescueStore::syncDirectory(const std::filesystem::path& url, FileSystem& fileSystem)
{
    auto fd = fileSystem.openAt(AT_FDCWD, url.string(), folderOpenFlags);
    fileSystem.sync(fd.get());
}

void RecordingRescueStore::syncRegularFile(const std::filesystem::path& url, std::optional<std::int64_t> expectedSize, FileSystem& fileSystem)
{
    auto fd = fileSystem.openAt(AT_FDCWD, url.string(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    FileStatus status;
    try {
        status = fileSystem.status(fd.get());
    } catch (const std::exception&) {
        throw FileError::aboutFile(FileError::Code::fileReadCorruptFile, url);
    }
    if (!status.isRegularFile() || (expectedSize && *expectedSize != status.size))
        throw FileError::aboutFile(FileError::Code::fileReadCorruptFile, url);
    fileSystem.sync(fd.get());
}

std::mutex& RecordingRescueStore::pendingNoticeLock()
{
    static std::mutex lock;
    return lock;
}

std::filesystem::path RecordingRescueStore::rescueDirectoryRoot(bool createIfNeeded) const
{
    if (createIfNeeded)
        requireLease();
    const auto root = rootURL();
    auto& fileSystem = *m_fileSystem;
    auto proveDirectory = [&] {
        auto fd = fileSystem.openAt(AT_FDCWD, root.string(), folderOpenFlags);
        if (!fileSystem.status(fd.get(), StatusGeneration::notNeeded).isDirectory())
            throw PosixError(ENOTDIR, "open", root.string());
    };
    if (createIfNeeded) {
        fileSystem.openOrCreateDirectories(root, 0700);
        proveDirectory();
        syncDirectory(root.parent_path(), fileSystem);
        return root;
    }
    const auto identity = RecordingRescueSecureMover::itemIdentity(root, fileSystem);
    if (!identity)
        return root;
    if (S_ISDIR(identity->mode)) {
        proveDirectory();
        return root;
    }
    throw FileError::aboutFile(FileError::Code::fileReadCorruptFile, root);
}

std::string RecordingRescueStore::rescueFolderBaseName(Iso8601::Instant now)
{
    const auto seconds = std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count();
    const auto time = static_cast<std::time_t>(seconds);
    std::tm parts {};
    tzset();
    if (!localtime_r(&time, &parts))
        gmtime_r(&time, &parts);
    char text[64];
    // Digits only: the C locale's rendering is the only one strftime gives for these fields.
    const auto length = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return std::string(text, length);
}

RecordingRescueSecureMover::ClaimedDirectory RecordingRescueStore::makeRescueSubdirectory(Iso8601::Instant now) const
{
    const auto root = rescueDirectoryRoot(true);
    const auto base = rescueFolderBaseName(now);
    for (long long counter = 1;; ++counter) {
        const auto name = counter == 1 ? base : base + "_" + std::to_string(counter);
        try {
            return RecordingRescueSecureMover::claimSubdirectory(name, root, *m_fileSystem);
        } catch (const std::exception& error) {
            if (!DurableOutputFile::isFileExistsError(error) || counter == LLONG_MAX)
                throw;
        }
    }
}

std::vector<RecordingRescueStore::PlannedMove> RecordingRescueStore::makePlannedEntries(const std::vector<std::filesystem::path>& sources, const std::filesystem::path& rescueDirectory)
{
    std::vector<PlannedMove> planned;
    std::set<std::string> taken;
    std::map<std::string, std::filesystem::path> destinations;
    for (const auto& source : sources) {
        const auto name = source.filename().string();
        std::optional<std::string> chosen;
        if (RecordingInputSidecar::isSidecar(source)) {
            auto movie = destinations.find(standardized(movieOfSidecar(source)));
            if (movie != destinations.end()) {
                auto movieName = movie->second.filename().string();
                auto candidate = std::string(splitPathExtension(movieName).stem) + std::string(RecordingInputSidecar::filenameSuffix);
                if (!taken.contains(candidate))
                    chosen = candidate;
            }
        }
        if (!chosen) {
            if (!taken.contains(name)) {
                chosen = name;
            } else {
                const auto split = splitPathExtension(name);
                const std::string stem(split.stem);
                const std::string extension(split.extension);
                for (long long counter = 2;; ++counter) {
                    auto candidate = stem + "_" + std::to_string(counter) + (extension.empty() ? "" : "." + extension);
                    if (!taken.contains(candidate)) {
                        chosen = candidate;
                        break;
                    }
                }
            }
        }
        taken.insert(*chosen);
        auto destination = rescueDirectory / *chosen;
        destinations[standardized(source)] = destination;
        planned.push_back({ source, destination });
    }
    return planned;
}

void RecordingRescueStore::writeManifest(const RecordingRescueManifest& manifest, const std::filesystem::path& folder) const
{
    const auto url = folder / RecordingRescueManifest::filename;
    writeFileDurably(url, manifest.encoded(), 0600);
    syncRegularFile(url, std::nullopt, *m_fileSystem);
    syncDirectory(folder, *m_fileSystem);
}

// A movie cut short by a full disk or a killed process keeps only its whole fragments, so that it plays
// to its end; one that cannot be cut stays as it came, as a rescued file is never given up for this.
void RecordingRescueStore::endMovieAtLastWholeFragment(const std::filesystem::path& destination, const std::string& context)
{
    if (RecordingInputSidecar::isSidecar(destination))
        return;
    try {
        if (FragmentedMovieEnding::endAtLastWholeFragment(destination))
            recordingRescueStoreLog().info("Ended rescued movie %{private}s at its last whole fragment (context=%{public}s)",
                { privateField("file", lastComponent(destination)), publicField("context", context) });
    } catch (const std::exception&) {
        recordingRescueStoreLog().error("Could not end rescued movie %{private}s at its last whole fragment (context=%{public}s): %{private}s",
            { privateField("file", lastComponent(destination)), publicField("context", context),
                privateField("error", errorDescription(std::current_exception())) });
    }
}

std::optional<RecordingRescueNotice> RecordingRescueStore::rescue(const std::vector<std::filesystem::path>& segmentURLs, std::string_view contextView,
    Iso8601::Instant now, bool skipProcessOwnedSources)
{
    const std::string context(contextView);
    auto& fileSystem = *m_fileSystem;
    // 1. The lease; nothing is touched without it.
    requireLease();

    // 2, 3. Candidates and their inspection.
    const auto candidates = RecordingInputSidecar::addingSidecars(segmentURLs);
    std::vector<std::filesystem::path> sources;
    std::vector<std::filesystem::path> retained;
    std::set<std::string> seen;
    std::map<std::string, RecordingRescueSecureMover::ItemIdentity> identities;
    for (const auto& candidate : candidates) {
        const auto path = standardized(candidate);
        std::optional<RecordingRescueSecureMover::ItemIdentity> identity;
        try {
            identity = RecordingRescueSecureMover::itemIdentity(candidate, fileSystem);
        } catch (const std::exception& error) {
            if (isMissingFileError(error))
                continue;
            retained.emplace_back(path);
            recordingRescueStoreLog().error("Could not inspect rescue source %{private}s (context=%{public}s); retaining it for retry: %{private}s",
                { privateField("file", lastComponent(candidate)), publicField("context", context), privateField("error", errorDescription(std::current_exception())) });
            continue;
        }
        if (!identity)
            continue;
        if (S_ISREG(identity->mode)) {
            if (seen.insert(path).second) {
                sources.emplace_back(path);
                identities[path] = *identity;
            }
            continue;
        }
        retained.emplace_back(path);
        recordingRescueStoreLog().error("Refused non-regular rescue source %{private}s (context=%{public}s); retaining its path for review.",
            { privateField("file", lastComponent(candidate)), publicField("context", context) });
    }

    // 4. Protection before anything moves.
    auto protectedURLs = sources;
    protectedURLs.insert(protectedURLs.end(), retained.begin(), retained.end());
    m_ownershipLedger.protectPendingRetrySources(protectedURLs);

    // 5. Nothing to move.
    if (sources.empty())
        return std::nullopt;

    // 6. The folder.
    RecordingRescueSecureMover::ClaimedDirectory claimed;
    try {
        claimed = makeRescueSubdirectory(now);
    } catch (const std::exception& error) {
        const auto domainCode = errorDomainCode(error);
        recordingRescueStoreLog().error("Failed to create rescue directory (context=%{public}s): domain=%{public}s code=%{public}ld description=%{private}s. "
                       "Leaving original segment files in place.",
            { publicField("context", context), publicField("domain", domainCode.domain), publicField("code", domainCode.code),
                privateField("description", errorDescription(std::current_exception())) });
        return std::nullopt;
    }

    // 7, 8. The plan and the prepared intent.
    const auto planned = makePlannedEntries(sources, claimed.url);
    const auto version = appVersionInfo();
    std::vector<RecordingRescueNoticeJournal::PlannedEntry> entries;
    entries.reserve(planned.size());
    for (const auto& move : planned)
        entries.push_back({ canonicalPathOf(move.source), move.destination.filename().string() });
    const auto record = m_noticeJournal.prepare(claimed.url, entries, context, Iso8601::referenceDateSeconds(now), version.appVersion, version.buildNumber);

    // 9. The moves.
    std::vector<PlannedMove> moved;
    for (const auto& move : planned) {
        const auto identity = identities.find(standardized(move.source));
        if (identity == identities.end())
            continue;
        auto attempt = [&] {
            RecordingRescueSecureMover::moveExclusive(move.source, identity->second, move.destination, claimed.identity, fileSystem);
        };
        try {
            if (!skipProcessOwnedSources) {
                attempt();
            } else {
                const auto owner = canonicalPathOf(RecordingInputSidecar::isSidecar(move.source) ? movieOfSidecar(move.source) : move.source);
                std::unique_lock guard(TemporaryRecordingOwnershipRegistry::lock());
                if (TemporaryRecordingOwnershipRegistry::ownerCountWhileLocked(owner) != 0) {
                    guard.unlock();
                    recordingRescueStoreLog().info("Deferred rescue for current-process owned source %{private}s", { privateField("file", lastComponent(move.source)) });
                    continue;
                }
                attempt();
            }
        } catch (const std::exception& error) {
            // A move that failed after its rename cannot be left in place: it ends the rescue.
            if (auto* moveError = dynamic_cast<const RecordingRescueSecureMover::MoveError*>(&error);
                moveError && moveError->kind() == RecordingRescueSecureMover::MoveError::Kind::failedAfterRename)
                throw;
            const auto domainCode = errorDomainCode(error);
            recordingRescueStoreLog().error("Failed to rescue %{private}s (context=%{public}s): domain=%{public}s code=%{public}ld description=%{private}s. "
                           "Leaving original file in place.",
                { privateField("file", lastComponent(move.source)), publicField("context", context), publicField("domain", domainCode.domain),
                    publicField("code", domainCode.code), privateField("description", errorDescription(std::current_exception())) });
            continue;
        }
        endMovieAtLastWholeFragment(move.destination, context);
        moved.push_back(move);
    }

    // 10. Nothing moved: the empty transaction is closed and never offered.
    if (moved.empty()) {
        m_noticeJournal.acknowledge(record.id, Iso8601::referenceDateSeconds(now));
        return std::nullopt;
    }

    // 11. Commit.
    std::vector<std::string> movedNames;
    for (const auto& move : moved)
        movedNames.push_back(move.destination.filename().string());
    m_noticeJournal.commit(record.id, movedNames);

    // 12. The manifest; a failure leaves the notice to the journal and the files present.
    RecordingRescueManifest manifest { Iso8601::instantFromReferenceDateSeconds(record.createdAt), record.context, movedNames, record.appVersion,
        record.buildNumber };
    std::sort(manifest.rescuedFiles.begin(), manifest.rescuedFiles.end());
    try {
        writeManifest(manifest, claimed.url);
    } catch (const std::exception& error) {
        const auto domainCode = errorDomainCode(error);
        recordingRescueStoreLog().error("Failed to write rescue manifest for %{private}s: domain=%{public}s code=%{public}ld description=%{private}s",
            { privateField("folder", lastComponent(claimed.url)), publicField("domain", domainCode.domain), publicField("code", domainCode.code),
                privateField("description", errorDescription(std::current_exception())) });
    }

    // 13. The pending-directory list, unless the lease was lost meanwhile.
    bool mayEnqueue = true;
    if (m_lease) {
        try {
            m_lease->requireMutationOwnership();
        } catch (const std::exception&) {
            mayEnqueue = false;
        }
    }
    if (mayEnqueue)
        enqueuePendingNoticeDirectoryPath(claimed.url);

    // 14. Release of the protection of what moved.
    for (const auto& move : moved)
        m_ownershipLedger.removePendingRetrySource(move.source);

    // 15, 16.
    recordingRescueStoreLog().error("Rescued %{public}ld recording segment(s) to %{private}s (context=%{public}s)",
        { publicField("count", static_cast<std::int64_t>(moved.size())), privateField("folder", lastComponent(claimed.url)),
            publicField("context", context) });
    return RecordingRescueNotice { claimed.url, manifest };
}

// MARK: - The interface's ledger and temporary-store operations

void RecordingRescueStore::protectUnsavedEditorSource(const std::filesystem::path& recordingURL)
{
    m_ownershipLedger.protectUnsavedEditorSource(recordingURL);
}

void RecordingRescueStore::releaseUnsavedEditorSource(const std::filesystem::path& recordingURL)
{
    m_ownershipLedger.releaseUnsavedEditorSource(recordingURL);
}

void RecordingRescueStore::clearUnsavedEditorSourceProtection(const std::filesystem::path& recordingURL)
{
    m_ownershipLedger.clearUnsavedEditorSourceProtection(recordingURL);
}

void RecordingRescueStore::deleteTemporaryRecording(const std::filesystem::path& recordingURL)
{
    m_temporaryStore().deleteTemporaryRecording(recordingURL);
}

}
