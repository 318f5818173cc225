#pragma once

#include "contract/AutomationWireLimits.h"
#include "mcp-tool/kit/KestrovaneServerPeerAuthenticating.h"
#include "mcp-tool/kit/KestrovaneSocketTransporting.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {
class WorkerPool;
}

namespace kestrovane::mcp {

class KestrovaneSocketOperationState;

// One exchange per connection with the application's automation socket: the socket file is checked,
// the listener authenticated before a byte is written, one request line written and exactly one reply
// line read up to end of stream, all under one deadline. The blocking calls run on the exchange
// queue; the caller waits for their result, and a stop request shuts the connection down at once.
struct KestrovaneDirectSocketTransport final : KestrovaneSocketTransporting {
    // The process-wide queue's name; its threads carry the last part (thread names hold 15 bytes).
    static constexpr std::string_view exchangeQueueLabel = "com.kestrovane.mcp.socket-exchange";
    static constexpr std::string_view exchangeThreadName = "socket-exchange";
    // Eight concurrent tool calls, each with an identity request of its own.
    static constexpr std::size_t exchangeThreads = 16;

    static constexpr std::size_t maximumRequestBytes = AutomationWireLimits::maximumRequestBytes;
    static constexpr std::size_t maximumResponseBytes = AutomationWireLimits::maximumResponseBytes;
    static constexpr std::size_t readChunkBytes = 16384;
    static constexpr std::size_t initialResponseCapacity = 4096;

    KestrovaneDirectSocketTransport() = default;
    KestrovaneDirectSocketTransport(std::optional<std::string> fixedSocketPath, std::shared_ptr<const KestrovaneServerPeerAuthenticating> serverAuthenticator)
        : fixedSocketPath(std::move(fixedSocketPath))
        , serverAuthenticator(std::move(serverAuthenticator))
    {
    }

    // Absent when no configuration was found; every exchange is then unavailable.
    std::optional<std::string> fixedSocketPath;
    std::shared_ptr<const KestrovaneServerPeerAuthenticating> serverAuthenticator;

    std::string exchange(std::string_view request, int timeoutSeconds, std::stop_token = {}) const override;

    // The process's exchange queue. A task that runs on it (a bridge call, say) makes its exchanges
    // itself, at once: the blocking calls run on the queue all the same, without a second task waiting
    // for a first.
    static WorkerPool& exchangeQueue();

    // The steps run on the exchange queue, in the order the exchange takes them.
    static std::string exchangeSynchronously(std::string_view request, const std::string& socketPath, int timeoutSeconds,
        const KestrovaneServerPeerAuthenticating&, KestrovaneSocketOperationState&);
    // The socket file itself, not followed: a socket of this user with no group or other access.
    static void validateEndpoint(const std::string& socketPath);
    static void wait(int fd, short events, std::uint64_t deadline, const KestrovaneSocketOperationState&);
    static void writeAll(std::string_view bytes, int fd, std::uint64_t deadline, KestrovaneSocketOperationState&);
    static std::string readResponse(int fd, std::uint64_t deadline, const KestrovaneSocketOperationState&);
};

}
