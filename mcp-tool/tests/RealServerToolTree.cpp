#include "mcp-tool/tests/RealServerToolTree.h"

#include "tests/support/EnvironmentPath.h"
#include "tests/support/InstallTreeFixture.h"

namespace kestrovane::mcp::test {

RealServerToolTree::RealServerToolTree()
{
    kestrovane::test::installProgram(path, child().filename().string(), kestrovane::test::environmentPath("KV_MCP_SERVER"));
}

}
