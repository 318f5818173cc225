#include "bench/automation/RoundTripFloor.h"

#include "platform/ipc/UnixSocketAddress.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace kestrovane::bench {

namespace {

using Clock = std::chrono::steady_clock;

double percentile(const std::vector<double>& sorted, double fraction)
{
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[index];
}

int unixSocket()
{
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

}

void reportPercentiles(benchmark::State& state, std::vector<double>& samples)
{
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    state.counters["p50_ms"] = percentile(samples, 0.50);
    state.counters["p99_ms"] = percentile(samples, 0.99);
}

void measureBareUnixSocketEcho(benchmark::State& state, const std::filesystem::path& folder)
{
    const auto path = (folder / "echo.sock").string();
    const auto address = UnixSocketAddress::make(path);
    const int listener = unixSocket();
    if (!address || ::bind(listener, reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_un)) != 0 || ::listen(listener, 8) != 0) {
        state.SkipWithError("no echo listener");
        ::close(listener);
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

}
