#include "app/storage/durable/ProjectBundleDurableVersionCapture.h"

#include "app/model/project/ProjectBundleError.h"
#include "app/model/project/ProjectDocument.h"
#include "app/storage/durable/DurableTemporaryIdentity.h"
#include "app/storage/durable/ProjectBundleContentSignaturePolicy.h"
#include "app/storage/durable/ProjectBundleRootBookkeeping.h"
#include "platform/crypto/Sha256.h"
#include "platform/fs/FileSnapshot.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "platform/text/TextOrder.h"
#include "platform/text/UnicodeScalars.h"
#include "platform/fs/OpenFlags.h"

#include <algorithm>
#include <fcntl.h>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <string_view>
#include <tuple>
#include <unordered_map>

namespace kestrovane::ProjectBundleDurableVersionCapture {

namespace {

namespace Policy = ProjectBundleContentSignaturePolicy;

constexpr int fileOpenFlags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
constexpr std::uint32_t bookkeepingFlags = FileFlags::tracked | FileFlags::hidden;

[[noreturn]] void refuse()
{
    throw ProjectBundleError::invalidSaveDestination();
}

bool matchesRootAllowingSystemBookkeeping(const FileStatus& expected, const FileStatus& actual)
{
    return FileSnapshot::from(expected).sameExceptSystemBookkeeping(FileSnapshot::from(actual));
}

using DirectoryKey = std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>; // device, inode, generation

void appendLengthPrefixed(std::string& record, std::string_view bytes)
{
    appendUInt64BigEndian(record, bytes.size());
    record.append(bytes);
}

void digestRange(Sha256& digest, int file, const Policy::Range& range, std::vector<char>& buffer, FileSystem& fileSystem)
{
    updateUInt64BigEndian(digest, static_cast<std::uint64_t>(range.start));
    updateUInt64BigEndian(digest, static_cast<std::uint64_t>(range.length()));
    for (std::int64_t offset = range.start; offset < range.end;) {
        auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(range.end - offset, static_cast<std::int64_t>(buffer.size())));
        if (fileSystem.readAt(file, std::span<char>(buffer.data(), chunk), offset) != chunk)
            throw PosixError(EIO, "read a package file that shrank");
        digest.update(std::string_view(buffer.data(), chunk));
        offset += static_cast<std::int64_t>(chunk);
    }
}

// Whether the listing holds the same names as many times each, in any order: the check after a
// directory's walk needs no second sort in text order, which costs a large directory more than its walk.
bool holdsTheSameNames(const std::vector<std::string>& listed, const std::vector<std::string>& names)
{
    if (listed.size() != names.size())
        return false;
    std::unordered_map<std::string_view, std::size_t> unmatched;
    unmatched.reserve(names.size());
    for (const auto& name : names)
        ++unmatched[name];
    for (const auto& name : listed) {
        const auto found = unmatched.find(name);
        if (found == unmatched.end() || found->second == 0)
            return false;
        --found->second;
    }
    return true;
}

// The ranges a file's digest reads, counted against the capture's budget when they fit it.
std::vector<Policy::Range> rangesToDigest(const FileStatus& expected, bool requiresCompleteDigest, std::int64_t& signatureBytesRead)
{
    if (expected.size < 0)
        refuse();
    if (requiresCompleteDigest)
        return Policy::ranges(expected.size, true);
    if (!Policy::permitsConsuming(expected.size, signatureBytesRead, false))
        return {};
    auto ranges = Policy::ranges(expected.size, false);
    for (const auto& range : ranges)
        signatureBytesRead += range.length();
    return ranges;
}

StoredBytes digestRanges(int file, const FileStatus& expected, const std::vector<Policy::Range>& ranges, FileSystem& fileSystem)
{
    Sha256 digest;
    std::string head(contentTag);
    appendUInt64BigEndian(head, static_cast<std::uint64_t>(expected.size));
    digest.update(head);
    if (!ranges.empty()) {
        std::vector<char> buffer(readBufferSize);
        for (const auto& range : ranges)
            digestRange(digest, file, range, buffer, fileSystem);
    }
    if (fileSystem.status(file) != expected)
        refuse();
    auto result = digest.finish();
    return StoredBytes(result.begin(), result.end());
}

// The content digests one capture proved, by file. A capture whose window holds all of that capture's
// reads (see captureTogether) takes a digest from here for a file it finds in the very state the digest
// was proven against: the same object (which needs the file system's generation, so that a recycled
// inode number never matches), the same whole status record and the same ranges. That is a read made
// during its own window, as its own read would have been; any other state is read again.
class ProvenContents {
public:
    void store(const FileStatus& status, const std::vector<Policy::Range>& ranges, const StoredBytes& digest)
    {
        if (status.generation != 0)
            m_entries.insert_or_assign({ status.device, status.inode, status.generation }, Entry { status, ranges, digest });
    }

    const StoredBytes* find(const FileStatus& status, const std::vector<Policy::Range>& ranges) const
    {
        if (status.generation == 0)
            return nullptr;
        auto found = m_entries.find({ status.device, status.inode, status.generation });
        if (found == m_entries.end() || found->second.status != status || found->second.ranges != ranges)
            return nullptr;
        return &found->second.digest;
    }

private:
    struct Entry {
        FileStatus status;
        std::vector<Policy::Range> ranges;
        StoredBytes digest;
    };
    std::map<DirectoryKey, Entry> m_entries;
};

class Walk {
public:
    // Digests it reads go into `proving` when given; digests in `proven` are taken for files in the
    // state they were proven against.
    explicit Walk(FileSystem& fileSystem, ProvenContents* proving = nullptr, const ProvenContents* proven = nullptr)
        : m_fileSystem(fileSystem)
        , m_proving(proving)
        , m_proven(proven)
    {
        m_manifest.update(manifestTag);
    }

    void walkDirectory(int directory, const std::string& relativePath, const FileStatus& expected,
        const std::optional<DurableFileMetadataVersion>& metadataVersion, int depth)
    {
        bool isRoot = relativePath.empty();
        if (depth > maximumDepth || !S_ISDIR(expected.mode))
            refuse();
        if (!m_visited.insert({ expected.device, expected.inode, expected.generation }).second)
            refuse();
        if (isRoot) {
            if (m_entryCount > maximumEntryCount - 1)
                refuse();
            ++m_entryCount;
        }
        appendEntry(relativePath, expected, {}, metadataVersion, isRoot);

        auto names = sortedNames(directory, maximumEntryCount - m_entryCount);
        m_entryCount += names.size();
        for (const auto& name : names)
            visit(directory, isRoot ? name : relativePath + "/" + name, name, isRoot, depth + 1);

        auto after = m_fileSystem.status(directory);
        if (!holdsTheSameNames(listedNames(directory, names.size()), names))
            refuse();
        bool unchanged = isRoot ? matchesRootAllowingSystemBookkeeping(expected, after) : after == expected;
        if (!unchanged)
            refuse();
    }

    std::uint64_t entryCount() const { return m_entryCount; }
    StoredBytes finish()
    {
        auto digest = m_manifest.finish();
        return StoredBytes(digest.begin(), digest.end());
    }

private:
    void visit(int directory, const std::string& childPath, const std::string& name, bool inRoot, int childDepth)
    {
        auto entry = m_fileSystem.statusAtIfPresent(directory, name);
        if (!entry)
            refuse();
        if (S_ISDIR(entry->mode)) {
            auto child = m_fileSystem.openAt(directory, name, folderOpenFlags);
            auto opened = m_fileSystem.status(child.get());
            if (opened != *entry)
                refuse();
            walkDirectory(child.get(), childPath, opened, std::nullopt, childDepth);
            requireEntryStill(directory, name, opened);
        } else if (S_ISREG(entry->mode)) {
            auto file = m_fileSystem.openAt(directory, name, fileOpenFlags);
            auto opened = m_fileSystem.status(file.get());
            if (opened != *entry)
                refuse();
            bool isProjectFile = inRoot && name == ProjectDocument::fileName;
            auto digest = contentDigest(file.get(), opened, isProjectFile);
            requireEntryStill(directory, name, opened);
            appendEntry(childPath, opened, digest, std::nullopt, false);
        } else {
            refuse();
        }
    }

    StoredBytes contentDigest(int file, const FileStatus& opened, bool requiresCompleteDigest)
    {
        auto ranges = rangesToDigest(opened, requiresCompleteDigest, m_contentBytesRead);
        if (m_proven) {
            if (const auto* digest = m_proven->find(opened, ranges))
                return *digest;
        }
        auto digest = digestRanges(file, opened, ranges, m_fileSystem);
        if (m_proving)
            m_proving->store(opened, ranges, digest);
        return digest;
    }

    void requireEntryStill(int directory, const std::string& name, const FileStatus& expected)
    {
        auto now = m_fileSystem.statusAtIfPresent(directory, name);
        if (!now || *now != expected)
            refuse();
    }

    // Names as UTF-8 with bad bytes repaired, so that such a name is not found again and fails.
    std::vector<std::string> listedNames(int directory, std::uint64_t maximumCount)
    {
        auto entries = m_fileSystem.listDirectory(directory, maximumCount);
        if (entries.size() > maximumCount)
            refuse();
        std::vector<std::string> names;
        names.reserve(entries.size());
        for (const auto& entry : entries)
            names.push_back(UnicodeScalars::repaired(entry.name));
        return names;
    }

    std::vector<std::string> sortedNames(int directory, std::uint64_t maximumCount)
    {
        auto names = listedNames(directory, maximumCount);
        sortInTextOrder(names);
        return names;
    }

    void appendEntry(const std::string& path, const FileStatus& status, const StoredBytes& contentDigest,
        const std::optional<DurableFileMetadataVersion>& metadataVersion, bool excludesRootRenameCtime)
    {
        std::string record;
        appendLengthPrefixed(record, path);
        for (std::uint64_t value : {
                 std::uint64_t { status.mode },
                 status.device,
                 status.inode,
                 status.generation,
                 std::uint64_t { status.owner },
                 std::uint64_t { status.group },
                 status.linkCount,
                 static_cast<std::uint64_t>(status.size),
                 static_cast<std::uint64_t>(status.modification.seconds),
                 static_cast<std::uint64_t>(status.modification.nanoseconds),
                 excludesRootRenameCtime ? 0 : static_cast<std::uint64_t>(status.change.seconds),
                 excludesRootRenameCtime ? 0 : static_cast<std::uint64_t>(status.change.nanoseconds),
                 static_cast<std::uint64_t>(status.birth.seconds),
                 static_cast<std::uint64_t>(status.birth.nanoseconds),
                 std::uint64_t { excludesRootRenameCtime ? status.flags & ~bookkeepingFlags : status.flags },
             })
            appendUInt64BigEndian(record, value);
        appendLengthPrefixed(record, std::string_view(reinterpret_cast<const char*>(contentDigest.data()), contentDigest.size()));
        appendLengthPrefixed(record, metadataVersion ? metadataVersion->canonicalRecord() : std::string());
        m_manifest.update(record);
    }

    FileSystem& m_fileSystem;
    ProvenContents* m_proving;
    const ProvenContents* m_proven;
    Sha256 m_manifest;
    std::set<DirectoryKey> m_visited;
    std::uint64_t m_entryCount = 0;
    std::int64_t m_contentBytesRead = 0;
};

void requireIdentity(const std::filesystem::path& package, const FileStatus& root, FileSystem& fileSystem)
{
    auto identity = DurableTemporaryIdentity::capture(package, fileSystem);
    if (!identity || *identity != DurableTemporaryIdentity::of(root))
        refuse();
}

// A capture from its first checks of the package directory, through the walk, to its last checks.
class Opened {
public:
    Opened(const std::filesystem::path& package, FileSystem& fileSystem)
        : m_package(package)
        , m_fileSystem(fileSystem)
        , m_root(fileSystem.openAt(AT_FDCWD, package.native(), folderOpenFlags))
        , m_rootStatus(fileSystem.status(m_root.get()))
    {
        if (!m_rootStatus.isDirectory())
            refuse();
        requireIdentity(m_package, m_rootStatus, m_fileSystem);
        // Only a read of the path lies between: the metadata's window opens with the root's first status.
        m_metadataBefore = ProjectBundleRootBookkeeping::metadataVersion(m_root.get(), false, m_fileSystem, m_rootStatus);
    }

    ProjectBundleDurableVersion walkAndFinish(Walk& walk)
    {
        walk.walkDirectory(m_root.get(), "", m_rootStatus, m_metadataBefore, 0);
        auto rootAfter = m_fileSystem.status(m_root.get());
        if (!matchesRootAllowingSystemBookkeeping(m_rootStatus, rootAfter))
            refuse();
        if (ProjectBundleRootBookkeeping::metadataVersion(m_root.get(), false, m_fileSystem, rootAfter) != m_metadataBefore)
            refuse();
        requireIdentity(m_package, m_rootStatus, m_fileSystem);
        return { ProjectBundleDurableVersion::currentSchemaVersion, DurableTemporaryIdentity::of(m_rootStatus), walk.entryCount(),
            walk.finish() };
    }

private:
    const std::filesystem::path& m_package;
    FileSystem& m_fileSystem;
    FileDescriptor m_root;
    FileStatus m_rootStatus;
    DurableFileMetadataVersion m_metadataBefore;
};

}

StoredBytes digestStableContents(int file, const FileStatus& expected, bool requiresCompleteDigest, std::int64_t& signatureBytesRead,
    FileSystem& fileSystem)
{
    auto ranges = rangesToDigest(expected, requiresCompleteDigest, signatureBytesRead);
    return digestRanges(file, expected, ranges, fileSystem);
}

ProjectBundleDurableVersion capture(const std::filesystem::path& package, FileSystem& fileSystem)
{
    Opened opened(package, fileSystem);
    Walk walk(fileSystem);
    return opened.walkAndFinish(walk);
}

std::pair<ProjectBundleDurableVersion, ProjectBundleDurableVersion> captureTogether(const std::filesystem::path& first,
    const std::filesystem::path& second, FileSystem& fileSystem)
{
    // The second capture's window opens before the first capture and closes after its own walk, so
    // every read the first one makes lies inside it.
    Opened secondOpened(second, fileSystem);
    ProvenContents proven;
    Opened firstOpened(first, fileSystem);
    Walk firstWalk(fileSystem, &proven);
    auto firstVersion = firstOpened.walkAndFinish(firstWalk);
    Walk secondWalk(fileSystem, nullptr, &proven);
    auto secondVersion = secondOpened.walkAndFinish(secondWalk);
    return { std::move(firstVersion), std::move(secondVersion) };
}

ProjectBundleDurableVersion capture(const std::filesystem::path& package)
{
    return capture(package, FileSystem::real());
}

}
