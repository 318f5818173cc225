#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace kestrovane::test {

// Gives the test program a mount table of its own, so that the volumes it mounts are seen by nobody
// else and go away with it, however it ends. Only a process that runs no second thread yet can move
// all of itself: call it from a namespace-scope initialiser of the program. Answers why it could not
// (not the super-user, say).
std::optional<std::string> enterPrivateMountTable();

// A small tmpfs volume on a fresh folder of the program's private mount table, unmounted when it goes.
// Everything in the program, its threads included, writes to it as to any folder.
class SmallVolume {
public:
    // `mountTableProblem` is what enterPrivateMountTable answered: without a private table no volume
    // is mounted, so that none could outlive the program.
    SmallVolume(std::size_t bytes, const std::optional<std::string>& mountTableProblem);
    SmallVolume(const SmallVolume&) = delete;
    SmallVolume& operator=(const SmallVolume&) = delete;
    ~SmallVolume();

    // Why there is no volume; the path is then unusable.
    const std::optional<std::string>& problem() const { return m_problem; }
    const std::filesystem::path& path() const { return m_path; }
    // Takes every free byte with a file of its own, as a disk that has filled up.
    void fill() const;

private:
    std::filesystem::path m_path;
    std::optional<std::string> m_problem;
    bool m_mounted = false;
};

}
