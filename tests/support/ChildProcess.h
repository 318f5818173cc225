#pragma once

#include "platform/fs/FileStatus.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kestrovane::test {

// How a child process ended.
struct ChildEnd {
    bool killed = false; // by a signal
    int signal = 0;
    int exitCode = 0;

    bool finished() const { return !killed && exitCode == 0; }
};

// Waits for the child to end, however long it takes.
ChildEnd waitForChild(pid_t);

// A program started with a pipe on its descriptor 3, and the first line it wrote there (without the
// line feed): empty when it closed the pipe or ended first, or when nothing came within the time given.
struct ReportingChild {
    pid_t pid = -1; // -1 when it could not be started
    std::string firstLine;
};
// The program is looked up on PATH unless it holds a slash. Each "NAME=value" of `environment` replaces
// or joins the variable of this process's environment that the child gets.
ReportingChild spawnReportingOnDescriptorThree(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
    int timeoutMilliseconds);

// Starts a fixture's daemon that the kernel ends (SIGKILL) when the thread that started it ends, and so
// when the test program ends however it ends: a crash, or the runner's time-out. `environment` is the
// whole environment it gets; its standard output and error go to the files given (appended; /dev/null
// when empty). Start it from the thread that outlives it, as a test's own. -1 when it could not start.
pid_t spawnDaemon(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
    const std::string& standardOutput = {}, const std::string& standardError = {});

// Asks a child to end (SIGTERM), waits the seconds given for it, then kills it, and reaps it.
void endChild(pid_t, double patienceSeconds = 10);

// Starts a daemon fixture in a child program that then dies without stopping it, as a crashing test
// program would (the start answers the daemon's process, or -1), and answers whether the daemon ended
// too within ten seconds; one that did not is killed.
bool daemonEndsWithCrashedProgram(const std::function<pid_t()>& startDaemon);

// Runs the body in a forked child and waits for it. The child exits with 0 when the body returns and
// with 1 when it throws; a crash shows as the signal that ended it.
ChildEnd runInChild(const std::function<void()>& body);

// The start of a process launched after everything written so far: a second past the coarse clock that
// file times come from, so that every file written until now is older than that process.
FileTime nextLaunchTime();

// From now on the calling process dies (SIGSYS) at its next rename system call, whichever library
// makes it: for writers that do not go through FileSystem.
void crashAtNextRename();

// From now on every socket() call of the calling thread fails with the error number; other threads,
// and the sanitizers' own pipes, are untouched. For a thread the test starts and ends.
void failSocketCreationOnThisThread(int errorNumber);

}
