#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_set>

namespace kestrovane::mcp {

class KestrovanePrivateRPCCallTask;

// The request ids and running calls of one private bridge. Every operation runs under the one lock,
// so claim, admit, attach, cancel, finish and shutdown never overlap; shutdown waits for the calls
// without holding it, so that their finishCall can run meanwhile.
class KestrovanePrivateRPCExecutionStore {
public:
    static constexpr std::size_t maximumRequestIDs = 65536;
    static constexpr std::size_t maximumActiveCalls = 8;

    enum class Claim { claimed, duplicate, exhausted, shuttingDown };

    Claim claim(const std::string& requestID);
    // Whether the call may run: not while shutting down, nor when eight calls are active.
    bool admitCall(const std::string& id);
    // Keeps the task of an active call, cancelling it at once when a cancel came first; the task of a
    // call that is no longer active, or of any call during shutdown, is cancelled.
    void attach(std::shared_ptr<KestrovanePrivateRPCCallTask>, const std::string& id);
    // Whether the id named an active call, which is then cancelled; any other id changes nothing.
    bool cancel(const std::string& id);
    void finishCall(const std::string& id);
    // The first call cancels every call and waits for each; a later call waits for the calls still
    // attached. The ids seen stay claimed.
    void shutdown();

private:
    std::mutex m_lock;
    // Looked up for every request of a bridge's lifetime, in no order: a hash set.
    std::unordered_set<std::string> m_seenRequestIDs;
    std::set<std::string> m_activeCallIDs;
    std::map<std::string, std::shared_ptr<KestrovanePrivateRPCCallTask>> m_tasks;
    std::set<std::string> m_cancelledCallIDs;
    bool m_shuttingDown = false;
};

}
