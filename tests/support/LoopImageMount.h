#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kestrovane::test {

// Makes an ext2 image of a folder's contents, attaches it read-only to a loop device that goes away
// when unmounted, and mounts it read-only, as a distribution image is; answers why it could not. Needs
// the super-user; meant for the body of a TmpfsVolumeRun, whose mount namespace takes the mount away.
std::optional<std::string> mountReadOnlyImage(const std::filesystem::path& contents, const std::filesystem::path& image,
    const std::filesystem::path& mountPoint);

}
