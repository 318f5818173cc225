#include "app/automation/consent/AutomationAgentSessionConsentPrompter.h"
#include "app/automation/ledgers/AutomationCaptureOwnershipLedger.h"
#include "app/automation/peer/approval/AutomationAgentApprovalReader.h"
#include "app/automation/peer/identity/AutomationPeerAuthorizationResult.h"
#include "app/automation/peer/tests/PeerInstallTree.h"
#include "app/automation/router/AutomationCommandRouter.h"
#include "app/automation/router/AutomationCommandRouterRequestEntry.h"
#include "app/automation/router/wire/tests/RecordingCommandHandlers.h"
#include "app/automation/server/AutomationServer.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/fs/FileDescriptor.h"
#include "platform/process/ProcessHandle.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EnvironmentPath.h"
#include "tests/support/ExecArguments.h"
#include "tests/support/TemporaryDirectory.h"

#include <algorithm>
#include <fcntl.h>
#include <iterator>
#include <gtest/gtest.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace kestrovane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Prompter = AutomationAgentSessionConsentPrompter;
using Authorizer = AutomationPeerAuthorizer;

fs::path standIn()
{
    return test::environmentPath("KV_AUTOMATION_CLIENT_STAND_IN");
}

// The stand-in agent, started with a pipe on its input (one byte starts each request of its tool) and
// one on its descriptor 3 (each reply line its tool read).
class StandInAgent {
public:
    StandInAgent(const fs::path& tool, const fs::path& endpoint, const std::vector<std::string>& lines)
    {
        int input[2];
        int reports[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(reports, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipes");
        m_input = FileDescriptor(input[1]);
        m_reports = FileDescriptor(reports[0]);
        FileDescriptor childInput(input[0]);
        FileDescriptor childReports(reports[1]);
        ::fcntl(m_reports.get(), F_SETFL, O_NONBLOCK);
        std::vector<std::string> arguments { standIn().string(), "agent", tool.string(), endpoint.string() };
        arguments.insert(arguments.end(), lines.begin(), lines.end());
        const auto argv = kestrovane::test::execArguments(arguments);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, childInput.get(), 0);
        posix_spawn_file_actions_adddup2(&actions, childReports.get(), 3);
        pid_t starter = -1;
        const int spawned = ::posix_spawn(&starter, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            throw std::runtime_error("the stand-in did not start");
        // The starter leaves at once, its agent adopted by whoever adopts orphans.
        test::waitForChild(starter);
    }

    // Closing its input ends the agent once its last tool is done.
    ~StandInAgent() { m_input = {}; }

    void sendNext() const { (void)!::write(m_input.get(), "g", 1); }

    // A whole reply line, once one has come.
    std::optional<std::string> takeLine()
    {
        char buffer[4096];
        for (ssize_t count; (count = ::read(m_reports.get(), buffer, sizeof buffer)) > 0;)
            m_pending.append(buffer, static_cast<std::size_t>(count));
        const auto end = m_pending.find('\n');
        if (end == std::string::npos)
            return std::nullopt;
        auto line = m_pending.substr(0, end);
        m_pending.erase(0, end + 1);
        return line;
    }

private:
    FileDescriptor m_input;
    FileDescriptor m_reports;
    std::string m_pending;
};

// The real road of a request: the server on a private support folder, peer authorization of the
// stand-in tool in a keyless install tree, the real consent prompter with the test as the user, and
// the router's request entry over the recording handlers.
struct AutomationRoad : test::RecoveryStorageFixture {
    test::PeerInstallTree tree { standIn() };
    test::TemporaryDirectory support;
    ManualClock clock;
    MainExecutor main { clock };
    WorkerPool pool { 2 };
    SharedRecoveryProcessLease lease { storageRoot(), SharedRecoveryProcessLease::sharedLockFilename };
    test::RecordingEditorWindows windows;
    test::SessionCommandHandlers handlers { windows };
    AutomationOperationLedger ledger { AutomationOperationLedger::defaultResultByteLimit, AutomationOperationLedger::defaultSingleResultByteLimit,
        AutomationOperationLedger::defaultEntryLimit };
    AutomationCaptureOwnershipLedger captures;
    AutomationCommandRouterRequestEntry requests { { [this]() -> AutomationCommandHandlers& { return handlers; },
        [this]() -> const EditorWindowStoring& { return windows; }, ledger, captures } };
    std::vector<Prompter::Completion> prompts;
    Prompter prompter { 60'000'000'000, 1,
        [this](const Prompter::Prompt&, Prompter::Completion completion) {
            prompts.push_back(std::move(completion));
            return Prompter::Presentation { [](bool) {} };
        },
        { main } };
    test::ApprovedStandInAgent approved { standIn() };
    Authorizer::Environment peerEnvironment = approved.environment(tree.context());
    std::shared_ptr<AutomationServer> server = AutomationServer::create({ .mainExecutor = main,
        .workerPool = pool,
        .recoveryLease = lease,
        .requests = requests,
        .consentPrompter = prompter,
        .authorizePeer = [this](int fd) { return Authorizer::forTree(tree.path).authorize(fd, peerEnvironment); },
        .location = { .supportDirectory = [folder = support / "Kestrovane"] { return folder; }, .endpointName = "automation.sock" },
        .config = { .requestReadTimeout = 10, .responseWriteTimeout = 10, .probePause = 0 } });
    test::RouterLog log;

    AutomationRoad() { lease.start([] {}).wait(); }

    ~AutomationRoad()
    {
        server->stopForTermination();
        main.runUntilIdle();
    }


    fs::path endpoint() const { return support / "Kestrovane" / "automation.sock"; }

    // For work of the server's own threads and of other processes, which post nothing the main
    // executor could wake for.
    bool eventually(const std::function<bool()>& condition)
    {
        for (int turn = 0; turn < 3000; ++turn) {
            if (main.runUntil(condition, 0.01))
                return true;
        }
        return false;
    }

    // The router's request lines among the server's.
    std::vector<std::string> requestLines() const
    {
        std::vector<std::string> lines;
        std::copy_if(log.lines.begin(), log.lines.end(), std::back_inserter(lines),
            [](const std::string& line) { return line.starts_with("info: [auto] request "); });
        return lines;
    }

    std::string nextReply(StandInAgent& agent)
    {
        agent.sendNext();
        std::optional<std::string> line;
        EXPECT_TRUE(eventually([&] { return (line = agent.takeLine()).has_value(); }));
        return line.value_or("");
    }
};

TEST(AppEnvironmentAutomation, AnAgentIsAskedForConsentOnceAndItsRetriedRequestIsDispatched)
{
    AutomationRoad road;
    road.server->setEnabled(true);
    ASSERT_TRUE(road.eventually([&] { return road.server->status().state().get().kind == AutomationServerRuntimeState::Kind::listening; }));

    const std::string ping = R"({"cmd":"ping"})";
    StandInAgent agent(road.tree.tool, road.endpoint(), { "[]", ping, ping });

    // Refused by the preflight: nobody is asked.
    EXPECT_EQ(json::parse(road.nextReply(agent)), (json { { "ok", false }, { "code", "invalid_arguments" }, { "error", "bad request" } }));
    EXPECT_TRUE(road.prompts.empty());

    EXPECT_EQ(json::parse(road.nextReply(agent)),
        (json { { "ok", false }, { "code", "session_consent_required" }, { "error", "Allow this verified agent session in Kestrovane to continue." },
            { "details", "No command was dispatched. This exact request may be retried with the same operationId after the user responds in "
                         "Kestrovane." } }));
    ASSERT_EQ(road.prompts.size(), 1u);
    EXPECT_TRUE(road.requestLines().empty());

    road.prompts.front()(Prompter::Prompt::allowResponse);
    road.main.runUntilIdle();
    const auto dispatched = road.nextReply(agent);
    EXPECT_EQ(dispatched, test::replyOf([&](AutomationCommandRouter::Completion completion) {
        AutomationCommandRouter::route(AutomationWireCommand::ping, json { { "cmd", "ping" } }, road.handlers, road.lease, std::move(completion));
    }));
    EXPECT_EQ(road.requestLines(), std::vector<std::string> { "info: [auto] request cmd=ping" });
    EXPECT_EQ(road.prompts.size(), 1u);
    EXPECT_FALSE(road.requests.isHandlingCommand());
}

}
}
