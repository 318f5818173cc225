#pragma once

#include "app/setup/AppInstallLaunchedProcess.h"
#include "platform/error/Error.h"
#include "platform/fs/Url.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class MainExecutor;

// Starts the installed copy as a new process with arguments and accepts it only when it really is that
// copy, and stops it again when the caller decides so. Everything here runs on the main executor, and
// every completion is called there; time-outs and polls count on the executor's continuous clock.
class AppInstallApplicationLauncher {
public:
    struct Failure : Error {
        enum class Kind { timedOut, launchFailed, wrongApplication };

        explicit Failure(Kind kind);

        Kind kind;
    };

    // A launched process or the error that stopped the launch.
    using Completion = std::function<void(std::optional<AppInstallLaunchedProcess>, std::exception_ptr)>;
    // Stands in for the native launch: starts the tree at the URL with the arguments and calls the
    // completion on the main executor, once or more (a late or repeated report is judged too).
    using Launch = std::function<void(const Url&, const std::vector<std::string>&, Completion)>;

    // Starts the tree at `bundle` (in its final, standardized form) and completes with the accepted
    // process, or with Failure (timedOut, wrongApplication, launchFailed) or the launch's own error. A
    // matching process reported after the time-out is asked to quit, so an abandoned launch leaves no
    // second instance behind.
    static void open(const Url& bundle, const std::vector<std::string>& arguments, double timeoutSeconds, MainExecutor&,
        Completion, Launch launch = {});

    // Asks the process to quit and completes with whether it ended within the time-out, looking every
    // 20 ms. A process that has already ended completes with true without being asked.
    static void stopOwnedReceiver(AppInstallLaunchedProcess, double timeoutSeconds, MainExecutor&, std::function<void(bool)>);

private:
    class Attempt;

    // Starts the tree's bin/kestrovane in a session of its own.
    static void nativeLaunch(const Url& bundle, const std::vector<std::string>& arguments, MainExecutor&, Completion);
};

}
