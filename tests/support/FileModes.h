#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace kestrovane::test {

// The permission bits of a file or folder, not following a symbolic link; a failed lstat fails the case.
inline mode_t modeOf(const std::filesystem::path& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

}
