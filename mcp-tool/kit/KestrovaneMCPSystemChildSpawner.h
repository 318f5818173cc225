#pragma once

#include "mcp-tool/kit/KestrovaneMCPChildSpawning.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrovane::mcp {

// Forks the child and holds it before its program runs: it leads a process group of its own, has an
// empty signal mask with SIGINT, SIGTERM, SIGHUP and SIGPIPE at their default actions, works in "/",
// and holds descriptors 0 to 2 (shared), 3 (its end of the private socket), 4 (the pipe it waits on)
// and 5 (the verified program file). Once released it executes that very file with its own path as
// the only argument and the fixed environment, so it then holds exactly 0 to 3.
class KestrovaneMCPSystemChildSpawner final : public KestrovaneMCPChildSpawning {
public:
    static constexpr std::array<std::string_view, 3> environment { "LANG=C", "LC_ALL=C", "PATH=/usr/bin:/bin:/usr/sbin:/sbin" };
    static constexpr std::string_view workingDirectory = "/";
    // Where the waiting child holds what it waits on and the file it will run.
    static constexpr int releaseDescriptor = 4;
    static constexpr int programDescriptor = 5;

    KestrovaneMCPSuspendedChild spawnSuspended(const KestrovaneMCPChildLocation&, int privateDescriptor, int parentDescriptor) const override;
};

// Runs the operation with a null-terminated list of zero-terminated copies of the texts; the copies
// live until it returns.
template<typename Operation>
decltype(auto) withMutableCStringArray(const std::vector<std::string>& texts, Operation&& operation)
{
    std::vector<std::string> copies(texts);
    std::vector<char*> pointers;
    pointers.reserve(copies.size() + 1);
    for (auto& copy : copies)
        pointers.push_back(copy.data());
    pointers.push_back(nullptr);
    return std::forward<Operation>(operation)(pointers.data());
}

}
