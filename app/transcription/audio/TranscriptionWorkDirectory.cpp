#include "app/transcription/audio/TranscriptionWorkDirectory.h"

#include "platform/fs/FileSystem.h"
#include "platform/fs/OpenFlags.h"
#include "platform/fs/PosixError.h"
#include "platform/paths/Paths.h"
#include "platform/uuid/Uuid.h"

#include <string>
#include <unistd.h>

namespace kestrovane {

namespace {

constexpr mode_t workFolderMode = 0700;

std::chrono::system_clock::time_point wallTimeOf(const FileTime& time)
{
    const auto sinceEpoch = std::chrono::seconds(time.seconds) + std::chrono::nanoseconds(time.nanoseconds);
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceEpoch));
}

}

TranscriptionWorkDirectory::TranscriptionWorkDirectory(FileSystem& fileSystem, int root, const std::filesystem::path& rootPath)
    : m_fileSystem(fileSystem)
    , m_parent(fileSystem.duplicate(root))
    , m_name(std::string(namePrefix) + Uuid::random().string())
    , m_path(rootPath / m_name)
{
    // A fresh name: an entry already there, whoever made it, fails the creation.
    m_fileSystem.makeDirectoryAt(m_parent.get(), m_name, workFolderMode);
    try {
        m_folder = m_fileSystem.openAt(m_parent.get(), m_name, folderOpenFlags);
        // Whatever the umask took away.
        m_fileSystem.changeMode(m_folder.get(), workFolderMode);
    } catch (...) {
        cleanup();
        throw;
    }
}

TranscriptionWorkDirectory::TranscriptionWorkDirectory(const std::filesystem::path& parent)
    : TranscriptionWorkDirectory(FileSystem::real(), FileSystem::real().openAt(AT_FDCWD, parent.string(), folderOpenFlags).get(), parent)
{
}

TranscriptionWorkDirectory::~TranscriptionWorkDirectory()
{
    cleanup();
}

void TranscriptionWorkDirectory::cleanup()
{
    {
        std::lock_guard guard(m_lock);
        if (m_cleaned)
            return;
        m_cleaned = true;
    }
    m_folder.reset();
    try {
        m_fileSystem.removeTreeNoFollow(m_parent.get(), m_name);
    } catch (...) {
        // Left for the sweep of a later preparation.
    }
}

std::filesystem::path TranscriptionWorkDirectory::rootPath()
{
    return Paths::scratchDirectory();
}

ScratchDirectory::Opened TranscriptionWorkDirectory::openRoot(FileSystem& fileSystem)
{
    return ScratchDirectory::open(fileSystem, rootPath());
}

void TranscriptionWorkDirectory::removeStale(FileSystem& fileSystem, int folder, std::chrono::system_clock::time_point now)
{
    std::vector<DirectoryEntry> entries;
    try {
        entries = fileSystem.listDirectory(folder);
    } catch (...) {
        return;
    }
    for (const auto& entry : entries) {
        if (!entry.name.starts_with(namePrefix))
            continue;
        try {
            // Taken without following a link: a link is never a folder here.
            const auto status = fileSystem.statusAtIfPresent(folder, entry.name);
            if (!status || !status->isDirectory() || status->owner != ::geteuid())
                continue;
            if (now - wallTimeOf(status->modification) > staleAge)
                fileSystem.removeTreeNoFollow(folder, entry.name);
        } catch (...) {
            // The next sweep tries again.
        }
    }
}

}
