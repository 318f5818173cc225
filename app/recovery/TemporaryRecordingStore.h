#pragma once

#include <filesystem>
#include <optional>

namespace kestrovane {

class SharedRecoveryProcessLease;

// The folder in which every recording is written before it becomes part of a project:
// "TemporaryRecordings" in the application's cache folder ("$XDG_CACHE_HOME/Kestrovane"), apart from
// the support folder that holds the journals, the ledger and the drafts. A plain value, cheap to make;
// every answer reads the disk afresh. Recordings count only with the extension "mov".
class TemporaryRecordingStore {
public:
    // The default folder and the shared recovery lease.
    TemporaryRecordingStore();
    // A custom folder is the recordings folder itself; without a lease nothing is checked.
    TemporaryRecordingStore(std::optional<std::filesystem::path> customDirectoryURL, SharedRecoveryProcessLease*);

    // With createIfNeeded, requires mutation ownership of the lease first (its error is thrown) and
    // creates the folder with its parents; without, it only computes the path.
    std::filesystem::path recordingsDirectoryURL(bool createIfNeeded) const;

    // Whether the standardized path lies inside the standardized folder, at any depth (the folder
    // itself does not). Symbolic links are not resolved; creates nothing and never fails.
    bool isTemporaryRecordingURL(const std::filesystem::path&) const;

    const std::optional<std::filesystem::path>& customDirectoryURL() const { return m_customDirectoryURL; }

private:
    std::optional<std::filesystem::path> m_customDirectoryURL;
    SharedRecoveryProcessLease* m_lease = nullptr;
};

}
