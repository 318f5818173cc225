#pragma once

#include "contract/AutomationJSONValue.h"
#include "mcp-tool/kit/KestrovanePrivateRPC.h"
#include "mcp-tool/kit/KestrovanePrivateRPCExecutionStore.h"
#include "mcp-tool/kit/KestrovaneToolExecutor.h"
#include "platform/exec/WorkerPool.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace kestrovane::mcp {

class KestrovanePrivateRPCCallTask;
class KestrovanePrivateRPCChannel;

// The tool's end of the private bridge in mcp mode: answers the MCP server child's contract requests
// with the snapshot, runs each admitted tool call as a task of its own on long-lived call workers
// (never a thread per call) through the executor, and acknowledges cancels. At most eight calls run at
// once, each request id is served once, and a bridge serves at most 65536 ids. A server serves one
// bridge and is not restarted.
//
// Frames are read on the call workers too, one read at a time and each frame handled before the next
// is read: the worker that reads a call hands the reading on to another and runs the call itself, so a
// call starts on the thread that read it, with no hand-over, while the next frame is read meanwhile.
class KestrovanePrivateRPCServer {
public:
    static constexpr const char* readQueueLabelPrefix = "com.kestrovane.mcp.private-rpc-read.";

    // The label of a fresh read queue: the prefix and a new upper-case UUID.
    static std::string freshReadQueueLabel();

    // The reading and the calls run on the workers given, which the server must outlive and which must
    // hold a thread for each call that may run at once and one for the reading (the composition gives
    // the socket exchange queue, on which a call makes its exchanges itself); else on workers of the
    // server's own.
    static constexpr std::size_t workersNeeded = KestrovanePrivateRPCExecutionStore::maximumActiveCalls + 1;
    KestrovanePrivateRPCServer(std::shared_ptr<KestrovanePrivateRPCChannel>, KestrovaneToolExecutor, AutomationJSONValue contract,
        std::string readQueueLabel = freshReadQueueLabel(), WorkerPool* callWorkers = nullptr);
    // Stops the calls that still run and closes the channel.
    ~KestrovanePrivateRPCServer();
    KestrovanePrivateRPCServer(const KestrovanePrivateRPCServer&) = delete;
    KestrovanePrivateRPCServer& operator=(const KestrovanePrivateRPCServer&) = delete;

    // Serves the bridge until it ends; called once. Returns when the peer ended the stream between frames
    // or the channel was closed; throws CancellationError when the token's stop was requested, and
    // otherwise the failure that ended the bridge (a ProtocolError or the encoder's CodingError). Every
    // call task and the reading have ended, and the descriptor is closed, when it returns.
    void run(std::stop_token = {});

    // Asks the channel to close, which ends a pending read; any thread.
    void requestStop();
    // requestStop(), then cancels the calls and waits for them; their answers are dropped.
    void stop();

    const std::string& readQueueLabel() const { return m_readQueueLabel; }

private:
    enum class CallsToJoin { ended, all };

    using CallTask = std::shared_ptr<KestrovanePrivateRPCCallTask>;

    void serve(const std::stop_token&);
    void read(const std::stop_token&);
    // The call the frame admits, for the reader to run once it has handed the reading on; none else.
    CallTask receive(const std::string& frame);
    CallTask receiveCall(const KestrovanePrivateRPC::CallRequest&);
    void claimRequestID(const std::string& id);
    CallTask startCall(const KestrovanePrivateRPC::CallRequest&);
    void executeCall(const KestrovanePrivateRPC::CallRequest&, const std::stop_token&);
    void joinCalls(CallsToJoin);

    static constexpr const char* callWorkerName = "kv-rpc-call";

    // First, so that they go last: every task on them has ended by then.
    std::unique_ptr<WorkerPool> m_ownCallWorkers;
    WorkerPool& m_callWorkers;
    std::shared_ptr<KestrovanePrivateRPCChannel> m_channel;
    KestrovaneToolExecutor m_executor;
    AutomationJSONValue m_contract;
    KestrovanePrivateRPCExecutionStore m_executions;
    std::string m_readQueueLabel;
    std::mutex m_readingLock;
    std::condition_variable m_readingEnded;
    bool m_readingDone = false;
    // What ended the reading, when it was no clean end.
    std::exception_ptr m_readingFailure;
    // Every call task not yet waited for; waiting happens here only, never in the call's own task.
    std::mutex m_callTasksLock;
    std::vector<std::shared_ptr<KestrovanePrivateRPCCallTask>> m_callTasks;
};

}
