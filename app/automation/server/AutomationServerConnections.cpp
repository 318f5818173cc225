#include "app/automation/server/AutomationServer.h"

#include "app/automation/consent/AutomationAgentSessionConsentPrompter.h"
#include "app/automation/peer/identity/AutomationAgentConsentIdentity.h"
#include "app/automation/peer/identity/AutomationPeerAuthorizationResult.h"
#include "app/automation/server/AutomationRequestHandling.h"
#include "app/automation/server/AutomationServerThreads.h"
#include "app/automation/server/transport/AutomationServerLog.h"
#include "platform/exec/MainExecutor.h"

#include <cerrno>
#include <cmath>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrovane {

using namespace AutomationSocketIO;

namespace {

void setSocketTimeouts(int fd, double seconds)
{
    timeval timeout {};
    timeout.tv_sec = static_cast<time_t>(seconds);
    timeout.tv_usec = static_cast<suseconds_t>(std::llround((seconds - std::floor(seconds)) * 1e6));
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

// The refusals our own tool is told: what it cannot mend by retrying.
std::optional<ServerReply> toldRefusal(const std::optional<AutomationPeerAuthorizationResult::Failure>& failure)
{
    using Failure = AutomationPeerAuthorizationResult::Failure;
    if (failure == Failure::untrustedAncestry)
        return ServerReply::agentProgramNotRecognized;
    if (failure == Failure::wrongAuditSession)
        return ServerReply::agentLoginSessionMismatch;
    return std::nullopt;
}

std::string rejectionReason(const AutomationPeerAuthorizationResult& result)
{
    if (result.failure())
        return std::string(rawValue(*result.failure()));
    return "unknown";
}

}

void AutomationServer::acceptConnection()
{
    // Close-on-exec, so that programs the application starts never inherit an agent's connection;
    // non-blocking, as every read and write waits with its own deadline.
    int clientFD = ::accept4(m_listenFD, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (clientFD < 0)
        return;
    setSocketTimeouts(clientFD, m_config.socketTimeout);
    auto lease = m_authorizationGate->currentLease();
    if (!lease) {
        ::close(clientFD);
        return;
    }
    if (m_pendingPeerAuthorizations >= maximumPendingPeerAuthorizations) {
        rejectBeforeDispatch(clientFD);
        return;
    }
    ++m_pendingPeerAuthorizations;
    m_threads->peerAuthorizationQueue.async([weakSelf = weak_from_this(), clientFD, lease = *lease] {
        auto self = weakSelf.lock();
        if (!self) {
            ::close(clientFD);
            return;
        }
        auto result = self->m_authorizePeer(clientFD);
        // The registry belongs to the server's queue; when it is idle this thread takes the result in
        // itself, and no thread is woken for it.
        std::optional<Connection> registered;
        self->m_threads->queue.sync([&] {
            --self->m_pendingPeerAuthorizations;
            registered = self->finishPeerAuthorization(result, clientFD, lease);
        });
        if (registered)
            self->serveConnection(*registered, *result.sessionIdentity());
    });
}

std::optional<AutomationServer::Connection> AutomationServer::finishPeerAuthorization(
    const AutomationPeerAuthorizationResult& result, int clientFD, Lease lease)
{
    if (result.failure() || !result.sessionIdentity()) {
        automationServerLog().error("[auto] rejected unauthenticated peer",
            { publicField("pid", static_cast<int>(result.peerPID().value_or(-1))), publicField("reason", rejectionReason(result)) });
        // Only our own tool, which passed every check up to its login session or its ancestry, is told
        // why; anyone else learns nothing. Nothing is written once the lease is stale.
        const auto told = toldRefusal(result.failure());
        if (told && m_authorizationGate->isCurrent(lease))
            refuseOwnTool(clientFD, *told);
        else
            ::close(clientFD);
        return std::nullopt;
    }
    if (!m_authorizationGate->isCurrent(lease)) {
        ::close(clientFD);
        return std::nullopt;
    }
    if (m_connections.count() >= maximumConnections) {
        automationServerLog().error("[auto] rejected connection because the authenticated connection limit was reached");
        rejectBeforeDispatch(clientFD);
        return std::nullopt;
    }
    return m_connections.add(clientFD, lease);
}

void AutomationServer::serveConnection(const Connection& connection, const AutomationAgentSessionIdentity& identity)
{
    // By the end of its authorization a client has nearly always sent its whole line: this thread takes
    // it and hands it straight to the main thread, and no connection thread is woken. A line still on its
    // way is waited for on a connection thread, and so is a failure's reply written.
    auto waiting = takeWaitingRequest(connection.fd);
    if (waiting && waiting->kind == ReadResult::Kind::line)
        return serveRead(connection, identity, std::move(*waiting));
    m_threads->connectionQueue.submit([self = shared_from_this(), connection, identity, waiting = std::move(waiting)] {
        self->serveRead(connection, identity, waiting ? *waiting : readRequest(connection.fd, self->m_config.requestReadTimeout));
    });
}

void AutomationServer::serveRead(const Connection& connection, const AutomationAgentSessionIdentity& identity, ReadResult read)
{
    if (!m_authorizationGate->isCurrent(connection.lease)) {
        unregisterAndClose(connection);
        return;
    }
    switch (read.kind) {
    case ReadResult::Kind::line:
        m_mainExecutor.post([self = shared_from_this(), connection, line = std::move(read.line), identity] {
            self->consentAndDispatch(connection, line, identity);
        });
        return;
    case ReadResult::Kind::readFailed:
        // A peer that resets its connection is not the application's failure.
        if (read.errorNumber != ECONNRESET)
            automationServerLog().error("[auto] request read failed", { publicField("errno", read.errorNumber) });
        finishConnection(connection, serverReply(ServerReply::requestReadFailed, read.errorNumber));
        return;
    case ReadResult::Kind::tooLarge:
        finishConnection(connection, serverReply(ServerReply::requestTooLarge));
        return;
    case ReadResult::Kind::frameTimedOut:
        automationServerLog().error("[auto] request frame timed out");
        finishConnection(connection, serverReply(ServerReply::requestFrameTimeout));
        return;
    }
}

bool AutomationServer::stillConnected(const Connection& connection) const
{
    return m_authorizationGate->isCurrent(connection.lease) && peerAppearsConnected(connection.fd);
}

void AutomationServer::consentAndDispatch(const Connection& connection, const std::string& line, const AutomationAgentSessionIdentity& identity)
{
    auto finish = [self = shared_from_this(), connection](std::string reply) { self->finishWithoutWaiting(connection, std::move(reply)); };
    if (!stillConnected(connection))
        return closeSilently(connection);
    auto preflight = m_requests.consentPreflight(line);
    if (auto* reply = std::get_if<std::string>(&preflight))
        return finish(std::move(*reply));
    const auto& record = std::get<AutomationRequestHandling::ConsentPreflight>(preflight);
    auto consent = m_consentPrompter.requestConsent(identity, m_sessionConsentGate);
    if (consent != AutomationAgentSessionConsentResult::allowed)
        return finish(m_requests.sessionConsentFailureResponse(record, consent));
    if (!stillConnected(connection))
        return closeSilently(connection);
    AutomationOperationLedger::Scope scope = AutomationOperationLedger::AuthenticatedAgent { AutomationAgentConsentIdentity::from(identity) };
    auto authorizationCheck = [gate = m_authorizationGate, lease = connection.lease] { return gate->isCurrent(lease); };
    m_requests.handle(line, m_recoveryLease, std::move(scope), std::move(authorizationCheck), std::move(finish));
}

void AutomationServer::closeSilently(const Connection& connection)
{
    m_threads->connectionQueue.submit([self = shared_from_this(), connection] { self->unregisterAndClose(connection); });
}

void AutomationServer::finishConnection(const Connection& connection, std::optional<std::string> response)
{
    if (response && m_authorizationGate->isCurrent(connection.lease))
        endReply(connection, writeAll(connection.fd, *response + "\n", deadlineAfter(m_config.responseWriteTimeout)));
    unregisterAndClose(connection);
}

void AutomationServer::finishWithoutWaiting(const Connection& connection, std::string response)
{
    if (!m_authorizationGate->isCurrent(connection.lease))
        return unregisterAndCloseWithoutWaiting(connection);
    // A reply nearly always fits in the socket at once: written and ended here, it wakes no connection
    // thread. What a full socket does not take yet is left to a connection thread, under the same deadline.
    const auto deadline = deadlineAfter(m_config.responseWriteTimeout);
    std::string bytes = std::move(response) + "\n";
    std::string_view rest = bytes;
    int error = writeWithoutWaiting(connection.fd, rest);
    if (error == EAGAIN) {
        const auto written = bytes.size() - rest.size();
        m_threads->connectionQueue.submit([self = shared_from_this(), connection, bytes = std::move(bytes), written, deadline] {
            self->endReply(connection, writeAll(connection.fd, std::string_view(bytes).substr(written), deadline));
            self->unregisterAndClose(connection);
        });
        return;
    }
    endReply(connection, error);
    unregisterAndCloseWithoutWaiting(connection);
}

void AutomationServer::endReply(const Connection& connection, int writeError)
{
    if (writeError != 0 && writeError != EPIPE && writeError != ECONNRESET)
        automationServerLog().error("[auto] response write failed", { publicField("errno", writeError) });
    // The tool reads to the end of the stream before it trusts the reply, so the end goes out with it
    // rather than after the registry's round trip on the server's queue.
    ::shutdown(connection.fd, SHUT_WR);
}

void AutomationServer::unregisterAndClose(const Connection& connection)
{
    // Unregistered first: a tear-down only shuts down descriptors that are still registered, so it
    // never touches one closed here (whose number may already be reused).
    m_threads->queue.sync([this, id = connection.id] { m_connections.remove(id); });
    ::close(connection.fd);
}

void AutomationServer::unregisterAndCloseWithoutWaiting(const Connection& connection)
{
    // The same order as unregisterAndClose, as one job of the server's queue: run here when the queue is
    // idle, else left to it, so that the caller never waits for the queue.
    m_threads->queue.asyncOrRunHere([self = shared_from_this(), connection] {
        self->m_connections.remove(connection.id);
        ::close(connection.fd);
    });
}

void AutomationServer::refuseOwnTool(int clientFD, ServerReply refusal)
{
    m_threads->connectionQueue.submit([clientFD, refusal, config = m_config] {
        writeAll(clientFD, serverReply(refusal) + "\n", deadlineAfter(config.responseWriteTimeout));
        // Closing with the tool's request still unread would reset the connection, and the tool would lose
        // the refusal it has not read yet. So the tool is shown the end of the refusal at once, and its
        // line is read and dropped, never looked at, before the close.
        ::shutdown(clientFD, SHUT_WR);
        readRequest(clientFD, config.requestReadTimeout);
        ::close(clientFD);
    });
}

void AutomationServer::rejectBeforeDispatch(int clientFD)
{
    m_threads->connectionQueue.submit([clientFD, timeout = m_config.responseWriteTimeout] {
        writeAll(clientFD, serverReply(ServerReply::connectionLimitReached) + "\n", deadlineAfter(timeout));
        ::close(clientFD);
    });
}

}
