#pragma once

#include "platform/fs/AtomicRenameCapabilities.h"
#include "platform/fs/LeftoverTemporaryNames.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kestrovane {

class FileSystem;

// Linux cannot be asked which rename modes a mount supports. This probe finds out by trying them:
// two scratch folders are created inside a folder the caller owns on that mount, renamed without
// replacing and exchanged, and removed again. The answer is kept per mount (device and mount id),
// so each mount is probed once per probe object.
class AtomicRenameCapabilityProbe {
public:
    // The process's probe, whose answers all commits share.
    static AtomicRenameCapabilityProbe& shared();

    // The capabilities of the mount that holds `volumeDirectory`, probed inside `scratchDirectory`,
    // which must lie on that same mount. Empty, and not remembered, when the probe cannot run (the
    // two folders lie on different mounts, the scratch folder is not writable, an unexpected error).
    // Never fails.
    AtomicRenameCapabilities capabilities(int volumeDirectory, int scratchDirectory, FileSystem&);

    // Whether an answer for the mount holding the folder is remembered.
    bool hasAnswer(int directory) const;

    // The scratch folders are ".kestrovane-rename-probe-<UUID>-a", "-b" and "-c". A process that ends
    // during a probe leaves them in the scratch folder, empty; these are their names.
    static constexpr std::string_view scratchPrefix = ".kestrovane-rename-probe-";
    static bool isScratchName(std::string_view name);
    static LeftoverTemporaryNames leftoverScratchFolders();

    struct MountKey {
        std::uint64_t device = 0;
        std::uint64_t mountID = 0;

        auto operator<=>(const MountKey&) const = default;
    };
    // The device and mount id of the mount holding an open descriptor; none when statx cannot tell.
    static std::optional<MountKey> mountKey(int fd);

private:
    std::optional<AtomicRenameCapabilities> probe(int scratchDirectory, FileSystem&);

    mutable std::mutex m_mutex;
    std::map<MountKey, AtomicRenameCapabilities> m_answers;
};

}
