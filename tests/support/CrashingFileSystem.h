#pragma once

#include "platform/fs/FileSystem.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>

namespace kestrovane::test {

// The real file system for a child process that is to end the way a crash ends it: the process kills
// itself (SIGKILL, so nothing is flushed or cleaned up) just before the chosen call is made.
class CrashingFileSystem : public FileSystem {
public:
    // Never crashes; counts the calls, so that a test can spread crash points over an operation.
    CrashingFileSystem() = default;
    // Crashes before the nth call of any kind, counted from 1.
    explicit CrashingFileSystem(int crashBeforeCall);
    // Crashes before the first call of this kind whose name contains the text.
    explicit CrashingFileSystem(FileCall, std::string nameContains = {});

    int calls() const { return m_calls; }

protected:
    int injectedError(FileCall, std::string_view name) override;

private:
    int m_crashBeforeCall = 0;
    std::optional<FileCall> m_crashCall;
    std::string m_nameContains;
    std::atomic<int> m_calls = 0;
};

// How a child process ended.
struct ChildEnd {
    bool killed = false; // by a signal
    int signal = 0;
    int exitCode = 0;

    bool finished() const { return !killed && exitCode == 0; }
};

// Runs the body in a forked child and waits for it. The child exits with 0 when the body returns and
// with 1 when it throws; a crash shows as the signal that ended it.
ChildEnd runInChild(const std::function<void()>& body);

// From now on the calling process dies (SIGSYS) at its next rename system call, whichever library
// makes it: for writers that do not go through FileSystem.
void crashAtNextRename();

}
