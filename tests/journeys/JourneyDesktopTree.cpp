#include "tests/journeys/JourneyDesktop.h"

#include "platform/codeidentity/InstallTreeManifest.h"
#include "tests/support/EnvironmentPath.h"

#include <iostream>

namespace kestrovane::test {

bool JourneyDesktop::moveTree(const std::filesystem::path& to)
{
    std::error_code failed;
    std::filesystem::create_directories(to.parent_path(), failed);
    std::filesystem::rename(m_tree, to, failed);
    if (failed) {
        std::cerr << "the tree could not be moved to " << to << ": " << failed.message() << "\n";
        return false;
    }
    m_tree = to;
    try {
        InstallTreeManifest::verify(m_tree, InstallTreeManifest::builtInPublicKey(), InstallTreeManifest::Unlisted::refusedAnywhere);
    } catch (const InstallTreeError& error) {
        std::cerr << "the moved tree does not match its manifest: " << error.what() << "\n";
        return false;
    }
    return true;
}

bool JourneyDesktop::installTree(const std::filesystem::path& prefix)
{
    if (run({ environmentPath("KV_CMAKE_COMMAND").string(), "--install", environmentPath("KV_BINARY_DIR").string(), "--prefix", prefix.string() },
            "install-prefix")
        != 0)
        return false;
    try {
        InstallTreeManifest::verify(prefix);
    } catch (const InstallTreeError& error) {
        std::cerr << "the tree installed into " << prefix << " does not match its manifest: " << error.what() << "\n";
        return false;
    }
    m_tree = prefix;
    return true;
}

}
