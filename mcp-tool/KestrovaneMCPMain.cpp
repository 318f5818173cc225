#include "mcp-tool/KestrovaneMCPMain.h"

#include "mcp-tool/kit/KestrovaneBridgeError.h"
#include "mcp-tool/kit/KestrovaneCLIBridge.h"
#include "mcp-tool/kit/KestrovaneCall.h"
#include "mcp-tool/kit/KestrovaneJSON.h"
#include "mcp-tool/kit/KestrovaneMCPChildLaunchError.h"
#include "mcp-tool/kit/KestrovaneMCPChildLauncher.h"
#include "mcp-tool/kit/KestrovaneMCPServer.h"
#include "mcp-tool/kit/KestrovaneProcessDirectories.h"
#include "mcp-tool/kit/KestrovaneResponseValidator.h"
#include "mcp-tool/kit/KestrovaneTerminationSignalHandler.h"
#include "platform/error/CancellationError.h"
#include "platform/error/ErrorDescription.h"
#include "platform/fs/Pipe.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <functional>
#include <thread>
#include <unistd.h>

namespace kestrovane::mcp {

namespace {

using Code = KestrovaneBridgeError::Code;

// The bridge's own exit statuses; the call family maps the same codes its own way.
constexpr KestrovaneBridgeError::ExitStatus bridgeExitStatuses[] = {
    { Code::agentLoginSessionMismatch, 2 },
    { Code::automationUnavailable, 2 },
    { Code::cancelled, 3 },
    { Code::cliNotFound, 3 },
    { Code::invalidArguments, 2 },
    { Code::invalidResponse, 1 },
    { Code::outcomeUnknown, 3 },
    { Code::processFailed, 3 },
    { Code::responseTooLarge, 1 },
    { Code::toolNotFound, 3 },
};

// One line in as few writes as the descriptor takes, normally one, so that lines of concurrent
// writers never interleave.
void writeLine(int fd, std::string text)
{
    text += '\n';
    // A closed stream leaves nobody to tell.
    writeAll(fd, text);
}

void writeError(const std::string& message)
{
    writeLine(STDERR_FILENO, "kestrovane-mcp: " + message);
}

KestrovaneToolExecutor makeExecutor()
{
    return KestrovaneToolExecutor(std::make_shared<KestrovaneCLIBridge>(),
        KestrovaneToolRequestMapper(KestrovaneProcessDirectories::current(), KestrovaneProcessDirectories::home()));
}

// Runs the mode as one task that the first SIGTERM or SIGINT cancels; a second one ends the process
// at once. The signals are blocked before the task's thread exists, so only the handler sees them.
std::exception_ptr runAsCancellableTask(const std::function<void(std::stop_token)>& mode)
{
    KestrovaneTerminationSignalHandler::blockTerminationSignals();
    std::stop_source cancellation;
    std::exception_ptr failure;
    std::thread task([&] {
        try {
            mode(cancellation.get_token());
        } catch (...) {
            failure = std::current_exception();
        }
    });
    KestrovaneTerminationSignalHandler handler([&cancellation] { cancellation.request_stop(); });
    try {
        handler.start();
    } catch (...) {
        cancellation.request_stop();
        task.join();
        return std::current_exception();
    }
    task.join();
    handler.stop();
    return failure;
}

int runCallFamily(const std::vector<std::string>& arguments)
{
    KestrovaneCallResult result;
    auto failure = runAsCancellableTask([&](std::stop_token stop) { result = KestrovaneCall(makeExecutor()).run(arguments, stop); });
    if (failure) {
        // The call family answers every failure itself; only the set-up of the signals can fail here.
        writeError(errorDescription(failure));
        return 1;
    }
    writeLine(STDOUT_FILENO, result.output);
    return result.exitCode;
}

// A refused tree is never left at its case name alone: the person is told what to fix.
void writeStaticRejectionSentence(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const KestrovaneMCPChildLaunchError& error) {
        if (error.kind() != KestrovaneMCPChildLaunchError::Case::staticCodeRejected)
            return;
        if (auto location = KestrovaneMCPChildLocation::current())
            writeError(KestrovaneMCPChildLauncher::staticRejectionSentence(*location));
    } catch (...) {
    }
}

int runMCPParent()
{
    // Before the signal handler and the executor open descriptors that could take a closed one's place
    // and reach the child as its standard stream.
    try {
        KestrovaneMCPChildLauncher::requireStandardDescriptors();
    } catch (const KestrovaneMCPChildLaunchError& error) {
        writeError(error.description());
        return 1;
    }
    auto failure = runAsCancellableTask([](std::stop_token stop) { KestrovaneMCPServer::run(makeExecutor(), stop); });
    if (!failure || CancellationError::isCancellation(failure))
        return 0;
    writeError(errorDescription(failure));
    writeStaticRejectionSentence(failure);
    return 1;
}

std::string bridgeFailureLine(const KestrovaneBridgeError& error)
{
    return error.details() ? error.message() + " " + *error.details() : error.message();
}

int runBridge(const std::vector<std::string>& words)
{
    const auto timeout = KestrovaneMCPMain::bridgeTimeout(words);
    if (!timeout) {
        writeError(KestrovaneMCPMain::bridgeTimeoutRequired);
        return 2;
    }
    try {
        const AutomationJSONValue payload(KestrovaneJSON::readRequestFromStandardInput());
        const auto toolRequest = KestrovaneResponseValidator::request(payload);
        const auto command = toolRequest ? std::optional(toolRequest->command) : std::nullopt;
        // The sender counts whole seconds in an int; beyond that no exchange lasts anyway.
        const int seconds = static_cast<int>(std::min<std::int64_t>(*timeout, INT_MAX));
        AutomationJSONValue reply;
        try {
            reply = AutomationJSONValue(KestrovaneCLIBridge().send(payload, seconds));
        } catch (const KestrovaneBridgeError& error) {
            throw error.reclassifiedForRetrySafety(command);
        }
        if (toolRequest)
            KestrovaneResponseValidator::validate(reply, *toolRequest);
        else
            KestrovaneResponseValidator::validateMinimalEnvelope(reply, std::nullopt);
        writeLine(STDOUT_FILENO, KestrovaneJSON::compactString(reply));
        return 0;
    } catch (const KestrovaneBridgeError& error) {
        writeError(bridgeFailureLine(error));
        return KestrovaneBridgeError::exitStatus(bridgeExitStatuses, error.code());
    } catch (const CancellationError&) {
        return 3;
    } catch (const std::exception& error) {
        writeError(errorDescription(error));
        return 3;
    }
}

bool isCallFamilyWord(const std::string& word)
{
    return word == "call" || word == "tools" || word == "help";
}

// The options people try first for help, alone on the line: they ask for what "help" prints.
bool isHelpOption(const std::vector<std::string>& arguments)
{
    return arguments.size() == 1 && (arguments.front() == "--help" || arguments.front() == "-h");
}

}

std::optional<std::int64_t> KestrovaneMCPMain::bridgeTimeout(const std::vector<std::string>& words)
{
    if (words.size() != 1)
        return std::nullopt;
    std::string_view text = words.front();
    // from_chars takes a "-" but no "+"; a "+" followed by a sign must stay refused.
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || (text.front() == '-' && text.size() == 1))
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value <= 0)
        return std::nullopt;
    return value;
}

int KestrovaneMCPMain::main(const std::vector<std::string>& arguments)
{
    if (!arguments.empty() && arguments.front() == "bridge")
        return runBridge(std::vector<std::string>(arguments.begin() + 1, arguments.end()));
    if (!arguments.empty() && isCallFamilyWord(arguments.front()))
        return runCallFamily(arguments);
    if (isHelpOption(arguments))
        return runCallFamily({ "help" });
    if (!arguments.empty() && !(arguments.size() == 1 && arguments.front() == "mcp")) {
        writeError(usage);
        return 2;
    }
    return runMCPParent();
}

}
