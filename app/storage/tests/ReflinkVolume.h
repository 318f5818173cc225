#pragma once

#include "tests/support/TemporaryDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace kestrovane::test {

// A small btrfs volume in an image file, loop-mounted for the length of a test suite, so that clones
// that share extents run for real. Where the image cannot be made or mounted (no btrfs tools, no
// loop devices, not allowed to mount) it reports why and the tests skip.
class ReflinkVolume {
public:
    ReflinkVolume()
    {
        auto image = (m_folder / "volume.img").native();
        m_mountPoint = m_folder / "mount";
        std::filesystem::create_directory(m_mountPoint);
        if (!run("truncate -s 128M '" + image + "'") || !run("mkfs.btrfs -q '" + image + "' >/dev/null 2>&1")) {
            m_problem = "btrfs tools are missing";
            return;
        }
        if (!run("mount -o loop '" + image + "' '" + m_mountPoint.native() + "' >/dev/null 2>&1")) {
            m_problem = "loop mounting is not allowed here";
            return;
        }
        m_mounted = true;
    }
    ~ReflinkVolume()
    {
        if (m_mounted)
            run("umount '" + m_mountPoint.native() + "' >/dev/null 2>&1");
    }
    ReflinkVolume(const ReflinkVolume&) = delete;
    ReflinkVolume& operator=(const ReflinkVolume&) = delete;

    // Why the volume is missing; nothing when it is mounted.
    const std::optional<std::string>& problem() const { return m_problem; }
    const std::filesystem::path& root() const { return m_mountPoint; }

private:
    static bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

    TemporaryDirectory m_folder;
    std::filesystem::path m_mountPoint;
    std::optional<std::string> m_problem;
    bool m_mounted = false;
};

}
