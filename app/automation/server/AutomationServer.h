#pragma once

#include "app/automation/server/AutomationAuthorizationGate.h"
#include "app/automation/server/AutomationConnectionRegistry.h"
#include "app/automation/server/AutomationServerStatus.h"
#include "app/automation/server/endpoint/AutomationEndpointSetup.h"
#include "app/automation/server/transport/AutomationSocketIO.h"

#include "platform/exec/SerialQueue.h"
#include "platform/exec/WorkerPool.h"

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class AutomationAgentSessionConsentGate;
class AutomationAgentSessionConsentPrompter;
class AutomationPeerAuthorizationResult;
class AutomationRequestHandling;
class MainExecutor;
class SharedRecoveryProcessLease;
struct AutomationAgentSessionIdentity;

// Turns local automation on and off and serves its endpoint: each on waits for the recovery lease's
// start-up, sets the endpoint up on the server's queue (waiting and retrying while another copy holds
// it), then accepts connections, each carrying one request line and one reply line. Every on or off
// starts a new generation of the authorization gate; everything begun in an earlier one finds its
// lease stale and ends without effect, and never writes to a socket.
class AutomationServer : public std::enable_shared_from_this<AutomationServer> {
public:
    struct Config {
        double endpointRetryDelay = 1.0;
        double requestReadTimeout = 10.0;
        double responseWriteTimeout = 10.0;
        // The socket options of an accepted connection.
        double socketTimeout = 10.0;
        // Between the two probes of a socket nobody answered on.
        double probePause = 0.1;
    };

    static constexpr int maximumPendingPeerAuthorizations = 8;
    static constexpr std::size_t maximumConnections = 8;
    static constexpr double previewSweepAge = 604'800;
    static constexpr std::size_t connectionThreads = 9;

    using PeerAuthorization = std::function<AutomationPeerAuthorizationResult(int clientFD)>;

    struct Services {
        MainExecutor& mainExecutor;
        // The shared pool: the recovery wait and the preview sweep.
        WorkerPool& workerPool;
        SharedRecoveryProcessLease& recoveryLease;
        AutomationRequestHandling& requests;
        AutomationAgentSessionConsentPrompter& consentPrompter;
        PeerAuthorization authorizePeer;
        AutomationEndpointSetup::Location location;
        Config config = {};
        FileSystem& fileSystem = FileSystem::real();
    };

    static std::shared_ptr<AutomationServer> create(Services);
    // The process's server, which the application makes at launch with its production collaborators;
    // none before, and in programs that never make it. Main thread only.
    static AutomationServer* shared();
    // Makes the shared server on the first call and keeps it for the life of the process; later calls
    // answer that server and drop the services they were given.
    static AutomationServer& makeShared(Services);
    // Stops listening and removes the endpoint like a tear-down. Destroyed on one of the server's own
    // threads, it hands the threads to a thread of their own to be joined.
    ~AutomationServer();
    AutomationServer(const AutomationServer&) = delete;
    AutomationServer& operator=(const AutomationServer&) = delete;

    // Main thread; returns at once. The outcome shows only in the status.
    void setEnabled(bool enabled);
    // Turns automation off whatever its state, revokes consent and returns after the tear-down.
    void stopForTermination();

    const AutomationServerStatus& status() const { return *m_status; }
    const std::shared_ptr<AutomationAgentSessionConsentGate>& sessionConsentGate() const { return m_sessionConsentGate; }

private:
    explicit AutomationServer(Services);

    using Connection = AutomationConnectionRegistry::Connection;
    using Lease = AutomationAuthorizationGate::Lease;

    // Lifecycle, in AutomationServer.cpp.
    void publish(AutomationServerRuntimeState);
    void publish(AutomationServerRuntimeState::Kind kind) { publish(AutomationServerRuntimeState::of(kind)); }
    void revokeAgentSessionConsent();
    void scheduleSetupAfterSharedRecoveryReady(std::uint64_t generation);
    void setUpSocket(std::uint64_t generation);
    void startListening(AutomationEndpointSetup::Result&);
    void waitForEndpoint(std::uint64_t generation, AutomationEndpointSetup::WaitReason);
    void tearDownSocket();
    AutomationEndpointSetup endpointSetup(std::uint64_t generation);

    // Connections, in AutomationServerConnections.cpp.
    void acceptConnection();
    // The connection registered for an authenticated peer, which the caller then serves.
    std::optional<Connection> finishPeerAuthorization(const AutomationPeerAuthorizationResult&, int clientFD, Lease);
    // On the thread that finished the peer's authorization; waits for nothing on the socket.
    void serveConnection(const Connection&, const AutomationAgentSessionIdentity&);
    void serveRead(const Connection&, const AutomationAgentSessionIdentity&, AutomationSocketIO::ReadResult);
    void consentAndDispatch(const Connection&, const std::string& line, const AutomationAgentSessionIdentity&);
    // On a connection thread.
    void finishConnection(const Connection&, std::optional<std::string> response);
    // On the main thread, which must never wait for the socket nor the server's queue.
    void finishWithoutWaiting(const Connection&, std::string response);
    void endReply(const Connection&, int writeError);
    void closeSilently(const Connection&);
    void unregisterAndClose(const Connection&);
    void unregisterAndCloseWithoutWaiting(const Connection&);
    void rejectBeforeDispatch(int clientFD);
    void refuseOwnTool(int clientFD, AutomationSocketIO::ServerReply refusal);
    bool stillConnected(const Connection&) const;

    // The threads come first so that they are torn down last, after everything their jobs reach.
    struct Threads;
    std::shared_ptr<Threads> m_threads;

    MainExecutor& m_mainExecutor;
    WorkerPool& m_workerPool;
    SharedRecoveryProcessLease& m_recoveryLease;
    AutomationRequestHandling& m_requests;
    AutomationAgentSessionConsentPrompter& m_consentPrompter;
    PeerAuthorization m_authorizePeer;
    AutomationEndpointSetup::Location m_location;
    Config m_config;
    FileSystem& m_fileSystem;

    std::shared_ptr<AutomationServerStatus> m_status;
    std::shared_ptr<AutomationAuthorizationGate> m_authorizationGate;
    std::shared_ptr<AutomationAgentSessionConsentGate> m_sessionConsentGate;

    // Owned by the server's queue.
    int m_listenFD = -1;
    std::unique_ptr<SerialQueue::ReadableWatch> m_acceptSource;
    // Cancelled accept watches whose threads may still submit to the server's queue.
    std::vector<std::shared_future<void>> m_retiredAcceptWatches;
    std::optional<std::filesystem::path> m_socketPath;
    std::optional<AutomationSocketIO::EndpointIdentity> m_socketIdentity;
    std::shared_ptr<AutomationEndpointLock> m_endpointLock;
    std::optional<std::uint64_t> m_endpointWaitGeneration;
    AutomationConnectionRegistry m_connections;
    int m_pendingPeerAuthorizations = 0;
};

}
