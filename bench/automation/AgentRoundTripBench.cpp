// An agent's `status` call through the real `kestrovane-mcp mcp` and its real MCP server, beside the
// floor: a bare Unix-socket echo of one line on a connection of its own, as the tool opens one per
// call. The application's side is the tree's stand-in, which answers from a file, so the figure is the
// tool's and the MCP server's share of the round trip (bench_application_round_trip adds the installed
// application's). Each call is timed alone; p50 and p99 are the counters.
#include "bench/automation/McpToolExchange.h"
#include "bench/automation/RoundTripFloor.h"
#include "mcp-tool/tests/RealServerToolTree.h"
#include "mcp-tool/tests/StandInApplicationRun.h"
#include "mcp-tool/tests/ToolProcess.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>

namespace {

using namespace kestrovane;
using Clock = std::chrono::steady_clock;

constexpr int calls = 500;

void BM_BareUnixSocketEcho(benchmark::State& state)
{
    const mcp::test::RealServerToolTree tree;
    bench::measureBareUnixSocketEcho(state, tree.dataHome.path());
}
BENCHMARK(BM_BareUnixSocketEcho)->Iterations(calls)->Unit(benchmark::kMicrosecond);

void BM_StatusThroughTheTool(benchmark::State& state)
{
    const mcp::test::RealServerToolTree tree;
    const mcp::test::StandInApplicationRun application(tree, R"({"ok":true,"recording":false,"paused":false,"editorOpen":false})");
    mcp::test::ToolProcess tool({ tree.tool().string(), "mcp" }, { .environment = tree.environment() });
    if (const auto failure = bench::openSession(tool); !failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    const auto status = bench::statusCall();
    int id = 2;
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (const auto failure = bench::exchange(tool, id++, "tools/call", status); !failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
        samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        state.PauseTiming();
        std::this_thread::sleep_until(start + bench::callSpacing);
        state.ResumeTiming();
    }
    tool.finish();
    bench::reportPercentiles(state, samples);
}
BENCHMARK(BM_StatusThroughTheTool)->Iterations(calls)->Unit(benchmark::kMillisecond);

}
