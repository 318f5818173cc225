#include "mcp-tool/kit/tests/KitTestTree.h"

#include "tests/support/EnvironmentPath.h"
#include "tests/support/InstallTreeFixture.h"

#include <fstream>

namespace kestrovane::mcp::test {

namespace fs = std::filesystem;

KitTestTree::KitTestTree(std::string_view identifier, std::string_view publisherID)
    : path(fs::canonical(folder.path()) / "Kestrovane")
{
    kestrovane::test::makeInstallTree(path, identifier);
    kestrovane::test::installProgram(path, "kestrovane", kestrovane::test::environmentPath("KV_KIT_TEST_PROGRAM"));
    kestrovane::test::installProgram(path, "kestrovane-mcp", "/bin/true");
    kestrovane::test::installProgram(path, "kestrovane-mcp-server");
    kestrovane::test::writeInstallManifest(path, publisherID);
}

void alterInPlace(const fs::path& file)
{
    std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
    stream.seekg(-1, std::ios::end);
    char last = 0;
    stream.get(last);
    stream.seekp(-1, std::ios::end);
    stream.put(static_cast<char>(last ^ 0x55));
}

}
