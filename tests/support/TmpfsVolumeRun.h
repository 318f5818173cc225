#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace kestrovane::test {

// What the body of a run on a small volume saw, by name, for the test to check in its own process.
using VolumeObservations = std::map<std::string, std::string>;

// A run of a body in a child process that has a mount namespace of its own, with a small tmpfs volume
// (mode 0700) mounted on a fresh private folder. A test can fill a real file system this way without
// touching the machine's mounts: the volume goes away with the child. The child is forked from the
// test, so the body sees the test's memory as it was, and reports back only what it puts in the
// observations; an exception it lets out is reported under "uncaught".
struct TmpfsVolumeRun {
    // Why no volume could be mounted (no permission to make a mount namespace, say); the body did not run.
    std::optional<std::string> problem;
    VolumeObservations observations;

    static TmpfsVolumeRun run(std::size_t bytes,
        const std::function<void(const std::filesystem::path& volume, VolumeObservations&)>& body);
};

// Runs a write that may not fit and notes how it ended: "outcome" is "written" or the code name of the
// file error it threw, with that error's "message", "file" and the "errno" of the system error beneath.
void noteWriteOutcome(VolumeObservations&, const std::function<void()>& write);

}
