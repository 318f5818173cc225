#include "app/storage/package/ProjectBundleDurability.h"

#include "app/model/project/ProjectBundleError.h"
#include "app/storage/package/ProjectBundleDescriptorIO.h"
#include "platform/exec/ConcurrentSync.h"
#include "platform/fs/OpenFlags.h"
#include "platform/text/UnicodeScalars.h"

#include <algorithm>
#include <fcntl.h>
#include <optional>
#include <vector>

namespace kestrovane::ProjectBundleDurability {

namespace {

namespace IO = ProjectBundleDescriptorIO;

// The most entries held open for one joint flush: a folder of thousands of files is flushed a batch
// at a time, well inside the descriptor limit.
constexpr std::size_t flushBatchSize = 64;

// Entries opened and waiting to be flushed together; once flushed, each must still be, through its
// descriptor and by its name, the entry that was opened. The parent of a waiting entry must stay open
// until it is flushed.
class PendingFlushes {
public:
    explicit PendingFlushes(FileSystem& fileSystem)
        : m_fileSystem(fileSystem)
    {
    }

    void add(const std::string& name, int parent, IO::OpenedEntry entry)
    {
        m_pending.push_back({ name, parent, std::move(entry) });
        if (m_pending.size() >= flushBatchSize)
            flush();
    }

    // Flushes what waits, and the extra descriptor with it when one is given (checked by the caller).
    void flush(std::optional<int> extra = std::nullopt)
    {
        std::vector<int> descriptors;
        descriptors.reserve(m_pending.size() + 1);
        for (const auto& pending : m_pending)
            descriptors.push_back(pending.entry.descriptor.get());
        if (extra)
            descriptors.push_back(*extra);
        ConcurrentSync::syncAll(m_fileSystem, descriptors);
        for (const auto& pending : m_pending) {
            requireSameSnapshot(IO::snapshot(pending.entry.descriptor.get(), m_fileSystem), pending.entry.snapshot);
            requireSameSnapshot(IO::entrySnapshot(pending.name, pending.parent, m_fileSystem), pending.entry.snapshot);
        }
        m_pending.clear();
    }

private:
    struct Pending {
        std::string name;
        int parent;
        IO::OpenedEntry entry;
    };

    FileSystem& m_fileSystem;
    std::vector<Pending> m_pending;
};

void addRegularEntry(const std::string& name, int parent, PendingFlushes& pending, FileSystem& fileSystem)
{
    pending.add(name, parent, IO::openRegularEntry(name, parent, fileSystem));
}

// Adds the folder's files in name order and then the folder; answers how many names it listed.
std::int64_t addManagedDirectory(const std::string& name, int root, std::int64_t listedSoFar, PendingFlushes& pending, FileSystem& fileSystem)
{
    auto directory = IO::openDirectoryEntry(name, root, fileSystem);
    auto names = boundedEntryNames(directory.descriptor.get(), entryBudget - listedSoFar, fileSystem);
    std::sort(names.begin(), names.end());
    int descriptor = directory.descriptor.get();
    for (const auto& fileName : names)
        addRegularEntry(fileName, descriptor, pending, fileSystem);
    // The folder's descriptor moves in with it, so it stays open as long as its files wait.
    pending.add(name, root, std::move(directory));
    return static_cast<std::int64_t>(names.size());
}

}

std::vector<std::string> boundedEntryNames(int directory, std::int64_t remainingBudget, FileSystem& fileSystem)
{
    if (remainingBudget < 0)
        refuseSaveDestination();
    auto own = fileSystem.openAt(directory, ".", folderOpenFlags);
    auto entries = fileSystem.listDirectory(own.get(), static_cast<std::size_t>(remainingBudget));
    if (entries.size() > static_cast<std::size_t>(remainingBudget))
        refuseSaveDestination();
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (auto& entry : entries) {
        if (!UnicodeScalars::isValidUtf8(entry.name))
            refuseSaveDestination();
        names.push_back(std::move(entry.name));
    }
    return names;
}

void synchronizeCompleteBundle(const Url& bundleURL, const ProjectBundleIO::FileIdentity& expectedRootIdentity, FileSystem& fileSystem)
{
    std::filesystem::path bundlePath = bundleURL.path();
    auto root = IO::openRootDirectory(bundlePath, fileSystem);
    if (ProjectBundleIO::FileIdentity::of(root.snapshot) != expectedRootIdentity)
        refuseSaveDestination();
    int rootDescriptor = root.descriptor.get();

    // Nothing relies on one of these flushes before the package is installed, so they go to the file
    // system together: the project file with the media, then the backgrounds with the package folder.
    PendingFlushes pending(fileSystem);
    addRegularEntry(IO::projectFileName, rootDescriptor, pending, fileSystem);
    std::int64_t listed = addManagedDirectory(IO::mediaDirectoryName, rootDescriptor, 0, pending, fileSystem);
    pending.flush();
    addManagedDirectory(IO::backgroundsDirectoryName, rootDescriptor, listed, pending, fileSystem);
    pending.flush(rootDescriptor);
    // The system may move the root's change time and bookkeeping flags by itself meanwhile.
    if (!IO::snapshot(rootDescriptor, fileSystem).sameExceptSystemBookkeeping(root.snapshot))
        refuseSaveDestination();
    if (!IO::pathSnapshotWithoutFollowingSymlink(bundlePath, fileSystem).sameExceptSystemBookkeeping(root.snapshot))
        refuseSaveDestination();
}

}
