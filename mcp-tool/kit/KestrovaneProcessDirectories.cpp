#include "mcp-tool/kit/KestrovaneProcessDirectories.h"

#include "platform/fs/PosixError.h"
#include "platform/paths/Paths.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

namespace kestrovane::mcp::KestrovaneProcessDirectories {

std::string current()
{
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            throw PosixError(errno, "getcwd", "the working directory");
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

std::string home()
{
    return Paths::homeDirectory().string();
}

}
