#pragma once

#include <filesystem>

namespace kestrovane {

// The folders an update keeps beside an install tree, on its volume so that a swap is one rename:
// the staged new tree, and the previous tree kept for a rollback until the new one has started.
namespace InstallTreeSiblings {

// "<parent>/.<name>.update-staging"
std::filesystem::path stagingFolder(const std::filesystem::path& installation);
// "<parent>/.<name>.previous"
std::filesystem::path previousFolder(const std::filesystem::path& installation);

}

}
