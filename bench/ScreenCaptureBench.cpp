// The goal: 1080p60 capture with no dropped frame over 60 s, at no more CPU than ffmpeg's x11grab on
// the same area. On a private 1920 × 1080 Xvfb a helper process redraws a full-screen pattern every
// 1/60 s; the display is captured for KV_CAPTURE_BENCH_SECONDS (60 by default) into an output that
// returns each frame at once, then ffmpeg's x11grab reads the same pattern for as long. Run by hand:
//   build/bench/bench_screen_capture
// Counters: frames delivered, frames dropped by the queue, the largest gap between display times (ms),
// and the CPU seconds of the capturing process and of the X server.

#include "platform/capture/X11CaptureStream.h"
#include "platform/capture/X11MonitorList.h"
#include "platform/exec/SerialQueue.h"
#include "platform/exec/WorkerPool.h"
#include "tests/support/PrivateXServer.h"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace kestrovane;

namespace {

constexpr int width = 1920;
constexpr int height = 1080;

double benchSeconds()
{
    const char* value = std::getenv("KV_CAPTURE_BENCH_SECONDS");
    return value ? std::atof(value) : 60;
}

// User plus system CPU seconds of a process, from /proc/<pid>/stat.
double cpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name may hold spaces; the fields after it are counted from its closing parenthesis.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14 || index == 15)
            ticks += std::stod(field);
        if (index == 15)
            break;
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A child that fills the screen with an alternating pattern every 1/60 s until it is killed.
pid_t startPatternPainter()
{
    const pid_t child = fork();
    if (child != 0)
        return child;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        _exit(1);
    const Window root = DefaultRootWindow(display);
    const GC context = XCreateGC(display, root, 0, nullptr);
    auto deadline = std::chrono::steady_clock::now();
    for (unsigned long frame = 0;; ++frame) {
        deadline += std::chrono::microseconds(16'667);
        for (int stripe = 0; stripe < 16; ++stripe) {
            XSetForeground(display, context, ((frame + static_cast<unsigned long>(stripe)) % 2) ? 0x3366CC : 0xCC6633);
            XFillRectangle(display, root, context, stripe * width / 16, 0, width / 16, height);
        }
        XSync(display, False);
        std::this_thread::sleep_until(deadline);
    }
}

void stopChild(pid_t child)
{
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
}

void BM_CaptureDisplay1080p60(benchmark::State& state)
{
    test::PrivateXServer server("1920x1080x24");
    if (!server.started()) {
        state.SkipWithError(server.failure().c_str());
        return;
    }
    const auto monitors = X11MonitorList::read();
    if (monitors.empty()) {
        state.SkipWithError("no display");
        return;
    }
    const pid_t painter = startPatternPainter();
    WorkerPool pool { 2 };
    SerialQueue queue { "com.kestrovane.stream-output", pool };
    for (auto _ : state) {
        std::atomic<std::int64_t> frames = 0;
        std::uint64_t lastDisplayTime = 0, largestGap = 0;
        CaptureContentFilter filter;
        filter.displayID = monitors.front().outputID;
        CaptureStreamConfiguration configuration;
        configuration.width = width;
        configuration.height = height;
        X11CaptureStream stream(filter, configuration, [](const CaptureStreamError&) { });
        stream.addStreamOutput(CaptureOutputType::screen, [&](const CaptureSample& sample) {
            if (!sample.frame)
                return;
            ++frames;
            if (lastDisplayTime)
                largestGap = std::max(largestGap, *sample.displayTimeNanoseconds - lastDisplayTime);
            lastDisplayTime = *sample.displayTimeNanoseconds;
        }, queue);
        const double ourStart = cpuSeconds(getpid()), serverStart = cpuSeconds(server.serverProcess());
        std::mutex lock;
        std::condition_variable changed;
        int completions = 0;
        const auto complete = [&](std::exception_ptr) {
            std::lock_guard guard(lock);
            ++completions;
            changed.notify_all();
        };
        stream.startCapture(complete);
        std::this_thread::sleep_for(std::chrono::duration<double>(benchSeconds()));
        stream.stopCapture(complete);
        {
            std::unique_lock guard(lock);
            changed.wait(guard, [&] { return completions == 2; });
        }
        state.counters["frames"] = static_cast<double>(frames.load());
        state.counters["droppedFrames"] = static_cast<double>(stream.droppedFrameCount());
        state.counters["largestGapMs"] = static_cast<double>(largestGap) / 1e6;
        state.counters["ourCpuSeconds"] = cpuSeconds(getpid()) - ourStart;
        state.counters["xServerCpuSeconds"] = cpuSeconds(server.serverProcess()) - serverStart;
    }
    stopChild(painter);
}

void BM_FfmpegX11Grab1080p60(benchmark::State& state)
{
    test::PrivateXServer server("1920x1080x24");
    if (!server.started()) {
        state.SkipWithError(server.failure().c_str());
        return;
    }
    const pid_t painter = startPatternPainter();
    for (auto _ : state) {
        const std::string seconds = std::to_string(benchSeconds());
        std::vector<std::string> arguments { "ffmpeg", "-loglevel", "error", "-f", "x11grab", "-framerate", "60", "-video_size", "1920x1080", "-i",
            server.displayName(), "-t", seconds, "-f", "null", "-" };
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const double serverStart = cpuSeconds(server.serverProcess());
        pid_t child = -1;
        if (posix_spawnp(&child, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("ffmpeg could not be run");
            break;
        }
        int status = 0;
        rusage usage {};
        wait4(child, &status, 0, &usage);
        const auto toSeconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; };
        state.counters["ffmpegCpuSeconds"] = toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
        state.counters["xServerCpuSeconds"] = cpuSeconds(server.serverProcess()) - serverStart;
    }
    stopChild(painter);
}

}

BENCHMARK(BM_CaptureDisplay1080p60)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_FfmpegX11Grab1080p60)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
