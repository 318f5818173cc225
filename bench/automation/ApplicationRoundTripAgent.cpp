// The agent's work in bench_application_round_trip: run by the journeys' coding agent as its child (the
// place its Node.js takes in the agent's journey), so that the application's peer check finds an agent
// above the tool. It starts `kestrovane-mcp mcp`, opens an MCP session, calls `status` until the person
// has allowed the agent in the consent panel, then times that many calls, each alone. Its reports go to
// descriptor 3, a JSON object a line: {"ready":true} once allowed, {"ms":…} per timed call, {"failure":…}
// when a step fails, {"end":true} last.
//
//   bench_application_round_trip_agent <kestrovane-mcp> <calls>
#include "bench/automation/McpToolExchange.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace kestrovane;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int reportDescriptor = 3;
// The person reads the consent panel before answering it.
constexpr auto consentLimit = std::chrono::minutes(2);
constexpr auto consentRetry = std::chrono::milliseconds(250);

// False when the benchmark stopped listening.
bool report(const json& record)
{
    const auto line = record.dump() + "\n";
    return ::write(reportDescriptor, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

int fail(const std::string& failure)
{
    report({ { "failure", failure } });
    return 1;
}

}

int main(int argc, char** argv)
{
    if (argc != 3)
        return fail("usage: bench_application_round_trip_agent <kestrovane-mcp> <calls>");
    std::signal(SIGPIPE, SIG_IGN);
    const int calls = std::atoi(argv[2]);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    mcp::test::ToolProcess tool({ argv[1], "mcp" }, { .environment = environment });
    if (auto failure = bench::openSession(tool); !failure.empty())
        return fail("the MCP session did not open: " + failure);

    const auto status = bench::statusCall();
    int id = 2;
    const auto consentDeadline = Clock::now() + consentLimit;
    for (std::string refusal = bench::exchange(tool, id++, "tools/call", status); !refusal.empty();
        refusal = bench::exchange(tool, id++, "tools/call", status)) {
        if (Clock::now() > consentDeadline)
            return fail("status was not answered within the consent's time: " + refusal);
        std::this_thread::sleep_for(consentRetry);
    }
    if (!report({ { "ready", true } }))
        return 1;

    for (int call = 0; call < calls; ++call) {
        const auto start = Clock::now();
        if (auto failure = bench::exchange(tool, id++, "tools/call", status); !failure.empty())
            return fail(failure);
        if (!report({ { "ms", std::chrono::duration<double, std::milli>(Clock::now() - start).count() } }))
            return 1;
        std::this_thread::sleep_until(start + bench::callSpacing);
    }
    tool.finish();
    report({ { "end", true } });
    return 0;
}
