#pragma once

#include "platform/fs/FileDescriptor.h"

#include <atomic>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace kestrovane {

// A running process pinned by a pidfd and its open /proc/<pid> folder. Everything is read relative
// to that folder, never by path: once the process ends its folder reads nothing, so a number the
// system hands to another process cannot make this handle answer for the newcomer.
class ProcessHandle {
public:
    // Who a process runs as: the real and effective user of its credentials.
    struct Users {
        uid_t real = 0;
        uid_t effective = 0;

        bool operator==(const Users&) const = default;
    };

    // Nothing when the process is gone or cannot be pinned.
    static std::optional<ProcessHandle> open(pid_t);
    static std::optional<ProcessHandle> self();
    // Pins the process of a pidfd already held (one a socket gave for its peer, say) by opening its
    // /proc folder; nothing when it has ended by then.
    static std::optional<ProcessHandle> pin(pid_t, FileDescriptor pidfd);

    ProcessHandle(ProcessHandle&&) noexcept;
    ProcessHandle& operator=(ProcessHandle&&) noexcept;
    ~ProcessHandle();

    pid_t pid() const { return m_pid; }
    // Whether the process has ended (a zombie has).
    bool hasExited() const;
    // Whether the process still runs and takes signals: it has not exited and a null signal reaches it.
    bool stillRuns() const;
    // The users of the process, asked of its pidfd (Linux 6.13 and later): what its "status" entry's
    // "Uid:" line names, without a text to produce and parse. Nothing when this kernel cannot answer so
    // or the process has been reaped; a caller then reads the entry.
    std::optional<Users> users() const;
    // The file the process runs, opened through its exe link for reading; not open when the link
    // cannot be followed (the process has ended, or is not dumpable and not ours to inspect), the
    // open's errno then in *error when one is given.
    FileDescriptor openExecutable(int* error = nullptr) const;
    // The status of that same file, its exe link followed as openExecutable follows it, the file itself
    // not opened; false when the link cannot be followed.
    bool executableStatus(struct stat&) const;
    // What the process holds open at that descriptor number, opened as a path only (O_PATH): nothing is
    // read or waited on, yet fstat tells which file it is. Not open when there is no such descriptor or
    // the process is not ours to inspect.
    FileDescriptor openDescriptor(int number) const;
    // The exe link's text: the path the program ran from, with " (deleted)" once it was removed.
    std::optional<std::string> executableLinkText() const;
    // The link text of what the process holds open at that descriptor number: the path of the file
    // (" (deleted)" once removed); nothing when there is no such descriptor or it is not ours to read.
    std::optional<std::string> descriptorLinkText(int number) const;
    // The text of one small entry of the process's folder ("stat", "status", "comm", "cmdline",
    // "sessionid"), at most the limit in bytes; nothing when it cannot be read or is longer.
    std::optional<std::string> readEntry(const char* name, std::size_t limit = 4096) const;
    // At most the first limit bytes of an entry that may be long ("cmdline").
    std::optional<std::string> readEntryStart(const char* name, std::size_t limit) const;
    // The "stat" entry as readEntry reads it, the entry kept open after its first read: the kernel makes
    // the text anew for each read from the start of the open entry, so a process read again and again
    // (as a peer check does) costs one read each time rather than an open, a read and a close.
    std::optional<std::string> readStatEntry(std::size_t limit = 4096) const;

private:
    std::optional<std::string> linkText(const char* entry) const;

    ProcessHandle(pid_t pid, FileDescriptor pidfd, FileDescriptor folder)
        : m_pid(pid)
        , m_pidfd(std::move(pidfd))
        , m_folder(std::move(folder))
    {
    }

    pid_t m_pid;
    FileDescriptor m_pidfd;
    FileDescriptor m_folder;
    // The entry readStatEntry keeps between its reads; -1 before the first and while a read holds it.
    mutable std::atomic<int> m_statEntry { -1 };
};

}
