#include "app/automation/server/AutomationServer.h"
#include "app/automation/server/AutomationServerThreads.h"

#include "app/automation/consent/AutomationAgentSessionConsentGate.h"
#include "app/automation/consent/AutomationAgentSessionConsentPrompter.h"
#include "app/automation/ledgers/AutomationPreviewRenderer.h"
#include "app/automation/server/transport/AutomationServerLog.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WhenReady.h"

#include <chrono>
#include <sys/socket.h>
#include <thread>
#include <utility>
#include <unistd.h>

namespace kestrovane {

using Kind = AutomationServerRuntimeState::Kind;
using SetupResult = AutomationEndpointSetup::Result;

std::shared_ptr<AutomationServer> AutomationServer::create(Services services)
{
    return std::shared_ptr<AutomationServer>(new AutomationServer(std::move(services)));
}

namespace {

// Never released: the server's threads may still run while statics are destroyed at exit.
std::shared_ptr<AutomationServer>& sharedServer()
{
    static auto* server = new std::shared_ptr<AutomationServer>();
    return *server;
}

}

AutomationServer* AutomationServer::shared()
{
    return sharedServer().get();
}

AutomationServer& AutomationServer::makeShared(Services services)
{
    auto& server = sharedServer();
    if (!server)
        server = create(std::move(services));
    return *server;
}

AutomationServer::AutomationServer(Services services)
    : m_threads(std::make_shared<Threads>())
    , m_mainExecutor(services.mainExecutor)
    , m_workerPool(services.workerPool)
    , m_recoveryLease(services.recoveryLease)
    , m_requests(services.requests)
    , m_consentPrompter(services.consentPrompter)
    , m_authorizePeer(std::move(services.authorizePeer))
    , m_location(std::move(services.location))
    , m_config(services.config)
    , m_fileSystem(services.fileSystem)
    , m_status(std::make_shared<AutomationServerStatus>(services.mainExecutor))
    , m_authorizationGate(std::make_shared<AutomationAuthorizationGate>())
    , m_sessionConsentGate(std::make_shared<AutomationAgentSessionConsentGate>())
{
}

AutomationServer::~AutomationServer()
{
    m_authorizationGate->requestEnabled(false);
    bool onOwnThread = m_threads->isCurrent();
    std::vector<std::shared_future<void>> watches;
    m_threads->queue.sync([&] {
        tearDownSocket();
        watches = std::move(m_retiredAcceptWatches);
    });
    // An accept watch's thread submits to the server's queue until it ends, and its cancellation job
    // closes the listening descriptor and releases the lock: both must be over before the pools go.
    auto joinThreads = [threads = std::move(m_threads), watches = std::move(watches)] {
        for (const auto& watch : watches)
            watch.wait();
        threads->queue.sync([] {});
    };
    // A pool cannot join the thread that destroys it, nor an accept watch's thread, running the job that
    // destroys the server, wait for its own end: another thread joins them once this job ends.
    if (onOwnThread)
        std::thread(std::move(joinThreads)).detach();
    else
        joinThreads();
}

void AutomationServer::publish(AutomationServerRuntimeState state)
{
    m_status->publish(state);
}

void AutomationServer::setEnabled(bool enabled)
{
    auto transition = m_authorizationGate->requestEnabled(enabled);
    switch (transition.kind) {
    case AutomationAuthorizationGate::Transition::Kind::unchanged:
        return;
    case AutomationAuthorizationGate::Transition::Kind::becameDisabled:
        revokeAgentSessionConsent();
        m_threads->queue.async([weakSelf = weak_from_this()] {
            if (auto self = weakSelf.lock()) {
                self->tearDownSocket();
                self->publish(Kind::disabled);
            }
        });
        return;
    case AutomationAuthorizationGate::Transition::Kind::becameEnabled:
        publish(Kind::starting);
        m_workerPool.submit([supportDirectory = m_location.supportDirectory, &clock = m_mainExecutor.clock()] {
            AutomationPreviewRenderer::sweepStalePreviewFolders(previewSweepAge, clock.wallNow(), supportDirectory());
        });
        scheduleSetupAfterSharedRecoveryReady(transition.generation);
        return;
    }
}

void AutomationServer::stopForTermination()
{
    m_authorizationGate->requestEnabled(false);
    revokeAgentSessionConsent();
    m_threads->queue.sync([this] {
        tearDownSocket();
        publish(Kind::disabled);
    });
}

void AutomationServer::revokeAgentSessionConsent()
{
    m_sessionConsentGate->revoke(m_mainExecutor, [&prompter = m_consentPrompter] { prompter.cancelAllPrompts(); });
}

void AutomationServer::scheduleSetupAfterSharedRecoveryReady(std::uint64_t generation)
{
    publish(Kind::waitingForRecovery);
    const auto startup = m_recoveryLease.startupTask();
    whenReady(startup.value_or(std::shared_future<void>()), [weakSelf = weak_from_this(), gate = m_authorizationGate, generation] {
        auto self = weakSelf.lock();
        if (!self || !gate->isSetupCurrent(generation))
            return;
        self->m_threads->queue.async([weakSelf, generation] {
            auto self = weakSelf.lock();
            if (self && self->m_authorizationGate->isSetupCurrent(generation))
                self->setUpSocket(generation);
        });
    });
}

AutomationEndpointSetup AutomationServer::endpointSetup(std::uint64_t generation)
{
    auto gate = m_authorizationGate;
    auto pause = std::chrono::duration<double>(m_config.probePause);
    AutomationEndpointSetup::Hooks hooks {
        .stillWanted = [gate, generation] { return gate->isSetupCurrent(generation); },
        .activate = [gate, generation] { return gate->activate(generation); },
        .endpointPathFree =
            [this] {
                m_endpointWaitGeneration.reset();
                publish(Kind::starting);
            },
        .beforeQuarantine = {},
        .pauseBetweenProbes = [pause] { std::this_thread::sleep_for(pause); },
    };
    return AutomationEndpointSetup(m_location, std::move(hooks), AutomationEndpointSetup::currentUserID(), m_fileSystem);
}

void AutomationServer::setUpSocket(std::uint64_t generation)
{
    if (!m_authorizationGate->isSetupCurrent(generation))
        return;
    try {
        m_recoveryLease.requireReadyForNewOperation();
    } catch (const std::exception& error) {
        auto* typed = dynamic_cast<const Error*>(&error);
        automationServerLog().error("[auto] shared recovery storage is not ready:",
            { privateField("error", typed ? typed->message() : std::string(error.what())) });
        m_endpointLock.reset();
        m_endpointWaitGeneration.reset();
        publish(AutomationServerRuntimeState::failed(AutomationServerRuntimeFailure::sharedRecoveryUnavailable));
        return;
    }
    if (m_acceptSource)
        return;
    auto result = endpointSetup(generation).run(m_endpointLock);
    switch (result.kind) {
    case SetupResult::Kind::listening:
        startListening(result);
        return;
    case SetupResult::Kind::waiting:
        m_endpointLock = std::move(result.lock);
        waitForEndpoint(generation, result.waitReason);
        return;
    case SetupResult::Kind::failed:
        m_endpointLock.reset();
        m_endpointWaitGeneration.reset();
        publish(AutomationServerRuntimeState::failed(result.failure));
        return;
    case SetupResult::Kind::abandoned:
        m_endpointLock.reset();
        return;
    }
}

void AutomationServer::startListening(SetupResult& result)
{
    m_endpointLock = std::move(result.lock);
    m_listenFD = result.descriptor.release();
    m_socketPath = result.endpointPath;
    m_socketIdentity = result.identity;
    m_acceptSource = m_threads->queue.watchReadable(
        m_listenFD,
        [weakSelf = weak_from_this()] {
            if (auto self = weakSelf.lock())
                self->acceptConnection();
        },
        [] {});
    publish(Kind::listening);
    automationServerLog().info("[auto] listening | app", { publicField("pid", static_cast<int>(::getpid())) });
}

void AutomationServer::waitForEndpoint(std::uint64_t generation, AutomationEndpointSetup::WaitReason reason)
{
    if (m_endpointWaitGeneration != generation) {
        automationServerLog().info("[auto] " + std::string(rawValue(reason)) + "; waiting to bind this enabled channel");
        m_endpointWaitGeneration = generation;
    }
    publish(Kind::waitingForEndpoint);
    // The delay counts on the main executor's clock; the retry itself runs on the server's queue.
    m_mainExecutor.postAfter(m_config.endpointRetryDelay, [weakSelf = weak_from_this(), generation] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        self->m_threads->queue.async([weakSelf, generation] {
            auto self = weakSelf.lock();
            if (self && self->m_authorizationGate->isSetupCurrent(generation))
                self->setUpSocket(generation);
        });
    });
}

void AutomationServer::tearDownSocket()
{
    m_endpointWaitGeneration.reset();
    // The connections close their own descriptors once they find their lease stale.
    for (const auto& connection : m_connections.removeAll())
        ::shutdown(connection.fd, SHUT_RDWR);
    if (auto source = std::move(m_acceptSource)) {
        std::erase_if(m_retiredAcceptWatches,
            [](const auto& watch) { return watch.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        m_retiredAcceptWatches.push_back(source->finished());
        source->cancel();
        // Closed here rather than when the watch ends, so that the lock below is free by the time the
        // tear-down is reported; it goes only after the descriptor, so no other copy can take the
        // endpoint over while this one still listens.
        ::close(std::exchange(m_listenFD, -1));
    }
    if (m_socketPath && m_socketIdentity) {
        bool removed = AutomationSocketIO::removeOwnedEndpoint(*m_socketPath, *m_socketIdentity, m_fileSystem);
        automationServerLog().info("[auto] stopped listening; removed owned", { publicField("endpoint", removed) });
    }
    m_socketPath.reset();
    m_socketIdentity.reset();
    if (m_endpointLock)
        m_endpointLock->release();
    m_endpointLock.reset();
}

}
