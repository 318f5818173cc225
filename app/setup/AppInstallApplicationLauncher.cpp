#include "app/setup/AppInstallApplicationLauncher.h"

#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/fs/PathResolution.h"
#include "platform/process/OwnedChild.h"

#include <array>
#include <memory>
#include <unistd.h>

namespace kestrovane {

namespace {

using Kind = AppInstallApplicationLauncher::Failure::Kind;

// By Kind.
constexpr std::array<const char*, 3> failureCodes {
    "setup.installLaunch.timedOut",
    "setup.installLaunch.launchFailed",
    "setup.installLaunch.wrongApplication",
};

constexpr double pollInterval = 0.02;

std::exception_ptr failure(Kind kind)
{
    return std::make_exception_ptr(AppInstallApplicationLauncher::Failure(kind));
}

}

AppInstallApplicationLauncher::Failure::Failure(Kind kind)
    : Error(failureCodes.at(static_cast<std::size_t>(kind)), {})
    , kind(kind)
{
}

// One open call: its caller is answered exactly once, by the first of the launch report and the
// time-out; whatever arrives later is only judged for a copy that must not survive.
class AppInstallApplicationLauncher::Attempt {
public:
    Attempt(Url destination, Completion continuation)
        : m_destination(std::move(destination))
        , m_continuation(std::move(continuation))
    {
    }

    void setTimeout(MainExecutor::Scheduled timeout) { m_timeout = timeout; }

    void finish(std::optional<AppInstallLaunchedProcess> process, std::exception_ptr error)
    {
        const bool matching = process && matches(*process);
        if (!m_continuation) {
            if (matching && process->pid != m_acceptedPID && !process->isTerminated())
                process->terminate();
            return;
        }
        auto continuation = std::exchange(m_continuation, nullptr);
        if (m_timeout)
            std::exchange(m_timeout, std::nullopt)->cancel();
        if (!process) {
            continuation(std::nullopt, error ? error : failure(Kind::launchFailed));
        } else if (!matching || process->isTerminated()) {
            continuation(std::nullopt, failure(Kind::wrongApplication));
        } else {
            m_acceptedPID = process->pid;
            continuation(std::move(process), nullptr);
        }
    }

private:
    // Never this very process; otherwise the tree it runs from, links resolved, is the destination.
    bool matches(const AppInstallLaunchedProcess& process) const
    {
        if (process.pid == ::getpid() || !process.bundleURL)
            return false;
        return symlinkResolvedFilePath(process.bundleURL->standardizedPath()) == m_destination.path();
    }

    Url m_destination;
    Completion m_continuation;
    std::optional<MainExecutor::Scheduled> m_timeout;
    std::optional<std::int32_t> m_acceptedPID;
};

void AppInstallApplicationLauncher::open(const Url& bundle, const std::vector<std::string>& arguments, double timeoutSeconds,
    MainExecutor& executor, Completion completion, Launch launch)
{
    auto attempt = std::make_shared<Attempt>(bundle, std::move(completion));
    attempt->setTimeout(executor.postAfter(timeoutSeconds, [attempt] { attempt->finish(std::nullopt, failure(Kind::timedOut)); }));
    auto report = [attempt](std::optional<AppInstallLaunchedProcess> process, std::exception_ptr error) {
        attempt->finish(std::move(process), std::move(error));
    };
    if (launch)
        launch(bundle, arguments, std::move(report));
    else
        nativeLaunch(bundle, arguments, executor, std::move(report));
}

void AppInstallApplicationLauncher::nativeLaunch(const Url& bundle, const std::vector<std::string>& arguments, MainExecutor& executor,
    Completion completion)
{
    std::optional<AppInstallLaunchedProcess> process;
    std::exception_ptr error;
    try {
        const auto tree = bundle.localFilePath();
        if (!tree)
            throw Failure(Kind::launchFailed);
        process = AppInstallLaunchedProcess::owning(OwnedChild::spawn(*tree + "/bin/kestrovane", arguments));
    } catch (const std::exception&) {
        error = std::current_exception();
    }
    executor.post([completion = std::move(completion), process = std::move(process), error] { completion(process, error); });
}

void AppInstallApplicationLauncher::stopOwnedReceiver(AppInstallLaunchedProcess process, double timeoutSeconds, MainExecutor& executor,
    std::function<void(bool)> completion)
{
    if (process.isTerminated()) {
        executor.post([completion = std::move(completion)] { completion(true); });
        return;
    }
    process.terminate();
    const double deadline = executor.clock().continuousNow() + timeoutSeconds;
    // Each look schedules the next one until the process has ended or the deadline has passed.
    auto look = std::make_shared<std::function<void()>>();
    *look = [&executor, process = std::move(process), deadline, completion = std::move(completion), weakLook = std::weak_ptr(look)] {
        const bool ended = process.isTerminated();
        if (ended || executor.clock().continuousNow() >= deadline) {
            completion(ended);
            return;
        }
        if (auto next = weakLook.lock())
            executor.postAfter(pollInterval, [next] { (*next)(); });
    };
    executor.post([look] { (*look)(); });
}

}
