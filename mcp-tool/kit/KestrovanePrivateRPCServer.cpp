#include "mcp-tool/kit/KestrovanePrivateRPCServer.h"

#include "contract/AutomationContractRegistry.h"
#include "mcp-tool/kit/KestrovaneBridgeError.h"
#include "mcp-tool/kit/KestrovanePrivateRPCCallTask.h"
#include "mcp-tool/kit/KestrovanePrivateRPCChannel.h"
#include "platform/error/CancellationError.h"
#include "platform/error/ErrorDescription.h"
#include "platform/uuid/Uuid.h"

#include <algorithm>

namespace kestrovane::mcp {

using KestrovanePrivateRPC::ProtocolError;
using Claim = KestrovanePrivateRPCExecutionStore::Claim;

namespace {

bool isContractTool(const std::string& tool)
{
    const auto name = enumFromRawValue<AutomationMCPToolName>(tool);
    return name && AutomationContractRegistry::tool(*name);
}

std::string exhaustedDetails()
{
    return "This Kestrovane MCP bridge has used all " + std::to_string(KestrovanePrivateRPCExecutionStore::maximumRequestIDs)
        + " of its lifetime request ids, so no further request can be answered on it. Reconnect to start a new helper"
          " process; no Kestrovane state was changed by this request.";
}

bool isClosed(const ProtocolError& error)
{
    return error.kind() == ProtocolError::Case::closed;
}

}

std::string KestrovanePrivateRPCServer::freshReadQueueLabel()
{
    return readQueueLabelPrefix + Uuid::random().string();
}

KestrovanePrivateRPCServer::KestrovanePrivateRPCServer(std::shared_ptr<KestrovanePrivateRPCChannel> channel, KestrovaneToolExecutor executor,
    AutomationJSONValue contract, std::string readQueueLabel, WorkerPool* callWorkers)
    : m_ownCallWorkers(callWorkers ? nullptr : std::make_unique<WorkerPool>(workersNeeded, callWorkerName))
    , m_callWorkers(callWorkers ? *callWorkers : *m_ownCallWorkers)
    , m_channel(std::move(channel))
    , m_executor(std::move(executor))
    , m_contract(std::move(contract))
    , m_readQueueLabel(std::move(readQueueLabel))
{
}

KestrovanePrivateRPCServer::~KestrovanePrivateRPCServer()
{
    stop();
    m_channel->closeDescriptor();
}

void KestrovanePrivateRPCServer::run(std::stop_token stop)
{
    std::exception_ptr failure;
    {
        std::stop_callback closeOnStop(stop, [this] { requestStop(); });
        try {
            serve(stop);
        } catch (...) {
            failure = std::current_exception();
        }
        // Calls ending by their cancellation can still answer here, unless the channel was asked to close.
        m_executions.shutdown();
    }
    joinCalls(CallsToJoin::all);
    m_channel->closeDescriptor();
    if (failure)
        std::rethrow_exception(failure);
    if (stop.stop_requested())
        throw CancellationError();
}

void KestrovanePrivateRPCServer::serve(const std::stop_token& stop)
{
    m_callWorkers.submit([this, stop] { read(stop); });
    std::unique_lock lock(m_readingLock);
    m_readingEnded.wait(lock, [this] { return m_readingDone; });
    if (m_readingFailure)
        std::rethrow_exception(m_readingFailure);
}

void KestrovanePrivateRPCServer::read(const std::stop_token& stop)
{
    std::exception_ptr failure;
    try {
        while (!stop.stop_requested()) {
            const auto frame = m_channel->readFrame();
            if (!frame)
                break;
            if (const auto call = receive(*frame)) {
                // The call is attached, so a cancel read from here on reaches it.
                try {
                    m_callWorkers.submit([this, stop] { read(stop); });
                } catch (...) {
                    // The bridge ends; an attached call must still end for the shutdown to finish.
                    call->cancel();
                    call->run();
                    throw;
                }
                call->run();
                return;
            }
        }
    } catch (const ProtocolError& error) {
        if (!isClosed(error))
            failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    std::lock_guard lock(m_readingLock);
    m_readingFailure = failure;
    m_readingDone = true;
    m_readingEnded.notify_all();
}

void KestrovanePrivateRPCServer::requestStop()
{
    m_channel->requestClose();
}

void KestrovanePrivateRPCServer::stop()
{
    requestStop();
    m_executions.shutdown();
    joinCalls(CallsToJoin::all);
}

KestrovanePrivateRPCServer::CallTask KestrovanePrivateRPCServer::receive(const std::string& frame)
{
    KestrovanePrivateRPC::Request request;
    try {
        request = KestrovanePrivateRPC::parseRequest(frame);
    } catch (const ProtocolError&) {
        const auto id = KestrovanePrivateRPC::requestIDIfRecoverable(frame);
        if (!id)
            throw;
        claimRequestID(*id);
        // The parse error's own text stays here: the child needs to know only that the request was refused.
        m_channel->write(KestrovanePrivateRPC::failure(*id, "invalid_private_request", "The private bridge request was rejected."));
        return nullptr;
    }
    claimRequestID(KestrovanePrivateRPC::requestID(request));
    if (const auto* contract = std::get_if<KestrovanePrivateRPC::ContractRequest>(&request)) {
        m_channel->write(KestrovanePrivateRPC::success(contract->id, m_contract));
    } else if (const auto* call = std::get_if<KestrovanePrivateRPC::CallRequest>(&request)) {
        return receiveCall(*call);
    } else {
        const auto& cancel = std::get<KestrovanePrivateRPC::CancelRequest>(request);
        m_executions.cancel(cancel.targetID);
        m_channel->write(KestrovanePrivateRPC::success(cancel.id, AutomationJSONValue::Object {}));
    }
    return nullptr;
}

KestrovanePrivateRPCServer::CallTask KestrovanePrivateRPCServer::receiveCall(const KestrovanePrivateRPC::CallRequest& call)
{
    if (!isContractTool(call.tool)) {
        const auto refusal = KestrovaneBridgeError::unknownTool(call.tool);
        m_channel->write(KestrovanePrivateRPC::failure(call.id, std::string(refusal.rawValue(refusal.code())), refusal.message()));
        return nullptr;
    }
    if (!m_executions.admitCall(call.id)) {
        m_channel->write(KestrovanePrivateRPC::failure(call.id, "too_many_calls", "Kestrovane allows at most eight concurrent MCP calls."));
        return nullptr;
    }
    return startCall(call);
}

void KestrovanePrivateRPCServer::claimRequestID(const std::string& id)
{
    switch (m_executions.claim(id)) {
    case Claim::claimed:
        return;
    case Claim::shuttingDown:
        throw ProtocolError::closed();
    case Claim::duplicate:
        throw ProtocolError::invalidEnvelope("duplicate request id");
    case Claim::exhausted:
        try {
            m_channel->write(KestrovanePrivateRPC::failure(id, "bridge_request_ids_exhausted",
                "This Kestrovane MCP bridge cannot accept another request. Reconnect and retry.", exhaustedDetails()));
        } catch (...) {
            // The bridge ends either way; the refusal is only a courtesy to the child.
        }
        throw ProtocolError::requestIDsExhausted();
    }
}

KestrovanePrivateRPCServer::CallTask KestrovanePrivateRPCServer::startCall(const KestrovanePrivateRPC::CallRequest& call)
{
    joinCalls(CallsToJoin::ended);
    auto task = std::make_shared<KestrovanePrivateRPCCallTask>([this, call](std::stop_token stop) {
        // A call cancelled before its work began ends without an answer.
        if (!stop.stop_requested())
            executeCall(call, stop);
        m_executions.finishCall(call.id);
    });
    {
        std::lock_guard lock(m_callTasksLock);
        m_callTasks.push_back(task);
    }
    // Attached before it runs: a cancel or a shutdown from here on reaches it.
    m_executions.attach(task, call.id);
    return task;
}

void KestrovanePrivateRPCServer::executeCall(const KestrovanePrivateRPC::CallRequest& call, const std::stop_token& stop)
{
    AutomationJSONValue answer;
    try {
        const auto outcome = m_executor.execute(call.tool, call.arguments, stop);
        m_channel->write(KestrovanePrivateRPC::success(call.id,
            AutomationJSONValue::Object { { "response", outcome.response }, { "isError", outcome.isError } }));
        return;
    } catch (const CancellationError&) {
        answer = KestrovanePrivateRPC::failure(call.id, "cancelled", "The Kestrovane tool call was cancelled.");
    } catch (const KestrovaneBridgeError& error) {
        answer = KestrovanePrivateRPC::failure(call.id, std::string(KestrovaneBridgeError::rawValue(error.code())), error.message(),
            error.details(), error.identity());
    } catch (const std::exception& error) {
        answer = KestrovanePrivateRPC::failure(call.id, "outcome_unknown",
            "The Kestrovane result could not cross the private bridge. Inspect state before retrying.",
            "Do not retry a mutation until Kestrovane state has been inspected. The result could not be delivered: "
                + errorDescription(error));
    }
    try {
        m_channel->write(answer);
    } catch (...) {
        // An answer that cannot be written leaves the child waiting for it forever: end the bridge instead.
        m_channel->requestClose();
    }
}

void KestrovanePrivateRPCServer::joinCalls(CallsToJoin which)
{
    std::vector<std::shared_ptr<KestrovanePrivateRPCCallTask>> joined;
    {
        std::lock_guard lock(m_callTasksLock);
        const auto taken = std::partition(m_callTasks.begin(), m_callTasks.end(),
            [which](const auto& task) { return which == CallsToJoin::ended && !task->hasEnded(); });
        std::move(taken, m_callTasks.end(), std::back_inserter(joined));
        m_callTasks.erase(taken, m_callTasks.end());
    }
    // Outside the lock, and only once the body has returned: by then the store has let go of the task, so
    // the last reference, which waits for the body, is never dropped inside the body itself.
    for (const auto& task : joined)
        task->wait();
    joined.clear();
}

}
