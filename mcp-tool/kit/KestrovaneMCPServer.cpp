#include "mcp-tool/kit/KestrovaneMCPServer.h"

#include "mcp-tool/kit/KestrovaneDirectSocketTransport.h"
#include "mcp-tool/kit/KestrovaneMCPParentWatch.h"
#include "mcp-tool/kit/KestrovanePrivateRPCChannel.h"
#include "mcp-tool/kit/KestrovanePrivateRPCServer.h"
#include "mcp-tool/kit/KestrovaneToolRegistry.h"
#include "platform/error/CancellationError.h"

namespace kestrovane::mcp {

namespace {

// Every call the bridge may run at once holds a thread of the exchange queue while it runs, and its
// reading one more.
static_assert(KestrovaneDirectSocketTransport::exchangeThreads >= KestrovanePrivateRPCServer::workersNeeded);

// The private bridge over the parent's end; on a failure the child is asked to end and reaped, and the
// descriptor has been closed once, by the channel that took it or here.
std::shared_ptr<KestrovanePrivateRPCServer> serveBridge(KestrovaneMCPChildLaunchResult& launched, const KestrovaneToolExecutor& executor)
{
    try {
        auto contract = KestrovaneToolRegistry::contractSnapshot(launched.implementationVersion);
        // With a partial-frame time-out of at least 1 the channel owns the descriptor from the start.
        auto channel = std::make_shared<KestrovanePrivateRPCChannel>(launched.privateRPCDescriptor.release(),
            KestrovaneMCPServer::partialFrameTimeoutSeconds);
        return std::make_shared<KestrovanePrivateRPCServer>(std::move(channel), executor, std::move(contract),
            KestrovanePrivateRPCServer::freshReadQueueLabel(), &KestrovaneDirectSocketTransport::exchangeQueue());
    } catch (...) {
        launched.privateRPCDescriptor.reset();
        launched.process->requestTermination();
        launched.process->waitForExit().get();
        throw;
    }
}

}

void KestrovaneMCPServer::run(const KestrovaneToolExecutor& executor, std::stop_token stop)
{
    run(executor, KestrovaneMCPChildLauncher::production(), std::move(stop));
}

void KestrovaneMCPServer::run(const KestrovaneToolExecutor& executor, const KestrovaneMCPChildLauncher& launcher, std::stop_token stop)
{
    auto launched = launcher.launch();
    auto server = serveBridge(launched, executor);
    const auto& child = launched.process;
    std::exception_ptr failure;
    {
        std::stop_callback cancelled(stop, [&] {
            server->requestStop();
            child->requestTermination();
        });
        try {
            KestrovaneMCPParentWatch(server, child, stop, exitGraceSeconds).watch();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!failure && !stop.stop_requested())
        return;
    server->requestStop();
    child->requestTermination();
    server->stop();
    if (failure)
        std::rethrow_exception(failure);
    throw CancellationError();
}

}
