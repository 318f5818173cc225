#pragma once

#include <functional>
#include <mutex>

namespace kestrovane::mcp {

// What one exchange shares between the waiting caller, the worker that makes the blocking calls and
// the cancellation handler. The worker alone opens and closes the connection; cancellation only shuts
// a registered descriptor down, so it never touches a closed or reused descriptor number. The lock is
// held for the fields and the shutdown call only, never across a blocking call.
class KestrovaneSocketOperationState {
public:
    using ShutdownDescriptor = std::function<void(int fd)>;

    // Shuts the descriptor down in both directions, which wakes a worker blocked in poll.
    static void shutdownBothDirections(int fd);

    explicit KestrovaneSocketOperationState(ShutdownDescriptor = shutdownBothDirections);
    KestrovaneSocketOperationState(const KestrovaneSocketOperationState&) = delete;
    KestrovaneSocketOperationState& operator=(const KestrovaneSocketOperationState&) = delete;

    // The cancellation handler: marks the exchange cancelled for good and shuts its connection down
    // while one is registered. Callable from any thread, any number of times.
    void cancel();
    bool cancelled() const;
    // Throws CancellationError once the exchange is cancelled.
    void throwIfCancelled() const;

    // Registers the worker's fresh descriptor; false, registering nothing, when the exchange is already
    // cancelled (the worker then closes it itself).
    bool registerDescriptor(int fd);
    // The worker's clean-up: unregisters the descriptor and closes it, when it is still the registered one.
    void closeRegistered(int fd);
    // The registered descriptor, or -1.
    int fd() const;

    // Set at the first byte of the request written; never cleared.
    void markSent();
    bool sent() const;

private:
    mutable std::mutex m_lock;
    ShutdownDescriptor m_shutdownDescriptor;
    int m_fd = -1;
    bool m_cancelled = false;
    bool m_sent = false;
};

}
