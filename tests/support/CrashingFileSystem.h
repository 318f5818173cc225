#pragma once

#include "platform/fs/FileSystem.h"

#include <atomic>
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

}
