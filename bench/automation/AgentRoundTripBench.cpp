// An agent's `status` call through the real `kestrovane-mcp mcp` and its real MCP server, beside the
// floor: a bare Unix-socket echo of one line on a connection of its own, as the tool opens one per
// call. The application's side is the tree's stand-in, which answers from a file, so the figure is the
// tool's and the MCP server's share of the round trip. Each call is timed alone; p50 and p99 are the
// counters.
#include "mcp-tool/tests/RealServerToolTree.h"
#include "mcp-tool/tests/StandInApplicationRun.h"
#include "mcp-tool/tests/ToolProcess.h"
#include "platform/ipc/UnixSocketAddress.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace kestrovane;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int calls = 500;
// The MCP server refuses more than 256 messages a second; calls start at most this often, as an agent
// that waits for each answer and then thinks does.
constexpr auto callSpacing = std::chrono::milliseconds(5);

// Milliseconds at the fraction given of the sorted samples.
double percentile(std::vector<double>& samples, double fraction)
{
    std::sort(samples.begin(), samples.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[index];
}

void reportPercentiles(benchmark::State& state, std::vector<double>& samples)
{
    state.counters["p50_ms"] = percentile(samples, 0.50);
    state.counters["p99_ms"] = percentile(samples, 0.99);
}

int unixSocket()
{
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

void BM_BareUnixSocketEcho(benchmark::State& state)
{
    mcp::test::RealServerToolTree tree;
    const auto path = (tree.dataHome.path() / "echo.sock").string();
    const auto address = UnixSocketAddress::make(path);
    const int listener = unixSocket();
    if (!address || ::bind(listener, reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_un)) != 0 || ::listen(listener, 8) != 0) {
        state.SkipWithError("no echo listener");
        return;
    }
    std::thread echo([listener] {
        for (;;) {
            const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                return;
            char line[4096];
            const auto received = ::read(connection, line, sizeof line);
            if (received > 0)
                (void)::send(connection, line, static_cast<std::size_t>(received), MSG_NOSIGNAL);
            ::close(connection);
        }
    });
    const std::string request = R"({"command":"status"})" "\n";
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = Clock::now();
        const int fd = unixSocket();
        char reply[4096];
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_un)) != 0
            || ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()) || ::read(fd, reply, sizeof reply) <= 0)
            state.SkipWithError("the echo failed");
        while (::read(fd, reply, sizeof reply) > 0) { }
        ::close(fd);
        samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    ::shutdown(listener, SHUT_RDWR);
    echo.join();
    ::close(listener);
    reportPercentiles(state, samples);
}
BENCHMARK(BM_BareUnixSocketEcho)->Iterations(calls)->Unit(benchmark::kMicrosecond);

// The answer to one request, which must be the next line: empty when it was, else what came.
std::string exchange(mcp::test::ToolProcess& tool, int id, const std::string& method, const json& params)
{
    tool.send(json { { "jsonrpc", "2.0" }, { "id", id }, { "method", method }, { "params", params } }.dump() + "\n");
    const auto line = tool.readLine();
    if (!line)
        return "no answer to " + method;
    const auto reply = json::parse(*line, nullptr, false);
    if (reply.is_object() && reply.value("id", -1) == id && reply.contains("result") && !reply["result"].value("isError", false))
        return {};
    return *line;
}

void BM_StatusThroughTheTool(benchmark::State& state)
{
    const mcp::test::RealServerToolTree tree;
    const mcp::test::StandInApplicationRun application(tree, R"({"ok":true,"recording":false,"paused":false,"editorOpen":false})");
    mcp::test::ToolProcess tool({ tree.tool().string(), "mcp" }, { .environment = tree.environment() });
    const json initialize { { "protocolVersion", "2025-06-18" }, { "capabilities", json::object() },
        { "clientInfo", { { "name", "bench" }, { "version", "1" } } } };
    if (const auto failure = exchange(tool, 0, "initialize", initialize); !failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    tool.send(json { { "jsonrpc", "2.0" }, { "method", "notifications/initialized" } }.dump() + "\n");
    if (const auto failure = exchange(tool, 1, "tools/list", json::object()); !failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    const json status { { "name", "status" }, { "arguments", json::object() } };
    int id = 2;
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (const auto failure = exchange(tool, id++, "tools/call", status); !failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
        samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        state.PauseTiming();
        std::this_thread::sleep_until(start + callSpacing);
        state.ResumeTiming();
    }
    tool.finish();
    if (!samples.empty())
        reportPercentiles(state, samples);
}
BENCHMARK(BM_StatusThroughTheTool)->Iterations(calls)->Unit(benchmark::kMillisecond);

}
