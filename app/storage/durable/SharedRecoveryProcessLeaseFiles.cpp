#include "app/storage/durable/SharedRecoveryProcessLease.h"

#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/OwnerOnlyWrite.h"
#include "platform/fs/PosixError.h"
#include "platform/log/Log.h"
#include "platform/paths/Paths.h"
#include "platform/fs/OpenFlags.h"

#include <fcntl.h>
#include <string_view>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovane {

namespace {

using LeaseError = SharedRecoveryProcessLease::LeaseError;

const Log& filesLog()
{
    static const Log log("SharedRecoveryProcessLease");
    return log;
}

using RefusalReason = LeaseError::Refusal::Reason;

// What the person is told a condition means; a condition not listed names no entry to them.
std::optional<RefusalReason> reasonFor(std::string_view condition)
{
    constexpr std::pair<std::string_view, RefusalReason> reasons[] = {
        { "type", RefusalReason::notPlain },
        { "link count", RefusalReason::notPlain },
        { "identity", RefusalReason::notPlain },
        { "refused", RefusalReason::notPlain },
        { "not a plain name", RefusalReason::notPlain },
        { "owner", RefusalReason::foreignOwner },
        { "writable by others", RefusalReason::writableByOthers },
        { "permissions", RefusalReason::writableByOthers },
        { "access list", RefusalReason::accessList },
        { "access list grants others", RefusalReason::accessList },
    };
    for (const auto& [name, reason] : reasons) {
        if (name == condition)
            return reason;
    }
    return std::nullopt;
}

// Says which check refused what, so that a user's report shows which folder carries the stray
// permission or access list; the log keeps the path private, the error names it to the user.
[[noreturn]] void refuse(const char* check, const char* condition, const std::string& role, const std::filesystem::path& path)
{
    filesLog().error("Refused recovery storage that failed a safety check",
        { publicField("check", check), publicField("condition", condition), publicField("folder", role),
            privateField("path", path.string()) });
    if (auto reason = reasonFor(condition))
        throw LeaseError::refused({ path, *reason, role == "lock file" });
    throw LeaseError(LeaseError::Kind::unavailable);
}

// Opening a folder on the way or the lock file: a refusal by permission, a link or a file in the
// way means the storage is not ours to use; anything else is reported as the system error it is.
template <typename Open>
FileDescriptor openMapped(Open open, const std::filesystem::path& path, const std::string& role = "on the way")
{
    try {
        return open();
    } catch (const PosixError& error) {
        switch (error.errorNumber()) {
        case EPERM:
        case EACCES:
        case ENOTDIR:
        case ELOOP:
            refuse("open", "refused", role, path);
        default:
            throw;
        }
    }
}

bool beginsWithComponents(const std::filesystem::path& path, const std::filesystem::path& prefix)
{
    auto pathIt = path.begin();
    for (auto prefixIt = prefix.begin(); prefixIt != prefix.end(); ++prefixIt) {
        if (prefixIt->empty())
            continue;
        if (pathIt == path.end() || *pathIt != *prefixIt)
            return false;
        ++pathIt;
    }
    return true;
}

// Each check compares a descriptor it holds open with what the path names now: the held object's inode
// cannot be given to another meanwhile, so the device and inode alone tell whether the path still leads
// to it, and neither record needs the generation.
constexpr auto heldOpen = StatusGeneration::notNeeded;

std::string walkRole(std::size_t index)
{
    return "platform folder " + std::to_string(index);
}

}

std::filesystem::path SharedRecoveryProcessLease::trustedBase() const
{
    const std::filesystem::path candidates[] = {
        DurableTemporaryJournal::normalizeTrustedStorageBase(RecordingStorageNamespace::applicationSupportBase()),
        DurableTemporaryJournal::normalizeTrustedStorageBase(Paths::temporaryDirectory()),
    };
    const std::filesystem::path* best = nullptr;
    for (const auto& candidate : candidates) {
        if (!beginsWithComponents(m_storageRootURL, candidate))
            continue;
        if (!best || candidate.string().size() > best->string().size())
            best = &candidate;
    }
    if (!best)
        refuse("trusted base", "outside the support and temporary folders", "storage root", m_storageRootURL);
    return *best;
}

FileDescriptor SharedRecoveryProcessLease::openFolderInWalk(int parent, const std::string& name)
{
    return m_fileSystem.openAt(parent, name, folderOpenFlags);
}

FileDescriptor SharedRecoveryProcessLease::openStorageRoot()
{
    auto base = trustedBase();
    std::filesystem::path url = "/";
    auto current = m_fileSystem.openAt(AT_FDCWD, "/", folderOpenFlags);
    std::size_t depth = 0;
    checkPlatformDirectory(current.get(), url, walkRole(depth));

    for (const auto& component : base) {
        auto name = component.string();
        if (name.empty() || name == "/")
            continue;
        url /= name;
        auto next = openMapped([&] { return openFolderInWalk(current.get(), name); }, url);
        checkPlatformDirectory(next.get(), url, walkRole(++depth));
        current = std::move(next);
    }

    std::string_view remainder(m_storageRootURL.native());
    remainder.remove_prefix(std::min(remainder.size(), base.native().size()));
    while (!remainder.empty()) {
        auto slash = remainder.find('/');
        auto piece = remainder.substr(0, slash);
        remainder = slash == std::string_view::npos ? std::string_view() : remainder.substr(slash + 1);
        if (piece.empty())
            continue;
        if (piece == "." || piece == "..")
            refuse("private remainder", "not a plain name", "private folder", m_storageRootURL);
        url /= std::string(piece);
        current = openOrCreatePrivateDirectory(current.get(), std::string(piece), url);
    }
    checkPrivateDirectory(current.get(), m_storageRootURL, false, "storage root");
    return current;
}

FileDescriptor SharedRecoveryProcessLease::openOrCreatePrivateDirectory(int parent, const std::string& name,
    const std::filesystem::path& url)
{
    auto existing = openMapped([&] { return m_fileSystem.openOrCreateDirectoryAt(parent, name, 0700); }, url);
    checkPrivateDirectory(existing.get(), url, false, "private folder");
    return existing;
}

FileDescriptor SharedRecoveryProcessLease::openLockFile(int root)
{
    return openMapped([&] { return m_fileSystem.openAt(root, m_lockFilename, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600); },
        m_storageRootURL / m_lockFilename, "lock file");
}

void SharedRecoveryProcessLease::checkPlatformDirectory(int fd, const std::filesystem::path& url, const std::string& role)
{
    auto status = m_fileSystem.status(fd, heldOpen);
    auto named = m_fileSystem.statusAt(AT_FDCWD, url.string(), heldOpen);
    if (!status.isDirectory())
        refuse("platform folder", "type", role, url);
    if (status.owner != 0 && status.owner != ::geteuid())
        refuse("platform folder", "owner", role, url);
    // btrfs reports one link for every folder; a removed folder has none.
    if (status.linkCount < 1)
        refuse("platform folder", "link count", role, url);
    // Every platform folder lies above the storage root, which alone holds our files.
    if (!OwnerOnlyWrite().holdsAbove(status.mode, status.owner, status.group))
        refuse("platform folder", "writable by others", role, url);
    if (m_fileSystem.hasUnsafeAllowAcl(fd))
        refuse("platform folder", "access list grants others", role, url);
    if (!status.sameIdentity(named))
        refuse("platform folder", "identity", role, url);
}

void SharedRecoveryProcessLease::checkPrivateDirectory(int fd, const std::filesystem::path& url, bool strict, const std::string& role)
{
    const char* check = strict ? "private root" : "private folder";
    auto status = m_fileSystem.status(fd, heldOpen);
    auto named = m_fileSystem.statusAt(AT_FDCWD, url.string(), heldOpen);
    if (!status.isDirectory())
        refuse(check, "type", role, url);
    if (status.owner != ::geteuid())
        refuse(check, "owner", role, url);
    if (status.linkCount < 1)
        refuse(check, "link count", role, url);
    if (strict ? status.permissions() != 0700 : !OwnerOnlyWrite().holds(status.mode, status.group))
        refuse(check, "permissions", role, url);
    if (DurableTemporaryJournal::sweepDescriptorHasExtendedACL(fd, m_fileSystem))
        refuse(check, "access list", role, url);
    if (!status.sameIdentity(named))
        refuse(check, "identity", role, url);
}

void SharedRecoveryProcessLease::checkLockFile(int fd, int root, bool strict)
{
    const char* check = strict ? "lock file" : "lock file on opening";
    auto path = m_storageRootURL / m_lockFilename;
    auto status = m_fileSystem.status(fd, heldOpen);
    auto named = m_fileSystem.statusAt(root, m_lockFilename, heldOpen);
    if (!status.isRegularFile())
        refuse(check, "type", "lock file", path);
    if (status.owner != ::geteuid())
        refuse(check, "owner", "lock file", path);
    if (status.linkCount != 1)
        refuse(check, "link count", "lock file", path);
    if (strict ? status.permissions() != 0600 : !OwnerOnlyWrite().holds(status.mode, status.group))
        refuse(check, "permissions", "lock file", path);
    if (DurableTemporaryJournal::sweepDescriptorHasExtendedACL(fd, m_fileSystem))
        refuse(check, "access list", "lock file", path);
    if (!status.sameIdentity(named))
        refuse(check, "identity", "lock file", path);
}

void SharedRecoveryProcessLease::validateReadOnly(int root, int lock)
{
    checkPrivateDirectory(root, m_storageRootURL, false, "storage root");
    checkLockFile(lock, root, false);
}

void SharedRecoveryProcessLease::validateStrict(int root, int lock)
{
    checkPrivateDirectory(root, m_storageRootURL, true, "storage root");
    checkLockFile(lock, root, true);
}

// The owner may repair its own permission bits, nothing else: a wrong type, owner, link count,
// identity or access list is refused, never changed.
void SharedRecoveryProcessLease::hardenAndValidate(int root, int lock)
{
    validateReadOnly(root, lock);
    auto rootStatus = m_fileSystem.status(root);
    auto lockStatus = m_fileSystem.status(lock);
    if (rootStatus.permissions() != 0700)
        m_fileSystem.changeMode(root, 0700);
    if (lockStatus.permissions() != 0600)
        m_fileSystem.changeMode(lock, 0600);
    validateStrict(root, lock);
    m_fileSystem.sync(root);
}

}
