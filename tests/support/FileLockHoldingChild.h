#pragma once

#include <filesystem>
#include <sys/types.h>

namespace kestrovane::test {

// A child process that opens a file (creating it with mode 0600) and holds an exclusive flock on it
// until the owner lets go or goes away.
class FileLockHoldingChild {
public:
    explicit FileLockHoldingChild(const std::filesystem::path& lockFile);
    ~FileLockHoldingChild();
    FileLockHoldingChild(const FileLockHoldingChild&) = delete;
    FileLockHoldingChild& operator=(const FileLockHoldingChild&) = delete;

    // Whether the child took the lock.
    bool holds() const { return m_holds; }
    // Ends the child, which drops the lock, and waits for it.
    void letGo();

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_holds = false;
};

// Whether another process can take an exclusive flock on the file right now.
bool anotherProcessCanLock(const std::filesystem::path& lockFile);

}
