// Plays the mcp-mode parent around the launcher for the tests of the launch itself, run from a test
// tree beside the stand-in child: launches it with the production collaborators, then waits for it.
//   --version-changes   the application's version reads differently the second time
//   --reject-dynamic    the check of the created process answers no
//   --terminate-when-bridge-closes   asks the child to terminate once it closed the private bridge
// On standard error: "launched <pid>" or "launch failed: <error>", then "exited <status>" (or
// "exited none"), then "children: none" when nothing is left unreaped. A failed launch exits with 90.
#include "mcp-tool/kit/KestrovaneMCPChildLaunchError.h"
#include "mcp-tool/kit/KestrovaneMCPChildLauncher.h"
#include "mcp-tool/kit/KestrovaneTerminationSignalHandler.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace kestrovane::mcp;

constexpr int launchFailedStatus = 90;

void say(const std::string& line)
{
    const auto text = line + "\n";
    // With standard error closed only the exit status tells.
    if (::write(STDERR_FILENO, text.data(), text.size()) < 0) {
    }
}

void sayWhetherChildrenRemain()
{
    const bool none = ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
    say(none ? "children: none" : "children: some");
}

class RejectingDynamicCheck final : public KestrovaneMCPChildValidating {
public:
    explicit RejectingDynamicCheck(std::shared_ptr<const KestrovaneMCPChildValidating> real)
        : m_real(std::move(real))
    {
    }
    std::optional<KestrovaneMCPChildStaticIdentity> validateStatic(const KestrovaneMCPChildLocation& location) const override
    {
        return m_real->validateStatic(location);
    }
    bool validateDynamic(std::int32_t, const KestrovaneMCPChildLocation&, const KestrovaneMCPChildStaticIdentity&) const override
    {
        return false;
    }

private:
    std::shared_ptr<const KestrovaneMCPChildValidating> m_real;
};

void waitForBridgeToClose(int fd)
{
    char buffer[256];
    while (::read(fd, buffer, sizeof buffer) > 0 || errno == EINTR) {
    }
}

}

int main(int argc, char** argv)
{
    // What the tool holds in mcp mode, and more, none of which the child may inherit.
    KestrovaneTerminationSignalHandler::blockTerminationSignals();
    ::signal(SIGHUP, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> options(argv + 1, argv + argc);
    const auto has = [&](const char* option) { return std::find(options.begin(), options.end(), option) != options.end(); };
    auto launcher = KestrovaneMCPChildLauncher::production();
    if (has("--version-changes")) {
        auto reads = std::make_shared<int>(0);
        launcher.implementationVersionProvider = [reads](const KestrovaneMCPChildLocation&) {
            return std::optional<std::string>(++*reads == 1 ? "1.0.0" : "1.0.1");
        };
    }
    if (has("--reject-dynamic"))
        launcher.validator = std::make_shared<RejectingDynamicCheck>(launcher.validator);
    try {
        auto launched = launcher.launch();
        say("launched " + std::to_string(launched.process->pid()));
        if (has("--terminate-when-bridge-closes")) {
            waitForBridgeToClose(launched.privateRPCDescriptor.get());
            launched.process->requestTermination();
        }
        const auto status = launched.process->waitForExit().get();
        say("exited " + (status ? std::to_string(*status) : std::string("none")));
    } catch (const KestrovaneMCPChildLaunchError& error) {
        say("launch failed: " + error.description());
        sayWhetherChildrenRemain();
        return launchFailedStatus;
    }
    sayWhetherChildrenRemain();
    return 0;
}
