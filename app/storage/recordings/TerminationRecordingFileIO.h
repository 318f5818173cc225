#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class FileSystem;
class SharedRecoveryProcessLease;
class UserDefaults;

// The finished recording to keep when the application quits while recording.
struct TerminationRecordingSaveRequest {
    std::filesystem::path outputURL;
    // The kept file's name without its extension, as the recording file-name setting makes names.
    std::string baseName;

    bool operator==(const TerminationRecordingSaveRequest&) const = default;
};

// Something that went wrong without stopping the save, with the description of the error beneath.
struct TerminationRecordingSaveWarning {
    enum class Kind {
        // Source and destination share a volume, but the move failed; the file was copied instead.
        sameVolumeMoveFailed,
        // The copy stands, but the source could not be removed afterwards.
        sourceCleanupDeferred,
    };
    Kind kind = Kind::sameVolumeMoveFailed;
    std::string description;

    bool operator==(const TerminationRecordingSaveWarning&) const = default;
};

struct TerminationRecordingSaveResult {
    std::filesystem::path savedURL;
    // In the order they happened, at most one of each kind.
    std::vector<TerminationRecordingSaveWarning> warnings;

    bool operator==(const TerminationRecordingSaveResult&) const = default;
};

// Keeps the recording of a quit as "<base name>.<ext>" in the folder "Kestrovane" of the user's videos
// folder. Blocking file work, for a worker thread; keeps no state.
namespace TerminationRecordingFileIO {

// Moves the recording when it lies on the destination's volume, else copies it durably through a
// temporary and a commit that never replaces a file, then removes the source. Without a videos folder
// the user's is used; missing folders are created. Throws the first error that stops the save (the
// lease's first, before anything is touched); the source is then where it was, and a temporary that
// was made is gone.
TerminationRecordingSaveResult save(const TerminationRecordingSaveRequest&, const std::optional<std::filesystem::path>& moviesDirectoryURL,
    FileSystem&, SharedRecoveryProcessLease*);
// As above, with the journal defaults of the durable commit given.
TerminationRecordingSaveResult save(const TerminationRecordingSaveRequest&, const std::optional<std::filesystem::path>& moviesDirectoryURL,
    FileSystem&, SharedRecoveryProcessLease*, UserDefaults& recoveryDefaults);

}

}
