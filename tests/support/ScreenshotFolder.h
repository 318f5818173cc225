#pragma once

#include <cstdlib>
#include <filesystem>

namespace kestrovane::test {

// Where view tests leave the pictures they take, for a person to look at: the build tree's folder that
// the test runner names in KV_SCREENSHOT_DIR, else one in the temporary folder. It is read when the
// test runs rather than built in, so that the objects of the test programs name no path of the build
// tree and a clone in another folder finds them in the compiler cache.
inline std::filesystem::path screenshotFolder()
{
    if (const char* folder = std::getenv("KV_SCREENSHOT_DIR"); folder && *folder)
        return folder;
    return std::filesystem::temp_directory_path() / "kestrovane-screenshots";
}

}
