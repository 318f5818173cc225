#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/durable/DurableTemporaryJournalEnvelope.h"

#include "app/storage/durable/DurableJournalProcessLockRegistry.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PathResolution.h"
#include "platform/paths/Paths.h"

#include <array>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string_view>
#include <unistd.h>

namespace kestrovane {

namespace {

// What the kernel names an entry, every link resolved, for its descriptor. The path itself when it
// cannot be opened: realpath would stop at the same missing or closed component. None when the
// descriptor cannot be named (no /proc, or the entry was removed meanwhile).
std::optional<std::filesystem::path> kernelPathOf(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return path;
    std::array<char, PATH_MAX> buffer;
    const auto link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
    ::close(fd);
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size() || buffer[0] != '/')
        return std::nullopt;
    std::string_view named(buffer.data(), static_cast<std::size_t>(length));
    if (named.ends_with(" (deleted)"))
        return std::nullopt;
    return std::filesystem::path(std::string(named));
}

std::string trimmedOfSlashes(std::string_view text)
{
    while (!text.empty() && text.front() == '/')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == '/')
        text.remove_suffix(1);
    return std::string(text);
}

}

std::string DurableTemporaryJournal::standardizedPath(const std::filesystem::path& path)
{
    auto text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

std::filesystem::path DurableTemporaryJournal::canonicalTrustedBase(const std::filesystem::path& base)
{
    // Every journal access asks: the kernel's name of the opened base answers in three calls, where
    // realpath reads each component as a link, a failing call for every one that is not.
    if (auto viaDescriptor = kernelPathOf(base))
        return *viaDescriptor;
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(base.c_str(), nullptr), &std::free);
    if (!resolved)
        return base;
    return std::filesystem::path(resolved.get());
}

std::filesystem::path DurableTemporaryJournal::normalizeTrustedStorageBase(const std::filesystem::path& url)
{
    auto path = standardizedPath(url);
    for (const auto& candidate : { Paths::temporaryDirectory(), Paths::homeDirectory() }) {
        auto base = standardizedPath(candidate);
        if (base.empty())
            continue;
        if (!isSameOrDescendant(path, base))
            continue;
        auto remainder = trimmedOfSlashes(std::string_view(path).substr(base.size()));
        auto canonical = canonicalTrustedBase(base);
        return remainder.empty() ? canonical : canonical / remainder;
    }
    return path;
}

DurableTemporaryJournal& DurableTemporaryJournal::shared()
{
    static DurableTemporaryJournal* journal
        = new DurableTemporaryJournal(sharedStorageURL(), StoragePurpose::projectRecovery, &SharedRecoveryProcessLease::shared());
    return *journal;
}

std::filesystem::path DurableTemporaryJournal::sharedStorageURL()
{
    return normalizeTrustedStorageBase(
        RecordingStorageNamespace::currentApplicationSupportDirectoryURL() / "DurableOutput" / "temporary-items-v1.json");
}

DurableTemporaryJournal::DurableTemporaryJournal(const std::filesystem::path& fileURL, StoragePurpose purpose,
    SharedRecoveryProcessLease* lease)
    : DurableTemporaryJournal(fileURL, purpose, lease, FileSystem::real())
{
}

DurableTemporaryJournal::DurableTemporaryJournal(const std::filesystem::path& fileURL, StoragePurpose purpose,
    SharedRecoveryProcessLease* lease, FileSystem& fileSystem, Clock clock)
    : m_storageURL(normalizeTrustedStorageBase(fileURL))
    , m_processLockBox(DurableJournalProcessLockRegistry::shared().box(m_storageURL.string()))
    , m_storagePurpose(purpose)
    , m_sharedRecoveryProcessLease(lease)
    , m_fileSystem(fileSystem)
    , m_clock(std::move(clock))
{
}

DurableTemporaryJournal::~DurableTemporaryJournal() = default;

double DurableTemporaryJournal::currentTimestamp()
{
    constexpr double referenceDateOffset = 978307200; // 2001-01-01 00:00:00 UTC in Unix seconds
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(now).count() - referenceDateOffset;
}

std::vector<DurableTemporaryJournal::Record> DurableTemporaryJournal::recordsSnapshot()
{
    return withLockedEnvelope(false, [](Envelope& envelope) { return envelope.records; });
}

bool DurableTemporaryJournal::sweepDescriptorHasExtendedACL(int fd, FileSystem& fileSystem)
{
    return fileSystem.hasExtendedAcl(fd);
}

}
