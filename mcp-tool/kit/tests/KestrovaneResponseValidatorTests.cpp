#include "mcp-tool/kit/KestrovaneResponseValidator.h"

#include "contract/AutomationContractRegistry.h"
#include "mcp-tool/kit/KestrovaneBridgeError.h"
#include "mcp-tool/kit/KestrovaneMCPImplementationVersion.h"
#include "mcp-tool/kit/KestrovaneToolInputValidator.h"
#include "mcp-tool/kit/KestrovaneToolRegistry.h"
#include "mcp-tool/kit/tests/KitTestFailure.h"
#include "tests/support/TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kestrovane::mcp::kestrovaneResponseValidatorTests {
namespace {

using Value = AutomationJSONValue;
using Code = KestrovaneBridgeError::Code;
using enum AutomationWireCommand;

constexpr const char* P = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
const char* const mutationAdvice = "Do not retry the mutation until Kestrovane state has been inspected.";
const char* const readOnlyAdvice = "The operation was read-only; retry after checking the Kestrovane version.";

std::optional<KestrovaneBridgeError> failureOf(const std::function<void()>& work)
{
    return test::failureOf<KestrovaneBridgeError>(work);
}

// Contracts that must not be served: a tool missing, and a tool listed twice.
std::vector<std::pair<const char*, AutomationMCPTools::ToolList>> incompleteContracts()
{
    AutomationMCPTools::ToolList missing = AutomationContractRegistry::tools();
    missing.pop_back();
    AutomationMCPTools::ToolList repeated = AutomationContractRegistry::tools();
    repeated.push_back(repeated.front());
    return { { "a tool missing", std::move(missing) }, { "a tool listed twice", std::move(repeated) } };
}

KestrovaneToolRequest requestOf(AutomationWireCommand command, Value::Object payload)
{
    payload.emplace("cmd", std::string(rawValue(command)));
    return { KestrovaneToolRegistry::firstTool(command).value(), command, Value(std::move(payload)), false };
}

TEST(KestrovaneResponseValidator, TheEnvelopeNeedsABooleanOkAndAFailureItsMessage)
{
    const std::string noOk = "Kestrovane returned a response without a Boolean ok field.";
    const std::string noMessage = "Kestrovane returned a failure response without an error message.";
    struct Case {
        const char* name;
        Value reply;
        std::optional<AutomationWireCommand> command;
        std::optional<KestrovaneBridgeError> expected;
    };
    const std::vector<Case> cases {
        { "ok as text of a mutation", Value::Object { { "ok", "true" } }, editTrim, KestrovaneBridgeError(Code::outcomeUnknown, noOk, mutationAdvice) },
        { "ok as text of a read", Value::Object { { "ok", "true" } }, projectInfo, KestrovaneBridgeError(Code::invalidResponse, noOk, readOnlyAdvice) },
        { "no command given", Value::Object { { "ok", 1 } }, std::nullopt, KestrovaneBridgeError(Code::outcomeUnknown, noOk, mutationAdvice) },
        { "not an object", Value(Value::Array { true }), projectInfo, KestrovaneBridgeError(Code::invalidResponse, noOk, readOnlyAdvice) },
        { "an empty error", Value::Object { { "ok", false }, { "error", "" } }, editTrim, KestrovaneBridgeError(Code::outcomeUnknown, noMessage, mutationAdvice) },
        { "no error", Value::Object { { "ok", false } }, projectInfo, KestrovaneBridgeError(Code::invalidResponse, noMessage, readOnlyAdvice) },
        { "a one-letter error", Value::Object { { "ok", false }, { "error", "x" } }, editTrim, std::nullopt },
        { "a success needs nothing more", Value::Object { { "ok", true } }, editTrim, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.expected)
            EXPECT_EQ(failureOf([&] { KestrovaneResponseValidator::validateMinimalEnvelope(c.reply, c.command); }), *c.expected);
        else
            EXPECT_NO_THROW(KestrovaneResponseValidator::validateMinimalEnvelope(c.reply, c.command));
    }
}

TEST(KestrovaneResponseValidator, RepliesMeetTheToolsOutputSchemaExceptTheIdentityRequest)
{
    const Value ping = Value::Object { { "ok", true }, { "pong", true }, { "pid", 4312 }, { "version", "2.4.1" }, { "bundleIdentifier", "b" } };
    EXPECT_NO_THROW(KestrovaneResponseValidator::validate(ping, requestOf(AutomationWireCommand::ping, {})));

    const KestrovaneToolRequest targets = requestOf(recordTargets, {});
    const Value listed = Value::Object { { "ok", true }, { "displays", Value::Array {} }, { "windows", Value::Array {} }, { "windowsOmitted", 0 } };
    EXPECT_NO_THROW(KestrovaneResponseValidator::validate(listed, targets));

    // The identity and success rules pass; only the schema knows the count cannot be negative.
    const Value broken = Value::Object { { "ok", true }, { "displays", Value::Array {} }, { "windows", Value::Array {} }, { "windowsOmitted", -1 } };
    const auto schemaFailure = failureOf([&] {
        KestrovaneToolInputValidator::validate(broken, AutomationContractRegistry::tool(targets.tool)->outputSchema, "$");
    });
    ASSERT_TRUE(schemaFailure);
    EXPECT_EQ(failureOf([&] { KestrovaneResponseValidator::validate(broken, targets); }),
        KestrovaneBridgeError(Code::invalidResponse, "Kestrovane returned a response that does not match the advertised tool schema.",
            std::string(readOnlyAdvice) + " " + schemaFailure->message()));
}

TEST(KestrovaneResponseValidator, AWireRequestFindsTheFirstToolListingItsCommand)
{
    for (const Value& unknown : { Value("status"), Value(Value::Object { { "cmd", 3 } }), Value(Value::Object { { "cmd", "project.delete" } }),
             Value(Value::Object { { "command", "status" } }) }) {
        SCOPED_TRACE(unknown.serialized());
        EXPECT_EQ(KestrovaneResponseValidator::request(unknown), std::nullopt);
    }
    const Value status = Value::Object { { "cmd", "status" }, { "extra", 1 } };
    EXPECT_EQ(KestrovaneResponseValidator::request(status), (KestrovaneToolRequest { AutomationMCPToolName::status, AutomationWireCommand::status, status, false }));
    const Value info = Value::Object { { "cmd", "project.info" }, { "projectId", P } };
    EXPECT_EQ(KestrovaneResponseValidator::request(info), (KestrovaneToolRequest { AutomationMCPToolName::inspectProject, projectInfo, info, false }));
    EXPECT_EQ(KestrovaneResponseValidator::request(info, AutomationContractRegistry::tools()),
        (KestrovaneToolRequest { AutomationMCPToolName::inspectProject, projectInfo, info, false }));
}

TEST(KestrovaneResponseValidator, AnIncompleteContractFindsNoToolForAKnownCommand)
{
    // A command of the last tool, which one list drops, and "status", which every list keeps.
    const AutomationMCPToolDefinition& last = AutomationContractRegistry::tools().back();
    const Value listedLast = Value::Object { { "cmd", std::string(rawValue(last.wireCommands.front())) } };
    for (const auto& [name, tools] : incompleteContracts()) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(AutomationContractRegistry::isComplete(tools));
        for (const Value& known : { Value(Value::Object { { "cmd", "status" } }), listedLast }) {
            SCOPED_TRACE(known.serialized());
            EXPECT_EQ(failureOf([&] { KestrovaneResponseValidator::request(known, tools); }),
                KestrovaneBridgeError(Code::invalidResponse, "Kestrovane's Automation response contract is incomplete."));
        }
        // What names no wire command is nothing before the contract matters.
        EXPECT_EQ(KestrovaneResponseValidator::request(Value(Value::Object { { "cmd", "project.delete" } }), tools), std::nullopt);
        EXPECT_EQ(KestrovaneResponseValidator::request(Value("status"), tools), std::nullopt);
    }
}

TEST(KestrovaneToolRegistry, TheSnapshotHoldsEveryToolWithItsSevenKeysAndFourHints)
{
    const Value snapshot = KestrovaneToolRegistry::contractSnapshot("2.4.1");
    ASSERT_TRUE(snapshot.object());
    EXPECT_EQ(snapshot.object()->size(), 3u);
    EXPECT_EQ(*snapshot.member("contractVersion"), Value("1"));
    EXPECT_EQ(*snapshot.member("implementationVersion"), Value("2.4.1"));
    const Value::Array& tools = *snapshot.member("tools")->array();
    const auto& definitions = AutomationContractRegistry::tools();
    ASSERT_EQ(tools.size(), definitions.size());
    for (std::size_t i = 0; i < tools.size(); ++i) {
        const AutomationMCPToolDefinition& definition = definitions[i];
        SCOPED_TRACE(std::string(rawValue(definition.name)));
        Value::Array commands;
        for (AutomationWireCommand command : definition.wireCommands)
            commands.emplace_back(std::string(rawValue(command)));
        const Value::Object expected {
            { "name", std::string(rawValue(definition.name)) },
            { "title", definition.title },
            { "description", definition.description },
            { "inputSchema", definition.inputSchema },
            { "outputSchema", definition.outputSchema },
            { "annotations",
                Value::Object { { "readOnlyHint", definition.annotations.readOnlyHint }, { "destructiveHint", definition.annotations.destructiveHint },
                    { "idempotentHint", definition.annotations.idempotentHint }, { "openWorldHint", definition.annotations.openWorldHint } } },
            { "wireCommands", commands },
        };
        EXPECT_EQ(tools[i], Value(expected));
    }
    EXPECT_EQ(failureOf([] { KestrovaneToolRegistry::contractSnapshot("2.4"); }),
        KestrovaneBridgeError(Code::invalidResponse, "Kestrovane's verified app has an invalid implementation version."));
    EXPECT_EQ(KestrovaneToolRegistry::contractSnapshot("2.4.1", AutomationContractRegistry::tools()), snapshot);
}

TEST(KestrovaneToolRegistry, AnIncompleteContractHasNoSnapshot)
{
    for (const auto& [name, tools] : incompleteContracts()) {
        SCOPED_TRACE(name);
        // Completeness is judged before the version, so even a valid version gets no snapshot.
        for (const char* version : { "2.4.1", "2.4" }) {
            SCOPED_TRACE(version);
            EXPECT_EQ(failureOf([&] { KestrovaneToolRegistry::contractSnapshot(version, tools); }),
                KestrovaneBridgeError(Code::invalidResponse, "Kestrovane's Automation contract is incomplete."));
        }
    }
}

TEST(KestrovaneMCPImplementationVersion, OnlyThreeGroupsOfDigitsPass)
{
    const std::string at64 = std::string(31, '1') + "." + std::string(30, '2') + ".0";
    ASSERT_EQ(at64.size(), 64u);
    struct Case {
        std::optional<std::string> text;
        bool valid;
    };
    const std::vector<Case> cases {
        { "2.4.1", true }, { "002.04.10", true }, { "0.0.0", true }, { at64, true }, { at64 + "0", false }, { std::nullopt, false }, { "", false },
        { "2.4", false }, { "2.4.1.0", false }, { "2..1", false }, { ".2.4", false }, { "2.4.", false }, { "2.4.1-beta", false },
        { "v2.4.1", false }, { "2.4.١", false }, { "2.4. 1", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.value_or("(none)"));
        EXPECT_EQ(KestrovaneMCPImplementationVersion::validated(c.text), c.valid ? c.text : std::nullopt);
    }
}

TEST(KestrovaneMCPImplementationVersion, AVersionIsReadFromTheTreesDictionaryOrNotAtAll)
{
    struct Case {
        const char* name;
        std::optional<std::string> contents;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases {
        { "a version", R"({"CFBundleShortVersionString": "2.4.1"})", "2.4.1" },
        { "no file", std::nullopt, std::nullopt },
        { "not JSON", "CFBundleShortVersionString=2.4.1", std::nullopt },
        { "a truncated file", R"({"CFBundleShortVersionString": "2.4)", std::nullopt },
        { "the version as a number", R"({"CFBundleShortVersionString": 2.4})", std::nullopt },
        { "an invalid version", R"({"CFBundleShortVersionString": "2.4"})", std::nullopt },
        { "a file past the bound", R"({"CFBundleShortVersionString": "2.4.1", "pad": ")" + std::string(5 * 1024 * 1024, 'x') + "\"}", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kestrovane::test::TemporaryDirectory tree;
        if (c.contents)
            tree.write("share/kestrovane/bundle-info.json", *c.contents);
        EXPECT_EQ(KestrovaneMCPImplementationVersion::read(tree.path()), c.expected);
    }
    kestrovane::test::TemporaryDirectory linked;
    const auto real = linked.write("elsewhere.json", R"({"CFBundleShortVersionString": "2.4.1"})");
    std::filesystem::create_directories(linked / "share/kestrovane");
    std::filesystem::create_symlink(real, linked / "share/kestrovane/bundle-info.json");
    EXPECT_EQ(KestrovaneMCPImplementationVersion::read(linked.path()), std::nullopt);

    kestrovane::test::TemporaryDirectory piped;
    std::filesystem::create_directories(piped / "share/kestrovane");
    ASSERT_EQ(::mkfifo((piped / "share/kestrovane/bundle-info.json").c_str(), 0600), 0);
    EXPECT_EQ(KestrovaneMCPImplementationVersion::read(piped.path()), std::nullopt);
}

}
}
