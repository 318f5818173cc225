// kestrovane-mcp-server: the MCP server a coding agent talks to over standard input and output, started
// by kestrovane-mcp with the private bridge to it on descriptor 3.

#include "mcp-server/bridge/BridgeErrors.h"
#include "mcp-server/bridge/Client.h"
#include "mcp-server/cmd/OneShotSignal.h"
#include "mcp-server/cmd/TerminationSignals.h"
#include "mcp-server/mcpstdio/StandardStreams.h"
#include "mcp-server/server/Bridge.h"
#include "mcp-server/server/ToolServer.h"

#include <csignal>
#include <exception>
#include <fcntl.h>
#include <stop_token>
#include <string>
#include <thread>
#include <unistd.h>

using namespace kestrovane::mcpserver;
using common::ServerError;
using cmd::OneShotSignal;

namespace {

constexpr auto idleLimit = std::chrono::seconds(2);

// Ends the process at once: the kernel closes the bridge socket and the protocol streams, and nothing
// else runs that could still write a protocol line or touch the parent.
[[noreturn]] void fail(std::string_view text)
{
    const std::string line = "kestrovane-mcp-server: " + std::string(text) + "\n";
    // One write, so that the line never interleaves with another thread's notice.
    (void)::write(STDERR_FILENO, line.data(), line.size());
    ::_exit(1);
}

template<typename Step>
auto orFail(Step&& step)
{
    try {
        return step();
    } catch (const ServerError& error) {
        fail(error.text());
    } catch (const std::exception& error) {
        fail(error.what());
    }
}

// What the shutdown shares with the main thread: the watcher sets begun before it touches anything and
// finished when the transport is closed and the run cancelled.
struct Shutdown {
    OneShotSignal wake;
    OneShotSignal begun;
    OneShotSignal finished;
};

void watchForShutdown(Shutdown& shutdown, mcpstdio::Transport& transport, bridge::Client& bridge, std::stop_source& run)
{
    shutdown.wake.wait();
    // The main thread cancels the run only once the run is over: nothing is left to end in order.
    if (run.stop_requested())
        return;
    shutdown.begun.set();
    transport.stopAccepting();
    // Calls waiting on the parent now end with a result that says whether their outcome is known.
    bridge.close();
    try {
        transport.waitForIdle({ {}, std::chrono::steady_clock::now() + idleLimit });
    } catch (const ServerError&) {
        // The results not written within the limit are lost with the streams; the ending goes on.
    }
    transport.close();
    run.request_stop();
    shutdown.finished.set();
}

// Holds descriptor 3 while the parent left it closed. Everything opened before the bridge's adoption
// takes the lowest free number, so the stream isolation would otherwise put the program's own copy of
// standard input there, and the adoption would judge that copy instead of the missing bridge.
class BridgeDescriptorPlaceholder {
public:
    BridgeDescriptorPlaceholder()
    {
        if (::fcntl(bridgeDescriptor, F_GETFD) >= 0)
            return;
        const int placeholder = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (placeholder >= 0 && placeholder != bridgeDescriptor) {
            m_held = ::dup3(placeholder, bridgeDescriptor, O_CLOEXEC) == bridgeDescriptor;
            ::close(placeholder);
        } else {
            m_held = placeholder == bridgeDescriptor;
        }
    }
    // Before the adoption, which then finds the descriptor closed, as the parent left it.
    void release()
    {
        if (std::exchange(m_held, false))
            ::close(bridgeDescriptor);
    }

private:
    static constexpr int bridgeDescriptor = 3;
    bool m_held = false;
};

bool isCancellationOf(const ServerError& error, const std::stop_source& run)
{
    return run.stop_requested() && error.is(common::contextCanceled);
}

}

int main(int argc, char**)
{
    if (argc > 1)
        fail("this private MCP server accepts no command-line arguments");
    // A closed output must end the run through its write error, not kill the process.
    ::signal(SIGPIPE, SIG_IGN);

    BridgeDescriptorPlaceholder placeholder;
    auto transport = orFail([] { return mcpstdio::newIsolatedFromStandardStreams(); });
    auto signals = orFail([] { return std::make_unique<cmd::TerminationSignals>(); });
    const common::CallContext signalContext { signals->token(), std::nullopt };
    placeholder.release();
    auto client = orFail([] { return bridge::newFromInheritedDescriptor(); });

    std::stop_source run;
    Shutdown shutdown;
    std::stop_callback wakeOnSignal(signals->token(), [&] { shutdown.wake.set(); });
    std::stop_callback wakeOnRunEnd(run.get_token(), [&] { shutdown.wake.set(); });
    std::thread bridgeWatcher([&] {
        client->done().wait();
        shutdown.wake.set();
    });
    std::thread watcher([&] { watchForShutdown(shutdown, *transport, *client, run); });

    auto server = orFail([&] {
        return server::newWithConsentRetryPolicy(signalContext, std::make_shared<server::ClientBridge>(*client),
            { std::chrono::seconds(1), std::chrono::seconds(65) });
    });

    std::optional<ServerError> runError;
    try {
        server->run(transport->connect({ run.get_token(), std::nullopt }), run.get_token());
    } catch (const ServerError& error) {
        runError = error;
    } catch (const std::exception& error) {
        runError = ServerError(error.what());
    }
    if (shutdown.begun.isSet())
        shutdown.finished.wait();
    else if (runError && !isCancellationOf(*runError, run))
        fail(runError->text());

    run.request_stop();
    client->close();
    signals->stop();
    watcher.join();
    bridgeWatcher.join();
    return 0;
}
