#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace kestrovane {

// Coordinated access to one file-system item between the threads of this process. A writer holds
// the item's lock while its accessor runs, so every other coordinated access to the same item waits
// until it returns. Items are keyed by their canonical path (the parent with symbolic links
// resolved, the last component as written), so two spellings of one destination share a lock.
//
// Linux has nothing like this between processes: against other programs, callers rely on identity
// and snapshot checks of what they touch.
class FileCoordinator {
public:
    using Accessor = std::function<void(const std::filesystem::path& grantedURL)>;

    FileCoordinator() = default;
    virtual ~FileCoordinator() = default;
    FileCoordinator(const FileCoordinator&) = delete;
    FileCoordinator& operator=(const FileCoordinator&) = delete;

    // Runs the accessor on the calling thread with the URL as given, holding the item's lock. The
    // lock is not recursive: coordinating an item again from inside its own accessor is a
    // programming error, stopped by an assertion in debug builds and reported as FileError
    // fileWriteUnknown otherwise (it would wait for itself forever). The accessor's exceptions pass
    // through; the lock is released on every path. Virtual so that a test can stand in a coordinator
    // that fails or grants another URL.
    virtual void coordinateWritingForReplacing(const std::filesystem::path& url, const Accessor& accessor);

    // The key under which an item is coordinated.
    static std::string canonicalKey(const std::filesystem::path& url);
};

}
