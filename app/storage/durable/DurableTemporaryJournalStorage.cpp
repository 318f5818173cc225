#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/durable/DurableTemporaryJournalEnvelope.h"

#include "app/storage/durable/DurableJournalProcessLockRegistry.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/fs/FileError.h"
#include "platform/fs/FileSnapshot.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/OwnerOnlyWrite.h"
#include "platform/fs/PathResolution.h"
#include "platform/fs/PosixError.h"
#include "platform/json/JsonParsing.h"
#include "platform/paths/Paths.h"
#include "platform/uuid/Uuid.h"
#include "platform/fs/OpenFlags.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kestrovane {

namespace {

using Code = FileError::Code;

[[noreturn]] void refuse(Code code, const std::string& detail)
{
    throw FileError(code, detail);
}

// Every record the section compares is of an object it holds open by a descriptor, or is compared with
// one: its inode cannot be freed and given to another object meanwhile, so the device and inode name it
// and no record here needs the generation.
constexpr auto heldOpen = StatusGeneration::notNeeded;

bool sameEntry(const FileStatus& first, const FileStatus& second)
{
    return FileSnapshot::from(first).sameInodeAndGeneration(FileSnapshot::from(second));
}

// The fields a journal file must keep while it is read: identity, owner, links, permissions, size
// and times.
bool sameSnapshot(const FileStatus& first, const FileStatus& second)
{
    return FileSnapshot::from(first).sameOwnerLinksPermissionsSizeAndTimes(FileSnapshot::from(second));
}

// Releases the flock when the section ends, on every path.
class HeldLock {
public:
    HeldLock(FileSystem& fileSystem, int fd)
        : m_fd(fd)
    {
        fileSystem.lock(fd, LOCK_EX);
    }
    ~HeldLock() { ::flock(m_fd, LOCK_UN); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int m_fd;
};

}

void DurableTemporaryJournal::runLockedSection(const std::function<bool(Envelope&)>& closure, RenameDurability durability,
    LeaseCheck leaseCheck)
{
    withLockedFolder(
        [&](int folder) {
            auto envelope = readEnvelope(folder);
            validateEnvelopeForStoragePurpose(envelope);
            if (!closure(envelope))
                return;
            validateEnvelopeForStoragePurpose(envelope);
            writeEnvelope(envelope, folder, durability);
        },
        leaseCheck);
}

void DurableTemporaryJournal::withLockedFolder(const std::function<void(int folder)>& body, LeaseCheck leaseCheck)
{
    if (m_sharedRecoveryProcessLease && leaseCheck == LeaseCheck::inSection)
        m_sharedRecoveryProcessLease->requireMutationOwnership();
    std::lock_guard boxLock(m_processLockBox->lock);
    FileDescriptor walked;
    int folder = securedStorageDirectory(walked);
    auto lock = openAndValidateLock(folder);
    HeldLock held(m_fileSystem, lock.get());
    validateSecureRegularFile(lock.get(), lockFilename, folder);
    body(folder);
}

DurableTemporaryJournal::FolderHold::FolderHold(DurableTemporaryJournal& journal)
    : m_journal(journal)
{
    std::lock_guard boxLock(m_journal.m_processLockBox->lock);
    ++m_journal.m_folderHolds;
}

DurableTemporaryJournal::FolderHold::~FolderHold()
{
    std::lock_guard boxLock(m_journal.m_processLockBox->lock);
    if (--m_journal.m_folderHolds == 0)
        m_journal.m_heldFolder.reset();
}

int DurableTemporaryJournal::securedStorageDirectory(FileDescriptor& walked)
{
    if (m_heldFolder) {
        try {
            requireHeldFolderAtStoragePath();
            return m_heldFolder.get();
        } catch (const std::exception&) {
            // The walk decides, as it would have without a hold: it finds the folder now at the path or
            // refuses with its own reason.
            m_heldFolder.reset();
        }
    }
    walked = openSecureStorageDirectory();
    if (m_folderHolds == 0)
        return walked.get();
    m_heldFolder = std::move(walked);
    return m_heldFolder.get();
}

void DurableTemporaryJournal::requireHeldFolderAtStoragePath()
{
    // The walk at this hold's first section proved every folder above writable only by this user or
    // root (a sticky one lets others add names, never move ours), so nobody else can have moved one
    // since. A move of this user's shows here: the path, resolved with no link in any component as
    // the walk resolves it, no longer leads to the held folder.
    auto folderURL = m_storageURL.parent_path();
    auto atPath = m_fileSystem.openWithoutLinks(folderURL, O_PATH | O_DIRECTORY | O_CLOEXEC);
    auto held = m_fileSystem.status(m_heldFolder.get(), heldOpen);
    if (!sameEntry(m_fileSystem.status(atPath.get(), heldOpen), held))
        refuse(Code::fileWriteNoPermission, "the journal folder was replaced");
    validateSecureDirectory(m_heldFolder.get(), folderURL, held);
}

std::string DurableTemporaryJournal::temporaryNameFor(const std::string& storageName)
{
    return "." + storageName + "." + Uuid::random().string() + ".tmp";
}

LeftoverTemporaryNames DurableTemporaryJournal::leftoverTemporaryFiles(const std::string& storageName)
{
    auto hasNameForm = [stem = "." + storageName + "."](std::string_view name) {
        constexpr std::string_view ending = ".tmp";
        if (!name.starts_with(stem) || !name.ends_with(ending))
            return false;
        auto middle = name.substr(stem.size(), name.size() - stem.size() - ending.size());
        return Uuid::fromString(middle).has_value();
    };
    return { hasNameForm, LeftoverTemporaryNames::Kind::file };
}

std::vector<std::filesystem::path> DurableTemporaryJournal::removeLeftoverTemporaryFiles(FileTime olderThan)
{
    std::vector<std::filesystem::path> kept;
    // Under the journal's lock, so that no write of another instance is between its create and rename.
    withLockedFolder([&](int folder) {
        for (const auto& name : leftoverTemporaryFiles(m_storageURL.filename().string()).removeFrom(folder, olderThan, m_fileSystem))
            kept.push_back(m_storageURL.parent_path() / name);
    });
    return kept;
}

void DurableTemporaryJournal::validateEnvelopeForStoragePurpose(const Envelope& envelope) const
{
    if (!envelope.isAllowedFor(m_storagePurpose))
        refuse(Code::fileReadCorruptFile, "the journal holds a part its purpose does not allow");
}

std::optional<std::filesystem::path> DurableTemporaryJournal::trustedPlatformACLBase(const std::filesystem::path& folder) const
{
    auto folderPath = DurableTemporaryJournal::standardizedPath(folder);
    std::optional<std::filesystem::path> best;
    for (const auto& candidate : { normalizeTrustedStorageBase(RecordingStorageNamespace::applicationSupportBase()),
             normalizeTrustedStorageBase(Paths::temporaryDirectory()), normalizeTrustedStorageBase(Paths::homeDirectory()) }) {
        auto candidatePath = DurableTemporaryJournal::standardizedPath(candidate);
        if (!isSameOrDescendant(folderPath, candidatePath))
            continue;
        if (!best || candidatePath.size() > best->string().size())
            best = candidatePath;
    }
    return best;
}

FileDescriptor DurableTemporaryJournal::openSecureStorageDirectory()
{
    auto folderURL = m_storageURL.parent_path();
    if (!folderURL.is_absolute())
        refuse(Code::fileWriteInvalidFileName, "the journal folder is not an absolute path");
    // The trusted base only decides for a folder that carries an access list, which folders on the
    // way seldom do; naming it takes the kernel's name of each base, so it is learned at the first one.
    std::optional<std::optional<std::string>> basePath;
    auto trustedBasePath = [&]() -> const std::optional<std::string>& {
        if (!basePath) {
            auto base = trustedPlatformACLBase(folderURL);
            basePath.emplace(base ? std::optional(DurableTemporaryJournal::standardizedPath(*base)) : std::nullopt);
        }
        return *basePath;
    };

    std::filesystem::path url = "/";
    auto current = m_fileSystem.openAt(AT_FDCWD, "/", folderOpenFlags);
    validateSecureAncestorDirectory(current.get(), m_fileSystem.status(current.get(), heldOpen), url, [&] { return trustedBasePath().has_value(); });
    for (const auto& component : folderURL) {
        auto name = component.string();
        if (name.empty() || name == "/")
            continue;
        url /= name;
        // Access lists on the trusted base and above it belong to the platform; below it, none at all.
        auto allowsPlatformACL = [&] {
            const auto& base = trustedBasePath();
            return base && isSameOrDescendant(*base, DurableTemporaryJournal::standardizedPath(url));
        };
        current = openOrCreateDirectory(current.get(), name, url, allowsPlatformACL);
    }
    validateSecureDirectory(current.get(), folderURL);
    return current;
}

FileDescriptor DurableTemporaryJournal::openOrCreateDirectory(int parent, const std::string& name, const std::filesystem::path& url,
    const std::function<bool()>& allowsPlatformACL)
{
    auto folder = m_fileSystem.openOrCreateDirectoryAt(parent, name, 0700);
    auto opened = m_fileSystem.status(folder.get(), heldOpen);
    auto named = m_fileSystem.statusAtIfPresent(parent, name, heldOpen);
    if (!opened.isDirectory() || !named || !named->isDirectory() || !sameEntry(opened, *named))
        refuse(Code::fileWriteNoPermission, "a folder on the way was replaced");
    validateSecureAncestorDirectory(folder.get(), opened, url, allowsPlatformACL);
    return folder;
}

void DurableTemporaryJournal::validateSecureAncestorDirectory(int fd, const FileStatus& status, const std::filesystem::path& url,
    const std::function<bool()>& allowsPlatformACL)
{
    bool hasACL = sweepDescriptorHasExtendedACL(fd, m_fileSystem);
    // btrfs reports one link for every folder; a removed folder has none.
    // The journal folder itself is checked strictly below; the folders above it may be sticky ones of root.
    bool safe = (status.owner == 0 || status.owner == ::geteuid()) && OwnerOnlyWrite().holdsAbove(status.mode, status.owner, status.group)
        && status.linkCount >= 1
        && status.isDirectory() && (!hasACL || allowsPlatformACL());
    if (!safe)
        refuse(Code::fileWriteNoPermission, "a folder on the way is not private");
    auto named = m_fileSystem.statusAtIfPresent(AT_FDCWD, url.string(), heldOpen);
    if (!named || !named->isDirectory() || !sameEntry(status, *named))
        refuse(Code::fileWriteNoPermission, "a folder on the way was replaced");
}

void DurableTemporaryJournal::validateSecureDirectory(int fd, const std::filesystem::path& url)
{
    validateSecureDirectory(fd, url, m_fileSystem.status(fd, heldOpen));
}

void DurableTemporaryJournal::validateSecureDirectory(int fd, const std::filesystem::path& url, const FileStatus& status)
{
    if (!status.isDirectory() || status.owner != ::geteuid() || status.linkCount < 1)
        refuse(Code::fileWriteNoPermission, "the journal folder is not private");
    if (sweepDescriptorHasExtendedACL(fd, m_fileSystem))
        refuse(Code::fileWriteNoPermission, "the journal folder carries an access list");
    // A repair of the mode bits, where a chmod by the user left them wider; a folder already private
    // is left as it is.
    auto changed = status;
    if (status.permissions() != 0700) {
        m_fileSystem.changeMode(fd, 0700);
        changed = m_fileSystem.status(fd, heldOpen);
    }
    auto named = m_fileSystem.statusAtIfPresent(AT_FDCWD, url.string(), heldOpen);
    if (!named || !named->isDirectory() || named->owner != ::geteuid() || !sameEntry(changed, *named) || changed.permissions() != 0700)
        refuse(Code::fileWriteNoPermission, "the journal folder was replaced");
}

FileDescriptor DurableTemporaryJournal::openAndValidateLock(int folder)
{
    auto lock = m_fileSystem.openAt(folder, lockFilename, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    validateSecureRegularFile(lock.get(), lockFilename, folder);
    return lock;
}

FileStatus DurableTemporaryJournal::validateSecureRegularFile(int fd, const std::string& name, int folder)
{
    auto snapshot = m_fileSystem.status(fd, heldOpen);
    if (!snapshot.isRegularFile() || snapshot.owner != ::geteuid() || snapshot.linkCount != 1 || (snapshot.mode & 0777) != 0600)
        refuse(Code::fileReadNoPermission, "a journal file is not private");
    if (sweepDescriptorHasExtendedACL(fd, m_fileSystem))
        refuse(Code::fileReadNoPermission, "a journal file carries an access list");
    requireEntryIdentity(name, folder, snapshot);
    return snapshot;
}

void DurableTemporaryJournal::requireEntryIdentity(const std::string& name, int folder, const FileStatus& snapshot)
{
    auto named = m_fileSystem.statusAtIfPresent(folder, name, heldOpen);
    if (!named || !named->sameIdentity(snapshot))
        refuse(Code::fileReadNoPermission, "a journal file was replaced");
}

DurableTemporaryJournal::Envelope DurableTemporaryJournal::readEnvelope(int folder)
{
    auto name = m_storageURL.filename().string();
    auto file = m_fileSystem.openAtIfPresent(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (!file)
        return Envelope::empty();
    auto first = validateSecureRegularFile(file->get(), name, folder);
    if (first.size < 0 || static_cast<std::uint64_t>(first.size) > maximumFileBytes)
        refuse(Code::fileReadTooLarge, "the journal is larger than allowed");
    std::string bytes(static_cast<std::size_t>(first.size), '\0');
    if (m_fileSystem.read(file->get(), bytes) != bytes.size())
        throw PosixError(EIO, "read journal", name);
    auto second = m_fileSystem.status(file->get(), heldOpen);
    if (!sameSnapshot(first, second))
        refuse(Code::fileReadUnknown, "the journal changed while it was read");
    requireEntryIdentity(name, folder, second);
    auto envelope = Envelope::decode(parseJson(bytes));
    if (envelope.version != Envelope::currentVersion)
        refuse(Code::fileReadUnknown, "the journal has another format version");
    return envelope;
}

void DurableTemporaryJournal::writeEnvelope(const Envelope& envelope, int folder, RenameDurability durability)
{
    auto bytes = Envelope::encode(envelope).dump();
    if (bytes.size() > maximumFileBytes)
        refuse(Code::fileWriteOutOfSpace, "the journal would be larger than allowed");
    auto name = m_storageURL.filename().string();
    auto temporaryName = temporaryNameFor(name);
    auto temporary = m_fileSystem.openAt(folder, temporaryName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    FileStatus written;
    try {
        validateSecureRegularFile(temporary.get(), temporaryName, folder);
        m_fileSystem.write(temporary.get(), bytes);
        m_fileSystem.sync(temporary.get());
        written = m_fileSystem.status(temporary.get(), heldOpen);
        if (written.size != static_cast<std::int64_t>(bytes.size()))
            refuse(Code::fileWriteUnknown, "the journal was written short");
        // The content is on disk; the folder is flushed once, after the rename, which is what makes the
        // new journal the one a crash leaves. A temporary name lost before it is nothing to recover.
        m_fileSystem.renameAt(folder, temporaryName, folder, name);
    } catch (...) {
        temporary.reset();
        ::unlinkat(folder, temporaryName.c_str(), 0);
        throw;
    }
    // From the rename on the new content is the journal; nothing is removed any more.
    requireEntryIdentity(name, folder, written);
    if (durability == RenameDurability::flushed)
        m_fileSystem.sync(folder);
}

}
