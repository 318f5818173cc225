// An agent's `status` call through the installed application, beside the floor, a bare Unix-socket echo
// of one line. The build is installed with `cmake --install` into a private prefix and started under a
// private X server, sound server and session bus as the agent's journey does (tests/journeys): the person
// completes onboarding and turns local automation on in the settings. The journeys' coding agent is
// installed in the home and started detached, as from a terminal that went away; its work
// (bench_application_round_trip_agent) runs `kestrovane-mcp mcp` of the tree and calls `status` over MCP
// until the person has clicked Allow in the consent panel, then times each of 500 calls alone: the tool,
// its MCP server and the real application's server, peer check and router, every check on every call.
// p50 and p99 are the counters; the time column is the mean.
//
// Run with bench/automation/application-round-trip.sh <build tree>, which names the programs it uses.
#include "bench/automation/RoundTripFloor.h"
#include "tests/journeys/JourneyAgentLaunch.h"
#include "tests/journeys/JourneyDesktop.h"
#include "tests/support/EnvironmentPath.h"
#include "tests/support/TemporaryDirectory.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

using namespace kestrovane;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int calls = 500;
// Onboarding, the settings and the consent panel of a release build take seconds; a stuck step ends the
// run well before this.
constexpr auto setUpLimit = std::chrono::minutes(3);

void BM_BareUnixSocketEcho(benchmark::State& state)
{
    const test::TemporaryDirectory folder;
    bench::measureBareUnixSocketEcho(state, folder.path());
}
BENCHMARK(BM_BareUnixSocketEcho)->Iterations(calls)->Unit(benchmark::kMicrosecond);

// The agent's reports, a JSON object a line.
class AgentReports {
public:
    explicit AgentReports(int fd)
        : m_fd(fd)
    {
    }
    ~AgentReports()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    AgentReports(const AgentReports&) = delete;
    AgentReports& operator=(const AgentReports&) = delete;

    // The next report; nothing when the agent let go of its reports or none came by the deadline.
    // `meanwhile` runs between waits of a tenth of a second.
    std::optional<json> next(Clock::time_point deadline, const std::function<void()>& meanwhile = {})
    {
        for (;;) {
            if (const auto end = m_buffer.find('\n'); end != std::string::npos) {
                auto record = json::parse(m_buffer.substr(0, end), nullptr, false);
                m_buffer.erase(0, end + 1);
                return record;
            }
            if (Clock::now() > deadline)
                return std::nullopt;
            if (meanwhile)
                meanwhile();
            pollfd readable { m_fd, POLLIN, 0 };
            if (::poll(&readable, 1, meanwhile ? 100 : 1000) <= 0)
                continue;
            char chunk[4096];
            const auto received = ::read(m_fd, chunk, sizeof chunk);
            if (received <= 0)
                return std::nullopt;
            m_buffer.append(chunk, static_cast<std::size_t>(received));
        }
    }

private:
    int m_fd;
    std::string m_buffer;
};

std::string failureOf(const std::optional<json>& report)
{
    if (!report)
        return "the agent stopped reporting (see the tool's messages above)";
    return report->value("failure", report->dump());
}

void BM_StatusThroughTheApplication(benchmark::State& state)
{
    test::JourneyDesktop desktop("round-trip", test::JourneyDesktopKind::bare, true);
    if (!desktop.failure().empty()) {
        state.SkipWithError(desktop.failure().c_str());
        return;
    }
    // Installed before the set-up, as a person's agent was installed long before it is used: the peer
    // check remembers what it found of an agent's program only once the file's times have settled
    // (seconds), and a program copied just before the calls would time its first seconds unsettled.
    const auto agent = test::installAgentProgram(desktop.home());
    desktop.completeOnboardingAsAPerson();
    if (!testing::Test::HasFatalFailure())
        desktop.turnOnLocalAutomationInSettings();
    if (testing::Test::HasFatalFailure()) {
        state.SkipWithError(("the application was not set up for agents; its log: " + (desktop.outputFolder() / "application.log").string()).c_str());
        return;
    }
    auto environment = desktop.environment();
    environment.push_back("KV_JOURNEY_NODE=" + test::environmentPath("KV_ROUND_TRIP_AGENT").string());
    const int reportsFD = test::startDetached({ agent.string(), (desktop.tree() / "bin/kestrovane-mcp").string(), std::to_string(calls) }, environment);
    if (reportsFD < 0) {
        state.SkipWithError("the agent could not be started");
        return;
    }
    AgentReports reports(reportsFD);

    // The first call asks the person, who allows the agent once; the agent calls again until allowed.
    bool allowed = false;
    const auto ready = reports.next(Clock::now() + setUpLimit, [&] {
        if (!allowed && !desktop.driver().find("automationConsent_allow").empty()) {
            desktop.screenshot("consent-panel");
            allowed = desktop.click("automationConsent_allow");
        }
    });
    if (!ready || !ready->value("ready", false)) {
        state.SkipWithError(failureOf(ready).c_str());
        return;
    }
    std::vector<double> samples;
    for (auto _ : state) {
        const auto sample = reports.next(Clock::now() + std::chrono::seconds(30));
        if (!sample || !sample->contains("ms")) {
            state.SkipWithError(failureOf(sample).c_str());
            break;
        }
        samples.push_back((*sample)["ms"].get<double>());
        state.SetIterationTime(samples.back() / 1000);
    }
    bench::reportPercentiles(state, samples);
    desktop.expectCleanEnd();
}
BENCHMARK(BM_StatusThroughTheApplication)->Iterations(calls)->UseManualTime()->Unit(benchmark::kMillisecond);

}
