#pragma once

#include <string>

namespace kestrovane::mcp {

// Where relative and "~" paths of the tool's requests and replies are resolved, read afresh each time.
namespace KestrovaneProcessDirectories {

// The working directory; throws PosixError when it cannot be read (it was removed, say).
std::string current();
std::string home();

}

}
