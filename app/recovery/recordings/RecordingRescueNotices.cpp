#include "app/recovery/recordings/RecordingRescueStore.h"

#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/fs/FileError.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PathResolution.h"
#include "platform/fs/PosixError.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <set>

namespace kestrovane {

namespace {

// The manifest is small; anything larger is not one.
constexpr std::size_t maximumManifestBytes = 1 << 20;

std::string canonicalFolderPath(const std::filesystem::path& url)
{
    return symlinkResolvedFilePath(url.string());
}

Iso8601::Instant instantFromFileTime(FileTime time)
{
    return Iso8601::Instant(std::chrono::microseconds(time.seconds * 1'000'000 + time.nanoseconds / 1000));
}

bool isHidden(const std::string& name)
{
    return name.starts_with('.');
}

// The folder opened for listing; nothing when it is not there.
std::optional<FileDescriptor> openFolder(const std::filesystem::path& folder, FileSystem& fileSystem)
{
    return fileSystem.openAtIfPresent(AT_FDCWD, folder.string(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

std::optional<std::string> readSmallRegularFile(int directory, const std::string& name, FileSystem& fileSystem)
{
    try {
        auto fd = fileSystem.openAt(directory, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        const auto status = fileSystem.status(fd.get());
        if (!status.isRegularFile() || status.size < 0 || static_cast<std::size_t>(status.size) > maximumManifestBytes)
            return std::nullopt;
        std::string bytes(static_cast<std::size_t>(status.size), '\0');
        bytes.resize(fileSystem.read(fd.get(), std::span<char>(bytes.data(), bytes.size())));
        return bytes;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}

std::optional<RecordingRescueNotice> RecordingRescueStore::loadNotice(const std::filesystem::path& folder, const RecordingRescueNoticeJournal::Record* record) const
{
    auto& fileSystem = *m_fileSystem;
    const auto fd = openFolder(folder, fileSystem);
    if (!fd)
        return std::nullopt;
    std::vector<std::string> names;
    for (const auto& entry : fileSystem.listDirectory(fd->get())) {
        if (isHidden(entry.name) || entry.name == RecordingRescueManifest::filename)
            continue;
        const auto status = fileSystem.statusAtIfPresent(fd->get(), entry.name);
        if (status && status->isRegularFile())
            names.push_back(entry.name);
    }
    std::sort(names.begin(), names.end());
    if (names.empty())
        return std::nullopt;

    std::optional<RecordingRescueManifest> manifest;
    if (!record) {
        if (auto bytes = readSmallRegularFile(fd->get(), RecordingRescueManifest::filename, fileSystem))
            manifest = RecordingRescueManifest::decode(*bytes);
    }
    RecordingRescueManifest result;
    if (record) {
        result.createdAt = Iso8601::instantFromReferenceDateSeconds(record->createdAt);
    } else if (manifest) {
        result.createdAt = manifest->createdAt;
    } else {
        std::optional<Iso8601::Instant> birth;
        try {
            const auto status = fileSystem.status(fd->get());
            if (status.birth != FileTime {})
                birth = instantFromFileTime(status.birth);
        } catch (const std::exception&) {
        }
        result.createdAt = birth.value_or(std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now()));
    }
    auto pick = [&](const std::string RecordingRescueNoticeJournal::Record::*recordField, const std::string RecordingRescueManifest::*manifestField) {
        if (record)
            return record->*recordField;
        if (manifest)
            return (*manifest).*manifestField;
        return std::string(RecordingRescueManifest::unknownText);
    };
    result.context = pick(&RecordingRescueNoticeJournal::Record::context, &RecordingRescueManifest::context);
    result.appVersion = pick(&RecordingRescueNoticeJournal::Record::appVersion, &RecordingRescueManifest::appVersion);
    result.buildNumber = pick(&RecordingRescueNoticeJournal::Record::buildNumber, &RecordingRescueManifest::buildNumber);
    result.rescuedFiles = std::move(names);
    return RecordingRescueNotice { standardizedFilePath(folder.string()), std::move(result) };
}

std::vector<std::filesystem::path> RecordingRescueStore::discoveredRescueDirectories(const std::filesystem::path& root) const
{
    auto& fileSystem = *m_fileSystem;
    std::optional<FileDescriptor> fd;
    try {
        fd = openFolder(root, fileSystem);
    } catch (const std::exception& error) {
        if (isMissingFileError(error))
            return {};
        throw;
    }
    if (!fd)
        return {};
    std::vector<std::string> names;
    for (const auto& entry : fileSystem.listDirectory(fd->get())) {
        if (isHidden(entry.name))
            continue;
        // An entry that vanished during the scan is simply not there. Only the type is read.
        const auto status = fileSystem.statusAtIfPresent(fd->get(), entry.name, StatusGeneration::notNeeded);
        if (status && status->isDirectory())
            names.push_back(entry.name);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::filesystem::path> folders;
    for (const auto& name : names)
        folders.push_back(root / name);
    return folders;
}

std::optional<RecordingRescueNotice> RecordingRescueStore::peekPendingNotice(const std::filesystem::path& rescueRoot) const
{
    // peekPendingNotice() has required the lease, which is the journal's too.
    const auto records = m_noticeJournal.recordsUnderCheckedLease();
    std::set<std::string> acknowledged;
    for (const auto& record : records) {
        if (record.acknowledgedAt)
            acknowledged.insert(canonicalFolderPath(record.directoryPath));
    }
    std::set<std::string> seen;
    auto admit = [&](const std::filesystem::path& folder) {
        auto path = canonicalFolderPath(folder);
        if (acknowledged.contains(path) || seen.contains(path))
            return false;
        seen.insert(path);
        return true;
    };
    for (const auto& record : records) {
        if (record.acknowledgedAt || !admit(record.directoryPath))
            continue;
        if (auto notice = loadNotice(record.directoryPath, &record))
            return notice;
    }
    for (const auto& folder : legacyPendingDirectoryURLs()) {
        if (!admit(folder))
            continue;
        if (auto notice = loadNotice(folder, nullptr))
            return notice;
    }
    for (const auto& folder : discoveredRescueDirectories(rescueRoot)) {
        if (!admit(folder))
            continue;
        if (auto notice = loadNotice(folder, nullptr))
            return notice;
    }
    return std::nullopt;
}

std::optional<RecordingRescueNotice> RecordingRescueStore::peekPendingNotice() const
{
    requireLease();
    try {
        return peekPendingNotice(rescueDirectoryRoot(false));
    } catch (const RecordingRescueNoticeMetadataUnavailableError&) {
        throw;
    } catch (const std::exception&) {
        throw RecordingRescueNoticeMetadataUnavailableError(rootURL(), m_noticeJournal.storageURL());
    }
}

bool RecordingRescueStore::peeksTheSameAs(const RecordingRescueStore& other) const
{
    return m_userDefaults == other.m_userDefaults && m_lease == other.m_lease && m_fileSystem == other.m_fileSystem
        && m_noticeJournal.storageURL() == other.m_noticeJournal.storageURL()
        // Two default roots are one: rootURL names the support folder's, read anew, for both.
        && (m_customDirectoryURL == other.m_customDirectoryURL || rootURL() == other.rootURL());
}

void RecordingRescueStore::acknowledgePendingNotice(const RecordingRescueNotice& notice, Iso8601::Instant now)
{
    requireLease();
    try {
        m_noticeJournal.acknowledge(canonicalFolderPath(notice.directoryURL), Iso8601::referenceDateSeconds(now));
    } catch (const std::exception&) {
        throw RecordingRescueNoticeMetadataUnavailableError(rootURL(), m_noticeJournal.storageURL());
    }
    removeLegacyPendingDirectoryPath(notice.directoryURL);
}

// MARK: - The pending-directory list of the defaults

std::vector<std::filesystem::path> RecordingRescueStore::legacyPendingDirectoryURLs() const
{
    std::lock_guard guard(pendingNoticeLock());
    std::vector<std::filesystem::path> folders;
    if (auto single = m_userDefaults->stringValue(legacyPendingDirectoryPathKey))
        folders.emplace_back(*single);
    if (auto array = m_userDefaults->arrayValue(pendingDirectoryPathsKey)) {
        for (const auto& element : *array) {
            if (auto path = element.as<std::string>())
                folders.emplace_back(*path);
        }
    }
    return folders;
}

void RecordingRescueStore::enqueuePendingNoticeDirectoryPath(const std::filesystem::path& folder) const
{
    std::lock_guard guard(pendingNoticeLock());
    DefaultsArray array;
    if (auto stored = m_userDefaults->arrayValue(pendingDirectoryPathsKey)) {
        for (const auto& element : *stored) {
            if (element.as<std::string>())
                array.push_back(element);
        }
    }
    bool changed = false;
    if (auto single = m_userDefaults->stringValue(legacyPendingDirectoryPathKey)) {
        array.insert(array.begin(), DefaultsValue(*single));
        m_userDefaults->remove(legacyPendingDirectoryPathKey);
        changed = true;
    }
    const auto path = canonicalFolderPath(folder);
    const bool present = std::any_of(array.begin(), array.end(), [&](const DefaultsValue& element) {
        return canonicalFolderPath(*element.as<std::string>()) == path;
    });
    if (!present) {
        array.push_back(DefaultsValue(folder.string()));
        changed = true;
    }
    if (changed)
        m_userDefaults->set(pendingDirectoryPathsKey, array);
}

void RecordingRescueStore::removeLegacyPendingDirectoryPath(const std::filesystem::path& folder) const
{
    std::lock_guard guard(pendingNoticeLock());
    const auto path = canonicalFolderPath(folder);
    if (auto single = m_userDefaults->stringValue(legacyPendingDirectoryPathKey); single && canonicalFolderPath(*single) == path)
        m_userDefaults->remove(legacyPendingDirectoryPathKey);
    auto stored = m_userDefaults->arrayValue(pendingDirectoryPathsKey);
    if (!stored)
        return;
    DefaultsArray kept;
    for (const auto& element : *stored) {
        auto text = element.as<std::string>();
        if (text && canonicalFolderPath(*text) != path)
            kept.push_back(element);
    }
    if (kept.size() == stored->size())
        return;
    if (kept.empty())
        m_userDefaults->remove(pendingDirectoryPathsKey);
    else
        m_userDefaults->set(pendingDirectoryPathsKey, kept);
}

}
