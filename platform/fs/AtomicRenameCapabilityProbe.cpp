#include "platform/fs/AtomicRenameCapabilityProbe.h"

#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "platform/uuid/Uuid.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace kestrovane {

namespace {

enum class Trial { succeeded, unsupported };

constexpr std::string_view scratchSuffixes[3] = { "-a", "-b", "-c" };

// One trial rename: unsupported when the mount has no such mode; any other failure means the probe
// cannot tell and is passed on.
template<typename Rename>
Trial attempt(Rename&& rename)
{
    try {
        rename();
        return Trial::succeeded;
    } catch (const PosixError& error) {
        if (isUnsupportedRenameFlagError(error.errorNumber()))
            return Trial::unsupported;
        throw;
    }
}

// Removes what the probe left under its names; failures only leave an empty scratch folder behind.
void removeScratchFolders(int directory, const std::string (&names)[3], FileSystem& fileSystem)
{
    for (const auto& name : names) {
        try {
            if (auto status = fileSystem.statusAtIfPresent(directory, name); status && status->isDirectory())
                fileSystem.unlinkAt(directory, name, AT_REMOVEDIR);
        } catch (const std::exception&) {
        }
    }
}

// Makes folders a and b, renames a to c without replacing, tries that again onto b (which must be
// refused with EEXIST), and exchanges the first folder with b. Throws when the probe cannot tell.
AtomicRenameCapabilities probeInScratchFolders(int directory, const std::string (&names)[3], FileSystem& fileSystem)
{
    const std::string& first = names[0];
    const std::string& second = names[1];
    const std::string& moved = names[2];
    fileSystem.makeDirectoryAt(directory, first, 0700);
    fileSystem.makeDirectoryAt(directory, second, 0700);

    AtomicRenameCapabilities found;
    auto current = first;
    if (attempt([&] { fileSystem.renameNoReplace(directory, first, directory, moved); }) == Trial::succeeded) {
        current = moved;
        try {
            fileSystem.renameNoReplace(directory, moved, directory, second);
            // The mount accepted the flag and still replaced an existing name: nothing to rely on.
            throw PosixError(EIO, "probe exclusive rename", moved);
        } catch (const PosixError& error) {
            if (error.errorNumber() != EEXIST)
                throw;
        }
        found.insert(AtomicRenameCapabilities::exclusive);
    }

    auto before = fileSystem.statusAt(directory, current);
    auto other = fileSystem.statusAt(directory, second);
    if (attempt([&] { fileSystem.renameExchange(directory, current, directory, second); }) == Trial::succeeded) {
        if (!fileSystem.statusAt(directory, second).sameIdentity(before) || !fileSystem.statusAt(directory, current).sameIdentity(other))
            throw PosixError(EIO, "probe exchanging rename", second);
        found.insert(AtomicRenameCapabilities::swap);
    }
    return found;
}

}

bool AtomicRenameCapabilityProbe::isScratchName(std::string_view name)
{
    if (!name.starts_with(scratchPrefix))
        return false;
    name.remove_prefix(scratchPrefix.size());
    for (auto suffix : scratchSuffixes) {
        if (name.ends_with(suffix))
            return Uuid::fromString(name.substr(0, name.size() - suffix.size())).has_value();
    }
    return false;
}

LeftoverTemporaryNames AtomicRenameCapabilityProbe::leftoverScratchFolders()
{
    return { isScratchName, LeftoverTemporaryNames::Kind::folder };
}

AtomicRenameCapabilityProbe& AtomicRenameCapabilityProbe::shared()
{
    static AtomicRenameCapabilityProbe probe;
    return probe;
}

std::optional<AtomicRenameCapabilityProbe::MountKey> AtomicRenameCapabilityProbe::mountKey(int fd)
{
    struct statx record {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_MNT_ID, &record) != 0 || !(record.stx_mask & STATX_MNT_ID))
        return std::nullopt;
    return MountKey { makedev(record.stx_dev_major, record.stx_dev_minor), record.stx_mnt_id };
}

bool AtomicRenameCapabilityProbe::hasAnswer(int directory) const
{
    auto key = mountKey(directory);
    std::lock_guard lock(m_mutex);
    return key && m_answers.contains(*key);
}

AtomicRenameCapabilities AtomicRenameCapabilityProbe::capabilities(int volumeDirectory, int scratchDirectory, FileSystem& fileSystem)
{
    auto volume = mountKey(volumeDirectory);
    if (!volume || mountKey(scratchDirectory) != volume)
        return AtomicRenameCapabilities::none();
    {
        std::lock_guard lock(m_mutex);
        if (auto found = m_answers.find(*volume); found != m_answers.end())
            return found->second;
    }
    // Probed outside the lock: two threads probing one mount at once use different names and agree.
    auto answer = probe(scratchDirectory, fileSystem);
    if (!answer)
        return AtomicRenameCapabilities::none();
    std::lock_guard lock(m_mutex);
    m_answers.emplace(*volume, *answer);
    return *answer;
}

std::optional<AtomicRenameCapabilities> AtomicRenameCapabilityProbe::probe(int directory, FileSystem& fileSystem)
{
    std::string stem;
    try {
        stem = std::string(scratchPrefix) + Uuid::random().string();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const std::string names[3] = { stem + std::string(scratchSuffixes[0]), stem + std::string(scratchSuffixes[1]),
        stem + std::string(scratchSuffixes[2]) };
    try {
        auto found = probeInScratchFolders(directory, names, fileSystem);
        removeScratchFolders(directory, names, fileSystem);
        return found;
    } catch (const std::exception&) {
        removeScratchFolders(directory, names, fileSystem);
        return std::nullopt;
    }
}

}
