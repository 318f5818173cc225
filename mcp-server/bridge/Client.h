#pragma once

#include "mcp-server/bridge/AcknowledgementTimers.h"
#include "mcp-server/bridge/BridgeSocket.h"
#include "mcp-server/bridge/ClientTimeouts.h"
#include "mcp-server/bridge/RequestEnvelope.h"
#include "mcp-server/bridge/RequestIdentifiers.h"
#include "mcp-server/bridge/ResponseEnvelope.h"
#include "mcp-server/common/CallContext.h"
#include "platform/fs/FileDescriptor.h"

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kestrovane::mcpserver::bridge {

// Where notices go, one whole line per call; notices are dropped without one.
using NoticeSink = std::function<void(std::string_view line)>;

// Writes each notice to standard error with a single write.
NoticeSink standardErrorNotices();

// The MCP server's one way to its parent: concurrent requests multiplexed over one socket by identifier,
// with bounded concurrency, response deadlines and cancellation of abandoned calls. Any protocol violation
// of the parent fails the whole client at once: the socket closes and every waiting call gets the failure.
class Client {
public:
    using Clock = std::chrono::steady_clock;

    Client(FileDescriptor connection, ClientTimeouts timeouts, NoticeSink diagnostics);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // The contract snapshot, as the raw JSON payload of the parent's answer.
    std::string contract(const common::CallContext& context);
    // The tool outcome, as the raw JSON payload. Empty arguments stand for "{}".
    std::string call(const common::CallContext& context, std::string_view toolName, std::string_view arguments);

    // Fails the client with "Kestrovane bridge closed"; closing a failed client changes nothing.
    void close();
    // Ready once the client has failed or closed.
    std::shared_future<void> done() const { return m_done; }
    // The failure that ended the client, while it has ended.
    std::optional<common::ServerError> err() const;

private:
    struct RequestResult {
        std::optional<ResponseEnvelope> response;
        std::optional<common::ServerError> error;
    };
    // Receives exactly one result: from the read loop or from the failure that took every pending request.
    struct ResultSlot {
        std::mutex mutex;
        std::condition_variable_any ready;
        std::optional<RequestResult> result;
        void deliver(RequestResult delivered);
    };
    struct PendingRequest {
        std::shared_ptr<ResultSlot> slot;
        Clock::time_point deadline;
    };
    using Notices = std::vector<std::string>;

    std::string request(const common::CallContext& context, const RequestEnvelope& envelope);
    std::string awaitResult(const common::CallContext& context, const std::string& id, ResultSlot& slot);
    void giveUp(const std::string& id);
    std::optional<common::ServerError> removePending(const std::string& id);
    std::pair<bool, std::optional<common::ServerError>> cancelPending(const std::string& id);
    void sendCancel(const std::string& target);
    void writeEncoded(std::string_view encoded);
    void expireAcknowledgement(const std::string& id);

    void readLoop();
    std::string readFrame();
    bool dispatch(ResponseEnvelope envelope);
    void fail(const common::ServerError& error);

    // Under m_stateMu.
    void sweepExpiredLocked(Clock::time_point now, Notices& notices);
    void reserveCanceledTargetSlotLocked(Notices& notices);
    std::optional<common::ServerError> updateReadDeadlineLocked();
    common::ServerError classifyReadErrorLocked(const common::ServerError& error, bool inFrame) const;
    common::ServerError closeErrorLocked() const;

    void logNotices(const Notices& notices) const;

    ClientTimeouts m_timeouts;
    NoticeSink m_diagnostics;
    BridgeSocket m_socket;
    RequestIdentifiers m_identifiers;
    std::mutex m_writeMu;
    mutable std::mutex m_stateMu;
    std::map<std::string, PendingRequest> m_pending;
    std::map<std::string, Clock::time_point> m_cancelAcks;
    std::map<std::string, Clock::time_point> m_canceledTargets;
    std::optional<Clock::time_point> m_frameDeadline;
    bool m_closed = false;
    std::optional<common::ServerError> m_closeErr;
    std::promise<void> m_donePromise;
    std::shared_future<void> m_done;
    // Declared last: their threads use everything above and end before it goes.
    AcknowledgementTimers m_timers;
    std::thread m_reader;
};

// A running client over a connected Unix-domain stream socket.
std::unique_ptr<Client> newClientWithDiagnostics(FileDescriptor connection, ClientTimeouts timeouts, NoticeSink diagnostics);

// A running client over the socket the parent left on descriptor 3, with the standard timeouts and
// standard error for notices. Descriptor 3 itself is closed on every path.
std::unique_ptr<Client> newFromInheritedDescriptor();

}
