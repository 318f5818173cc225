#include "mcp-tool/kit/KestrovaneCall.h"

#include "mcp-tool/kit/KestrovaneBridgeError.h"
#include "mcp-tool/kit/KestrovaneContinuousSleep.h"
#include "mcp-tool/kit/KestrovaneJSON.h"
#include "mcp-tool/kit/KestrovaneToolHelp.h"
#include "platform/error/CancellationError.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/Clock.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>

namespace kestrovane::mcp {

namespace {

using Code = KestrovaneBridgeError::Code;
using Object = AutomationJSONValue::Object;

constexpr const char* expectedMode = "Expected call, tools, or help.";
constexpr const char* toolsTakeNoArguments = "tools takes no arguments.";
constexpr const char* helpTakesOneName = "help takes at most one tool name.";
constexpr const char* callUsage = "usage: kestrovane-mcp call <tool> [json|-]";
constexpr const char* argumentsTooLarge = "Tool arguments exceed 256 KiB.";
constexpr const char* argumentsNotOneValue = "Tool arguments must be one valid JSON object, without trailing data.";
constexpr const char* argumentsNotAnObject = "Tool arguments must be one JSON object.";
constexpr const char* unreadableInput = "Couldn't read tool arguments from stdin.";
constexpr const char* unencodableFailure = R"({"ok":false,"code":"process_failed","error":"Could not encode the CLI failure."})";
constexpr int pollSliceMilliseconds = 100;

[[noreturn]] void refuse(const char* message)
{
    throw KestrovaneBridgeError(Code::invalidArguments, message);
}

// A failure of the application's or a reply refused is 1; what the caller can mend is 2; a
// cancellation, a local failure and an outcome to inspect are 3.
constexpr KestrovaneBridgeError::ExitStatus exitStatuses[] = {
    { Code::agentLoginSessionMismatch, 2 },
    { Code::automationUnavailable, 2 },
    { Code::cancelled, 3 },
    { Code::cliNotFound, 2 },
    { Code::invalidArguments, 2 },
    { Code::invalidResponse, 1 },
    { Code::outcomeUnknown, 3 },
    { Code::processFailed, 3 },
    { Code::responseTooLarge, 1 },
    { Code::toolNotFound, 2 },
};

// The application held the call back before dispatching it, waiting for the user to approve the
// agent session; the very same request may be sent again.
bool awaitsConsent(const KestrovaneToolOutcome& outcome)
{
    if (!outcome.isError)
        return false;
    const auto code = KestrovaneJSON::string("code", outcome.response);
    return code == "session_consent_required" || code == "session_consent_pending";
}

void sleepOnContinuousClock(double seconds, const std::stop_token& stop)
{
    if (!KestrovaneContinuousSleep::sleep(seconds, stop))
        throw CancellationError();
}

std::optional<std::string> argument(const std::vector<std::string>& arguments, std::size_t index)
{
    return index < arguments.size() ? std::optional(arguments[index]) : std::nullopt;
}

// "-": chunks until the end of input or one byte past the limit, whichever comes first.
std::string readArgumentInput(const KestrovaneCall::InputReader& readInput, const std::stop_token& stop)
{
    std::string bytes;
    for (;;) {
        CancellationError::throwIfRequested(stop);
        const std::size_t wanted = std::min(KestrovaneCall::maximumArgumentBytes + 1 - bytes.size(), KestrovaneCall::inputChunkBytes);
        const std::string chunk = readInput(wanted, stop);
        if (chunk.empty())
            return bytes;
        bytes += chunk;
        if (bytes.size() > KestrovaneCall::maximumArgumentBytes)
            refuse(argumentsTooLarge);
    }
}

Object decodedArguments(std::string_view bytes)
{
    AutomationJSONValue value;
    try {
        value = AutomationJSONValue::parse(bytes);
    } catch (const CodingError&) {
        refuse(argumentsNotOneValue);
    }
    Object* object = value.object();
    if (!object)
        refuse(argumentsNotAnObject);
    return std::move(*object);
}

}

KestrovaneCall::KestrovaneCall(KestrovaneToolExecutor executor)
    : executor(std::move(executor))
    , now([] { return Clock::system().continuousNow(); })
    , sleep(&sleepOnContinuousClock)
{
}

KestrovaneCallResult KestrovaneCall::run(const std::vector<std::string>& arguments, std::stop_token stop) const
{
    return run(arguments, [](std::size_t count, const std::stop_token& stop) { return readStandardInput(count, stop); }, stop);
}

KestrovaneCallResult KestrovaneCall::run(const std::vector<std::string>& arguments, const InputReader& readInput, std::stop_token stop) const
{
    try {
        CancellationError::throwIfRequested(stop);
        return dispatch(arguments, readInput, stop);
    } catch (const KestrovaneBridgeError& error) {
        return failure(error);
    } catch (const CancellationError&) {
        return failure(KestrovaneBridgeError(Code::cancelled, "The Kestrovane call was cancelled."));
    } catch (const std::exception& error) {
        return failure(KestrovaneBridgeError(Code::processFailed, "The Kestrovane call failed.", errorDescription(error)));
    } catch (...) {
        return failure(KestrovaneBridgeError(Code::processFailed, "The Kestrovane call failed.", "A failure of an unknown kind."));
    }
}

KestrovaneCallResult KestrovaneCall::dispatch(const std::vector<std::string>& arguments, const InputReader& readInput,
    const std::stop_token& stop) const
{
    const std::size_t count = arguments.size();
    const std::string mode = count > 0 ? arguments.front() : std::string();
    if (mode == "tools") {
        if (count != 1)
            refuse(toolsTakeNoArguments);
        return { KestrovaneToolHelp::tools(), 0 };
    }
    if (mode == "help") {
        if (count > 2)
            refuse(helpTakesOneName);
        return { KestrovaneToolHelp::help(argument(arguments, 1)), 0 };
    }
    if (mode != "call")
        refuse(expectedMode);
    if (count < 2 || count > 3)
        refuse(callUsage);
    const Object toolArguments = readArguments(argument(arguments, 2), readInput, stop);
    return perform(executor.mapper.map(arguments[1], toolArguments), stop);
}

Object KestrovaneCall::readArguments(const std::optional<std::string>& operand, const InputReader& readInput, const std::stop_token& stop)
{
    if (!operand)
        return {};
    if (*operand == "-")
        return decodedArguments(readArgumentInput(readInput, stop));
    // Refused before decoding, so an oversized operand costs no parse.
    if (operand->size() > maximumArgumentBytes)
        refuse(argumentsTooLarge);
    return decodedArguments(*operand);
}

std::string KestrovaneCall::readStandardInput(std::size_t count, const std::stop_token& stop, int fd)
{
    CancellationError::throwIfRequested(stop);
    std::string buffer(count, '\0');
    for (;;) {
        pollfd readable { fd, POLLIN, 0 };
        const int ready = ::poll(&readable, 1, pollSliceMilliseconds);
        if (ready == 0 || (ready < 0 && errno == EINTR)) {
            CancellationError::throwIfRequested(stop);
            continue;
        }
        if (ready < 0)
            refuse(unreadableInput);
        const ssize_t got = ::read(fd, buffer.data(), count);
        if (got >= 0) {
            buffer.resize(static_cast<std::size_t>(got));
            return buffer;
        }
        if (errno != EINTR)
            refuse(unreadableInput);
        CancellationError::throwIfRequested(stop);
    }
}

KestrovaneCallResult KestrovaneCall::perform(const KestrovaneToolRequest& request, const std::stop_token& stop) const
{
    // Fixed at the first consent reply, so resends never stretch the window.
    std::optional<double> deadline;
    for (;;) {
        CancellationError::throwIfRequested(stop);
        const KestrovaneToolOutcome outcome = executor.executePrepared(request, stop);
        if (!awaitsConsent(outcome))
            return result(outcome);
        if (!deadline)
            deadline = now() + consentWindow;
        const double remaining = *deadline - now();
        if (remaining <= 0)
            return result(outcome);
        // Stopped while waiting for the user, the caller learns what the application last said.
        try {
            sleep(std::min(remaining, consentInterval), stop);
        } catch (const CancellationError&) {
            return result(outcome);
        }
        if (stop.stop_requested() || !(*deadline > now()))
            return result(outcome);
    }
}

KestrovaneCallResult KestrovaneCall::result(const KestrovaneToolOutcome& outcome)
{
    return { KestrovaneJSON::compactString(outcome.response), outcome.isError ? 1 : 0 };
}

KestrovaneCallResult KestrovaneCall::failure(const KestrovaneBridgeError& error)
{
    Object printed { { "ok", false }, { "code", std::string(KestrovaneBridgeError::rawValue(error.code())) }, { "error", error.message() } };
    if (error.details())
        printed.emplace("details", *error.details());
    for (const auto& [key, value] : KestrovaneBridgeError::sharedIdentity(error.identity()))
        printed.emplace(key, value);
    const std::int32_t status = KestrovaneBridgeError::exitStatus(exitStatuses, error.code());
    try {
        return { KestrovaneJSON::compactData(printed), status };
    } catch (const std::exception&) {
        return { unencodableFailure, status };
    }
}

}
