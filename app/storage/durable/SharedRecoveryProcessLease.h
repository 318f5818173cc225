#pragma once

#include "platform/error/Error.h"
#include "platform/fs/FileDescriptor.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace kestrovane {

class FileSystem;
struct FileStatus;

// Makes one running copy of the application the owner of the recovery storage (the journals, the
// ledgers, the recovery notices and the hidden files they describe) through an exclusive flock on a
// lock file in the private support folder. Acquired once at launch; the launch recovery runs under it,
// and only when that succeeds does the lease become ready. Both gates fail closed: a process that
// cannot show it owns intact lease files is refused, and a failed lease stays failed until relaunch.
class SharedRecoveryProcessLease {
public:
    class LeaseError : public Error {
    public:
        enum class Kind { ownedByAnotherProcess, startupInProgress, recoveryInProgress, unavailable };

        // The entry of the storage that a safety check refused, and why.
        struct Refusal {
            enum class Reason { notPlain, foreignOwner, writableByOthers, accessList };

            std::filesystem::path path;
            Reason reason = Reason::notPlain;
            bool isFile = false;

            bool operator==(const Refusal&) const = default;
        };

        explicit LeaseError(Kind, std::optional<std::int32_t> ownerPID = std::nullopt);
        // The storage is unavailable because a check refused that entry; the description stays
        // unavailable's own.
        static LeaseError refused(Refusal);

        Kind kind() const noexcept { return m_kind; }
        std::optional<std::int32_t> ownerPID() const noexcept { return m_ownerPID; }
        const std::optional<Refusal>& refusal() const noexcept { return m_refusal; }
        // What a person is told when the storage could not be used at all: the refused entry and why,
        // when a check named one; otherwise the description.
        std::string explanation() const;
        bool operator==(const LeaseError& other) const
        {
            return m_kind == other.m_kind && (m_kind != Kind::ownedByAnotherProcess || m_ownerPID == other.m_ownerPID);
        }

    private:
        Kind m_kind;
        std::optional<std::int32_t> m_ownerPID;
        std::optional<Refusal> m_refusal;
    };

    enum class Phase { idle, waiting, recovering, ready, failed };

    struct State {
        Phase phase = Phase::idle;
        std::optional<std::int32_t> waitingFor; // the owner read from the lock file, while waiting

        bool operator==(const State&) const = default;
    };

    // The launch recovery: runs once the lock is held; throwing leaves the lease failed.
    using Recovery = std::function<void()>;
    // Completes when start-up has ended, whether or not the lease became ready.
    using StartupTask = std::shared_future<void>;

    static constexpr const char* sharedLockFilename = ".shared-recovery-process.lock";

    // The process-wide lease on the support folder. Lives until the process exits.
    static SharedRecoveryProcessLease& shared();

    // Stores the storage root in its canonical spelling; touches no file.
    SharedRecoveryProcessLease(const std::filesystem::path& storageRootURL, std::string lockFilename);
    SharedRecoveryProcessLease(const std::filesystem::path& storageRootURL, std::string lockFilename, FileSystem&);
    // Waits for start-up to end (a start-up still waiting for another process's lock keeps waiting),
    // then unlocks and closes the lease files.
    ~SharedRecoveryProcessLease();
    SharedRecoveryProcessLease(const SharedRecoveryProcessLease&) = delete;
    SharedRecoveryProcessLease& operator=(const SharedRecoveryProcessLease&) = delete;

    // Starts acquisition and recovery on a thread of their own, once: a later call returns the first
    // task and never runs its own recovery.
    StartupTask start(Recovery);
    std::optional<StartupTask> startupTask() const;

    // Before new work that will create or change recovery state: passes only when ready.
    void requireReadyForNewOperation();
    // Immediately before a change of recovery state: passes while recovering and when ready.
    void requireMutationOwnership();
    // The descriptor of the open storage folder, read under the state lock, for file work relative to
    // it; negative while the lease is not usable. The lease keeps owning it.
    int rootDescriptor() const;

    State state() const;
    std::optional<std::int32_t> ownerPIDHint() const;
    // Why the start-up failed before the launch recovery could run: the lease files were refused or
    // could not be reached. Nothing while start-up runs, once the recovery has run, or when it succeeded.
    std::optional<LeaseError> acquisitionFailure() const;
    const std::filesystem::path& storageRootURL() const { return m_storageRootURL; }
    const std::string& lockFilename() const { return m_lockFilename; }

    // The owner record written into the lock file: "pid=<id>\nchannel=<name>\n", the name reduced to
    // letters, digits and white space and cut to 64 characters.
    static std::string ownerRecord(std::int32_t pid, const std::string& directoryName);
    // The owner named by the first non-empty line of a lock file's first 512 bytes, if it names one.
    static std::optional<std::int32_t> parseOwnerPID(std::string_view bytes);

private:
    void runStartup(const Recovery&);
    void acquire();
    void fail(const std::string& description);
    void requirePhase(bool passWhileRecovering);
    void revalidate();

    // Opening, checking and hardening the lease files.
    FileDescriptor openStorageRoot();
    FileDescriptor openFolderInWalk(int parent, const std::string& name);
    FileDescriptor openOrCreatePrivateDirectory(int parent, const std::string& name, const std::filesystem::path& url);
    FileDescriptor openLockFile(int root);
    std::filesystem::path trustedBase() const;
    void validateReadOnly(int root, int lock);
    void validateStrict(int root, int lock);
    void hardenAndValidate(int root, int lock);
    void checkPlatformDirectory(int fd, const std::filesystem::path& url, const std::string& role);
    void checkPrivateDirectory(int fd, const std::filesystem::path& url, bool strict, const std::string& role);
    void checkLockFile(int fd, int root, bool strict);
    std::optional<std::int32_t> readOwnerPID(int lock);
    void writeOwnerMetadata(int lock);

    FileSystem& m_fileSystem;
    const std::filesystem::path m_storageRootURL;
    const std::string m_lockFilename;

    mutable std::mutex m_stateLock;
    State m_state;
    std::optional<std::int32_t> m_ownerPIDHint;
    std::optional<LeaseError> m_acquisitionFailure;
    int m_rootDescriptor = -1;
    int m_lockDescriptor = -1;
    std::optional<StartupTask> m_startupTask;
    std::thread m_startupThread;
};

// Whether new work may start now: without a lease there is nothing to wait for, and a lease that is
// not ready is an answer here, not an error.
bool permitsNewOperation(SharedRecoveryProcessLease*);

}
