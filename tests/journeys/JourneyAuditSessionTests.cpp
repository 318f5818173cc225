#include "tests/journeys/JourneyAuditSession.h"

#include "platform/process/ProcessHandle.h"
#include "tests/support/ChildProcess.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kestrovane::journeyAuditSessionTests {
namespace {

using namespace std::string_literals;
using test::JourneyAuditSession;

// What the system answers: one session for every process.
class ScriptedSessions final : public AuditSession {
public:
    std::optional<std::uint32_t> ofSelf() const override { return 9; }
    std::optional<std::uint32_t> of(const ProcessHandle&) const override { return 9; }
};

TEST(JourneyAuditSession, ReadsTheSessionNamedInAnEnvironmentBlock)
{
    struct Case {
        const char* name;
        std::string environment;
        std::optional<std::uint32_t> session;
    };
    const std::vector<Case> cases {
        { "among others", "HOME=/h\0KV_JOURNEY_SESSION=42\0PATH=/bin\0"s, 42 },
        { "last, without a closing NUL", "HOME=/h\0KV_JOURNEY_SESSION=7"s, 7 },
        { "absent", "HOME=/h\0PATH=/bin\0"s, std::nullopt },
        { "a longer name", "KV_JOURNEY_SESSIONS=5\0"s, std::nullopt },
        { "empty", "KV_JOURNEY_SESSION=\0"s, std::nullopt },
        { "zero, no session", "KV_JOURNEY_SESSION=0\0"s, std::nullopt },
        { "the unset value", "KV_JOURNEY_SESSION=4294967295\0"s, std::nullopt },
        { "not a number", "KV_JOURNEY_SESSION=12x\0"s, std::nullopt },
        { "past 32 bits", "KV_JOURNEY_SESSION=99999999999\0"s, std::nullopt },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(JourneyAuditSession::sessionInEnvironment(test.environment), test.session);
    }
}

TEST(JourneyAuditSession, AProcessStartedWithTheSessionHasItAndAnyOtherHasTheSystemsOwn)
{
    const ScriptedSessions system;
    const JourneyAuditSession sessions(system);
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        std::uint32_t session;
    };
    const std::vector<Case> cases {
        { "started with it", { "KV_JOURNEY_SESSION=31" }, 31 },
        { "started without it", {}, 9 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Asked once the shell runs with its own environment, not while it is still this process's copy.
        const auto child = test::spawnReportingOnDescriptorThree({ "sh", "-c", "echo ready >&3; sleep 60" }, test.environment, 60'000);
        ASSERT_EQ(child.firstLine, "ready");
        const auto process = ProcessHandle::open(child.pid);
        ASSERT_TRUE(process);
        EXPECT_EQ(sessions.of(*process), test.session);
        ::kill(child.pid, SIGKILL);
        test::waitForChild(child.pid);
    }
}

}
}
