#include "mcp-tool/kit/KestrovaneCall.h"

#include "mcp-tool/kit/KestrovaneBridgeError.h"
#include "mcp-tool/kit/tests/KitTestFailure.h"
#include "mcp-tool/kit/tests/ScriptedSender.h"
#include "mcp-tool/kit/tests/ToolCallFixtures.h"
#include "platform/error/CancellationError.h"
#include "platform/exec/Clock.h"
#include "platform/fs/FileDescriptor.h"
#include "platform/fs/Pipe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <thread>

namespace kestrovane::mcp::kestrovaneCallTests {
namespace {

using Value = AutomationJSONValue;
using Object = Value::Object;
using Code = KestrovaneBridgeError::Code;
using test::answering;
using test::failing;
using test::scripted;
using test::ScriptedRun;
using test::ScriptedSender;

constexpr const char* P = test::projectID;
constexpr const char* O = test::firstCountedOperationID;
const std::string saveArguments = std::string(R"({"projectId":")") + P + "\"}";

Object fields(const std::string& text)
{
    return *Value::parse(text).object();
}

// A reader over the text that hands out at most `most` bytes a call and records what it was asked for.
KestrovaneCall::InputReader readerOf(std::string text, std::vector<std::size_t>& asked, std::size_t most = KestrovaneCall::inputChunkBytes)
{
    auto rest = std::make_shared<std::string>(std::move(text));
    return [rest, &asked, most](std::size_t count, const std::stop_token&) {
        asked.push_back(count);
        const std::string chunk = rest->substr(0, std::min(count, most));
        rest->erase(0, chunk.size());
        return chunk;
    };
}

// One JSON object of exactly that many bytes.
std::string objectOfSize(std::size_t size)
{
    const std::string frame = R"({"pad":""})";
    return std::string(R"({"pad":")") + std::string(size - frame.size(), 'x') + "\"}";
}

// What a result prints and its status, in a form a failed expectation shows.
std::pair<std::string, int> printed(const KestrovaneCallResult& result)
{
    return { result.output, result.exitCode };
}

std::string failureLine(const char* code, const char* error)
{
    return std::string(R"({"code":")") + code + R"(","error":")" + error + R"(","ok":false})";
}

// The call over a script whose consent wait runs on the manual clock: each sleep is recorded and moves
// the clock on by its length.
struct ClockedCall {
    explicit ClockedCall(std::vector<ScriptedSender::Step> steps)
        : run(scripted(std::move(steps)))
        , call(run.executor)
    {
        call.now = [this] { return clock.continuousNow(); };
        call.sleep = [this](double seconds, const std::stop_token&) {
            sleeps.push_back(seconds);
            clock.advance(seconds);
        };
    }

    KestrovaneCallResult callTool(const std::string& tool, const std::string& arguments, std::stop_token stop = {}) const
    {
        std::vector<std::size_t> asked;
        return call.run({ "call", tool, arguments }, readerOf({}, asked), stop);
    }

    ManualClock clock;
    std::vector<double> sleeps;
    ScriptedRun run;
    KestrovaneCall call;
};

TEST(KestrovaneCall, OnlyTheExactWordsCallToolsAndHelpAreModes)
{
    const std::vector<std::vector<std::string>> cases { {}, { "" }, { "mcp" }, { "Call", "status" }, { "TOOLS" }, { "help-me" } };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        ClockedCall call({});
        std::vector<std::size_t> asked;
        EXPECT_EQ(printed(call.call.run(arguments, readerOf({}, asked))),
            std::pair(failureLine("invalid_arguments", "Expected call, tools, or help."), 2));
        EXPECT_TRUE(call.run.sender->sent().empty());
    }
}

TEST(KestrovaneCall, TheToolArgumentsAreOneJSONObjectOfAtMost256KiB)
{
    struct Case {
        const char* name;
        std::optional<std::string> operand;
        std::string input;
        std::optional<Object> expected;
        const char* error;
    };
    const char* tooLarge = "Tool arguments exceed 256 KiB.";
    const char* notOneValue = "Tool arguments must be one valid JSON object, without trailing data.";
    const char* notAnObject = "Tool arguments must be one JSON object.";
    const std::string largest = objectOfSize(KestrovaneCall::maximumArgumentBytes);
    const std::string oneByteMore = objectOfSize(KestrovaneCall::maximumArgumentBytes + 1);
    const Object largestFields = fields(largest);
    const std::vector<Case> cases {
        { "no operand", std::nullopt, "", Object {}, nullptr },
        { "an operand", R"( {"a": [1, "b/c"]} )", "", fields(R"({"a": [1, "b/c"]})"), nullptr },
        { "standard input", "-", R"({"a": true})", fields(R"({"a": true})"), nullptr },
        { "an operand of exactly 256 KiB", largest, "", largestFields, nullptr },
        { "standard input of exactly 256 KiB", "-", largest, largestFields, nullptr },
        { "an operand one byte longer", oneByteMore, "", std::nullopt, tooLarge },
        { "standard input one byte longer", "-", oneByteMore, std::nullopt, tooLarge },
        { "an empty operand", "", "", std::nullopt, notOneValue },
        { "empty standard input", "-", "", std::nullopt, notOneValue },
        { "two objects", "{}{}", "", std::nullopt, notOneValue },
        { "two objects on standard input", "-", "{}\n{}\n", std::nullopt, notOneValue },
        { "an unfinished object", R"({"a":)", "", std::nullopt, notOneValue },
        { "text that is not UTF-8", "{\"a\":\"\xFF\"}", "", std::nullopt, notOneValue },
        { "an array", "[]", "", std::nullopt, notAnObject },
        { "a number", "1", "", std::nullopt, notAnObject },
        { "a string", R"("status")", "", std::nullopt, notAnObject },
        { "null on standard input", "-", "null", std::nullopt, notAnObject },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::size_t> asked;
        const auto reader = readerOf(c.input, asked, 1000);
        if (c.expected) {
            EXPECT_EQ(KestrovaneCall::readArguments(c.operand, reader), *c.expected);
        } else {
            EXPECT_EQ(test::failureOf<KestrovaneBridgeError>([&] { KestrovaneCall::readArguments(c.operand, reader); }),
                KestrovaneBridgeError(Code::invalidArguments, c.error));
        }
        if (c.operand != "-") {
            EXPECT_TRUE(asked.empty()) << "only - reads standard input";
        }
    }
}

TEST(KestrovaneCall, EndlessStandardInputIsReadInChunksOfAtMost8KiBAndRefusedOneBytePastTheLimit)
{
    std::vector<std::size_t> asked;
    std::size_t served = 0;
    const KestrovaneCall::InputReader endless = [&](std::size_t count, const std::stop_token&) {
        asked.push_back(count);
        served += count;
        return std::string(count, ' ');
    };
    EXPECT_EQ(test::failureOf<KestrovaneBridgeError>([&] { KestrovaneCall::readArguments("-", endless); }),
        KestrovaneBridgeError(Code::invalidArguments, "Tool arguments exceed 256 KiB."));
    std::vector<std::size_t> expected(32, 8192);
    expected.push_back(1);
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(served, KestrovaneCall::maximumArgumentBytes + 1);
}

TEST(KestrovaneCall, AStopIsSeenBeforeEveryChunkOfStandardInput)
{
    std::stop_source stop;
    int reads = 0;
    const KestrovaneCall::InputReader stopping = [&](std::size_t, const std::stop_token&) {
        ++reads;
        stop.request_stop();
        return std::string("{");
    };
    EXPECT_THROW(KestrovaneCall::readArguments("-", stopping, stop.get_token()), CancellationError);
    EXPECT_EQ(reads, 1);
}

TEST(KestrovaneCall, AReadOfStandardInputGivesWhatArrivedUpToTheCountThenNothingAtItsEnd)
{
    auto pipe = Pipe::make();
    ASSERT_TRUE(writeAll(pipe.writeEnd.get(), "abcdef"));
    pipe.writeEnd.reset();
    EXPECT_EQ(KestrovaneCall::readStandardInput(4, {}, pipe.readEnd.get()), "abcd");
    EXPECT_EQ(KestrovaneCall::readStandardInput(8, {}, pipe.readEnd.get()), "ef");
    EXPECT_EQ(KestrovaneCall::readStandardInput(8, {}, pipe.readEnd.get()), "");
}

TEST(KestrovaneCall, AReadWaitingForStandardInputEndsWhenTheCallIsStopped)
{
    auto pipe = Pipe::make();
    std::stop_source stop;
    std::exception_ptr ending;
    std::thread reader([&] {
        try {
            KestrovaneCall::readStandardInput(8, stop.get_token(), pipe.readEnd.get());
        } catch (...) {
            ending = std::current_exception();
        }
    });
    stop.request_stop();
    reader.join();
    EXPECT_TRUE(CancellationError::isCancellation(ending));
}

TEST(KestrovaneCall, StandardInputThatCannotBeReadIsRefused)
{
    FileDescriptor folder(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder);
    int closed = -1;
    {
        auto pipe = Pipe::make();
        closed = pipe.readEnd.get();
    }
    for (const auto& [name, fd] : { std::pair { "a folder", folder.get() }, std::pair { "a closed descriptor", closed } }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(test::failureOf<KestrovaneBridgeError>([&] { KestrovaneCall::readStandardInput(8, {}, fd); }),
            KestrovaneBridgeError(Code::invalidArguments, "Couldn't read tool arguments from stdin."));
    }
}

TEST(KestrovaneCall, AReplyThatStaysHeldForConsentIsResentUnchangedUntilTheWindowFromTheFirstHeldReplyHasPassed)
{
    // Each exchange takes half a second; the deadline is fixed when the first reply arrives.
    int replies = 0;
    ManualClock* clock = nullptr;
    const ScriptedSender::Step held = [&] {
        clock->advance(0.5);
        ++replies;
        const char* code = replies == 1 ? "session_consent_required" : "session_consent_pending";
        return Object { { "ok", false }, { "code", code }, { "error", "Waiting for approval " + std::to_string(replies) + "." },
            { "operationId", O } };
    };
    ClockedCall call(std::vector<ScriptedSender::Step>(60, held));
    clock = &call.clock;
    const auto result = call.callTool("save_project", saveArguments);
    // 65 s from the first reply: 43 rounds of a one-second sleep and a resend, then the half second left.
    EXPECT_EQ(printed(result),
        std::pair(std::string(R"({"code":"session_consent_pending","error":"Waiting for approval 44.","ok":false,"operationId":")") + O + "\"}", 1));
    std::vector<double> expectedSleeps(43, 1.0);
    expectedSleeps.push_back(0.5);
    EXPECT_EQ(call.sleeps, expectedSleeps);
    const auto sent = call.run.sender->sent();
    ASSERT_EQ(sent.size(), 44u);
    const Value first = fields(std::string(R"({"cmd":"project.save","projectId":")") + P + R"(","operationId":")" + O + "\"}");
    for (const auto& [request, timeout] : sent)
        EXPECT_EQ(request, first) << "the same operation every time";
}

TEST(KestrovaneCall, TheConsentWaitPrintsTheFirstReplyNotHeldOrTheLastHeldOneWhenStopped)
{
    const std::string pending = R"({"ok":false,"code":"session_consent_pending","error":"Approve the agent in Kestrovane."})";
    const std::string pendingLine = R"({"code":"session_consent_pending","error":"Approve the agent in Kestrovane.","ok":false})";
    const std::string required = R"({"ok":false,"code":"session_consent_required","error":"Approval required."})";
    const std::string idle = R"({"ok":true,"recording":false,"paused":false,"editorOpen":false})";
    enum class Sleeping { passes, throwsCancellation, returnsStopped };
    struct Case {
        const char* name;
        std::vector<std::string> replies;
        Sleeping sleeping;
        bool stoppedBefore;
        KestrovaneCallResult expected;
        std::size_t sends;
        std::vector<double> sleeps;
    };
    const std::vector<Case> cases {
        { "a success after two held replies", { required, pending, idle }, Sleeping::passes, false,
            { R"({"editorOpen":false,"ok":true,"paused":false,"recording":false})", 0 }, 3, { 1, 1 } },
        { "another failure is not resent", { R"({"ok":false,"code":"automation_busy","error":"Busy."})" }, Sleeping::passes, false,
            { failureLine("automation_busy", "Busy."), 1 }, 1, {} },
        { "a stop during the sleep", { pending }, Sleeping::throwsCancellation, false, { pendingLine, 1 }, 1, { 1 } },
        { "a stop as the sleep ends", { pending }, Sleeping::returnsStopped, false, { pendingLine, 1 }, 1, { 1 } },
        { "a stop before the first send", { idle }, Sleeping::passes, true, { failureLine("cancelled", "The Kestrovane call was cancelled."), 3 }, 0,
            {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ScriptedSender::Step> steps;
        for (const auto& reply : c.replies)
            steps.push_back(answering(fields(reply)));
        ClockedCall call(steps);
        std::stop_source stop;
        call.call.sleep = [&](double seconds, const std::stop_token&) {
            call.sleeps.push_back(seconds);
            call.clock.advance(seconds);
            if (c.sleeping != Sleeping::passes)
                stop.request_stop();
            if (c.sleeping == Sleeping::throwsCancellation)
                throw CancellationError();
        };
        if (c.stoppedBefore)
            stop.request_stop();
        EXPECT_EQ(printed(call.callTool("status", "{}", stop.get_token())), printed(c.expected));
        EXPECT_EQ(call.run.sender->sent().size(), c.sends);
        EXPECT_EQ(call.sleeps, c.sleeps);
    }
}

TEST(KestrovaneCall, AFailurePrintsItsCodeMessageDetailsAndSharedIdentityWithTheStatusOfItsCode)
{
    struct Case {
        Code code;
        std::optional<std::string> details;
        KestrovaneBridgeError::Identity identity;
        std::string expected;
        std::int32_t status;
    };
    const std::string operation = R"("operationId":"11111111-1111-4111-8111-111111111111")";
    const std::string project = std::string(R"("projectId":")") + P + "\"";
    const KestrovaneBridgeError::Identity shared { { "operationId", "11111111-1111-4111-8111-111111111111" }, { "projectId", P },
        { "path", "/home/ada/subs.srt" } };
    const KestrovaneBridgeError::Identity job { { "jobId", "J-1" }, { "exportPath", "/home/ada/a.mp4" } };
    const std::vector<Case> cases {
        { Code::automationUnavailable, "Start it.", shared,
            R"({"code":"automation_unavailable","details":"Start it.","error":"Failed.","ok":false,)" + operation + "," + project + "}", 2 },
        { Code::cancelled, std::nullopt, shared, R"({"code":"cancelled","error":"Failed.","ok":false,)" + operation + "," + project + "}", 3 },
        { Code::cliNotFound, std::nullopt, job, R"({"code":"cli_not_found","error":"Failed.","jobId":"J-1","ok":false})", 2 },
        { Code::invalidArguments, "a/b", job, R"({"code":"invalid_arguments","details":"a/b","error":"Failed.","jobId":"J-1","ok":false})", 2 },
        { Code::invalidResponse, std::nullopt, shared, R"({"code":"invalid_response","error":"Failed.","ok":false,)" + operation + "," + project + "}",
            1 },
        // A failure of its own identity keeps it; one without gets the request's.
        { Code::outcomeUnknown, "Inspect first.", {},
            R"({"code":"outcome_unknown","details":"Inspect first.","error":"Failed.","ok":false,"operationId":")" + std::string(O) + "\"," + project
                + "}",
            3 },
        { Code::processFailed, std::nullopt, shared, R"({"code":"process_failed","error":"Failed.","ok":false,)" + operation + "," + project + "}", 3 },
        { Code::responseTooLarge, std::nullopt, shared,
            R"({"code":"response_too_large","error":"Failed.","ok":false,)" + operation + "," + project + "}", 1 },
        { Code::toolNotFound, std::nullopt, shared, R"({"code":"tool_not_found","error":"Failed.","ok":false,)" + operation + "," + project + "}", 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(KestrovaneBridgeError::rawValue(c.code)));
        ClockedCall call({ failing(KestrovaneBridgeError(c.code, "Failed.", c.details, c.identity)) });
        EXPECT_EQ(printed(call.callTool("save_project", saveArguments)), std::pair(c.expected, c.status));
    }
}

TEST(KestrovaneCall, AnUnexpectedFailureIsAProcessFailureAndAnUnencodableOneKeepsTheStatusOfItsCode)
{
    struct Case {
        const char* name;
        ScriptedSender::Step step;
        KestrovaneCallResult expected;
    };
    const std::string fallback = R"({"ok":false,"code":"process_failed","error":"Could not encode the CLI failure."})";
    const std::vector<Case> cases {
        { "an error of another kind", failing(std::runtime_error("the disk caught fire")),
            { R"({"code":"process_failed","details":"the disk caught fire","error":"The Kestrovane call failed.","ok":false})", 3 } },
        { "a message that is not UTF-8", failing(KestrovaneBridgeError(Code::invalidResponse, "Bad \xFF reply.")), { fallback, 1 } },
        { "details that are not UTF-8", failing(KestrovaneBridgeError(Code::automationUnavailable, "Down.", "\xC3")), { fallback, 2 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClockedCall call({ c.step });
        EXPECT_EQ(printed(call.callTool("status", "{}")), printed(c.expected));
    }
}

TEST(KestrovaneCall, TheProductionWaitCountsOnTheContinuousClockAndEndsAtTheStop)
{
    const KestrovaneCall call(scripted({}).executor);
    EXPECT_EQ(call.consentWindow, 65);
    EXPECT_EQ(call.consentInterval, 1);
    const double before = Clock::system().continuousNow();
    const double reading = call.now();
    EXPECT_GE(reading, before);
    EXPECT_LE(reading, Clock::system().continuousNow());
    EXPECT_NO_THROW(call.sleep(0.001, {}));

    std::stop_source stop;
    std::exception_ptr ending;
    std::thread sleeper([&] {
        try {
            call.sleep(3600, stop.get_token());
        } catch (...) {
            ending = std::current_exception();
        }
    });
    stop.request_stop();
    sleeper.join();
    EXPECT_TRUE(CancellationError::isCancellation(ending));
}

}
}
