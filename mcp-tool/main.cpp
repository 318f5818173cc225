#include "mcp-tool/KestrovaneMCPMain.h"

int main(int argc, char** argv)
{
    return kestrovane::mcp::KestrovaneMCPMain::main(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
