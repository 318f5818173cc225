#pragma once

#include "platform/fs/FileStatus.h"

#include <functional>

namespace kestrovane::test {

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

// The start of a process launched after everything written so far: a second past the coarse clock that
// file times come from, so that every file written until now is older than that process.
FileTime nextLaunchTime();

// From now on the calling process dies (SIGSYS) at its next rename system call, whichever library
// makes it: for writers that do not go through FileSystem.
void crashAtNextRename();

}
