#pragma once

#include "platform/fs/FileDescriptor.h"
#include "platform/fs/ScratchDirectory.h"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace kestrovane {

class FileSystem;

// The private folder of one caption job's prepared audio: "kestrovane-transcription-" and a fresh
// UUID in upper case, mode 0700, owned by this object. cleanup() removes it with everything inside
// once, never following a link in it, and so does the destructor if nobody did. A removal that fails
// is left at that: the sweep of a later preparation removes the folder once it is a day old. Any
// thread.
class TranscriptionWorkDirectory {
public:
    static constexpr std::string_view namePrefix = "kestrovane-transcription-";
    // How old a folder left behind must be before a sweep removes it.
    static constexpr std::chrono::seconds staleAge { 86'400 };

    // Makes the folder inside the open folder `root`, whose path is rootPath. Throws PosixError.
    TranscriptionWorkDirectory(FileSystem&, int root, const std::filesystem::path& rootPath);
    // Makes it inside the folder at `parent`. Throws PosixError.
    explicit TranscriptionWorkDirectory(const std::filesystem::path& parent);
    ~TranscriptionWorkDirectory();
    TranscriptionWorkDirectory(const TranscriptionWorkDirectory&) = delete;
    TranscriptionWorkDirectory& operator=(const TranscriptionWorkDirectory&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // The folder itself, open for as long as this object lives.
    int descriptor() const { return m_folder.get(); }

    void cleanup();

    // This user's root of work folders: the user's scratch folder, as for every other short-lived
    // private file (in the private runtime folder when there is one). Where it falls back on the shared
    // temporary folder, whoever makes the name there first owns it: the root is made with mode 0700 and
    // checked every time it is opened (its own folder, not a link, this user's, writable by nobody
    // else). Throws ScratchDirectoryError, naming the folder, or PosixError.
    static std::filesystem::path rootPath();
    static ScratchDirectory::Opened openRoot(FileSystem&);

    // Removes from the open folder the entries named with the prefix that are folders of this user,
    // not links, last changed more than staleAge before `now`, each without following a link inside.
    // A folder that cannot be listed is left alone, and removal errors are ignored.
    static void removeStale(FileSystem&, int folder, std::chrono::system_clock::time_point now);

private:
    FileSystem& m_fileSystem;
    FileDescriptor m_parent;
    std::string m_name;
    std::filesystem::path m_path;
    FileDescriptor m_folder;
    std::mutex m_lock;
    bool m_cleaned = false;
};

}
