#include "platform/fs/TemporaryClipboardFolder.h"

#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "platform/fs/PrivateDirectory.h"
#include "platform/uuid/Uuid.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <optional>
#include <vector>

namespace kestrovane::TemporaryClipboardFolder {

namespace {

// A folder that already existed keeps its mode, so the owner check alone would accept one another
// process of this user left readable to everybody.
FileDescriptor openPrivate(FileSystem& fileSystem, int parent, const std::string& name)
{
    FileDescriptor folder = openOrCreatePrivateDirectoryAt(fileSystem, parent, name);
    if (fileSystem.status(folder.get()).permissions() & 077)
        throw PosixError(EPERM, "open clipboard folder", name);
    return folder;
}

struct Candidate {
    std::string name;
    FileTime modification;
};

bool isOlder(const FileTime& time, const FileTime& limit)
{
    return time < limit;
}

FileTime subtracting(FileTime now, double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return now;
    const auto whole = static_cast<std::int64_t>(seconds);
    const auto nanoseconds = static_cast<std::int64_t>((seconds - static_cast<double>(whole)) * 1e9);
    FileTime limit { now.seconds - whole, now.nanoseconds - nanoseconds };
    if (limit.nanoseconds < 0) {
        limit.nanoseconds += 1'000'000'000;
        --limit.seconds;
    }
    return limit;
}

std::vector<Candidate> visibleFiles(FileSystem& fileSystem, int folder)
{
    std::vector<Candidate> files;
    std::vector<DirectoryEntry> entries;
    try {
        entries = fileSystem.listDirectory(folder);
    } catch (const PosixError&) {
        return files;
    }
    for (const auto& entry : entries) {
        if (entry.name.empty() || entry.name.front() == '.')
            continue;
        std::optional<FileStatus> status;
        try {
            status = fileSystem.statusAtIfPresent(folder, entry.name);
        } catch (const PosixError&) {
            // A file whose date cannot be read counts as the oldest.
            files.push_back({ entry.name, FileTime {} });
            continue;
        }
        if (status && !status->isDirectory())
            files.push_back({ entry.name, status->modification });
    }
    return files;
}

void removeQuietly(FileSystem& fileSystem, int folder, const std::string& name)
{
    try {
        fileSystem.unlinkAt(folder, name);
    } catch (const PosixError&) {
    }
}

}

const std::string& processNamespace()
{
    static const std::string name = Uuid::random().string();
    return name;
}

Opened open(FileSystem& fileSystem, const std::filesystem::path& temporaryRoot)
{
    FileDescriptor root = fileSystem.openAt(AT_FDCWD, temporaryRoot.string(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    FileDescriptor shared = openPrivate(fileSystem, root.get(), folderName);
    FileDescriptor own = openPrivate(fileSystem, shared.get(), processNamespace());
    return { temporaryRoot / folderName / processNamespace(), std::move(own) };
}

void prune(FileSystem& fileSystem, int folder, FileTime now, double maxAge, std::size_t maxFileCount)
{
    const FileTime limit = subtracting(now, maxAge);
    std::vector<Candidate> kept;
    for (auto& file : visibleFiles(fileSystem, folder)) {
        if (isOlder(file.modification, limit))
            removeQuietly(fileSystem, folder, file.name);
        else
            kept.push_back(std::move(file));
    }
    if (kept.size() <= maxFileCount)
        return;
    // Newest first; the ones past the count go.
    std::sort(kept.begin(), kept.end(), [](const Candidate& a, const Candidate& b) {
        return a.modification != b.modification ? b.modification < a.modification : a.name < b.name;
    });
    for (std::size_t index = maxFileCount; index < kept.size(); ++index)
        removeQuietly(fileSystem, folder, kept[index].name);
}

}
