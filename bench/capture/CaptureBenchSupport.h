#pragma once

#include "tests/support/PrivateXServer.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <sys/types.h>

namespace kestrovane {
class CaptureStream;
}

namespace kestrovane::bench {

// User plus system CPU seconds of a process, from /proc/<pid>/stat.
double processCpuSeconds(pid_t);

// The seconds the processors this thread may run on spent busy (user, nice, system, interrupts and
// time taken by the hypervisor), from /proc/stat: beyond a side's own CPU over a round, what others
// took of its processors.
double processorsBusySeconds();

// The processors a process may run on, as `taskset -c` writes them ("8-11" or "0,2").
std::string affinityText(pid_t = 0);

// Keeps every thread of a process on the processors this thread may run on, until it goes: libx265
// moves its workers onto every processor of their NUMA node, out of what taskset gave them.
class ProcessorPin {
public:
    explicit ProcessorPin(pid_t);
    ~ProcessorPin();
    ProcessorPin(const ProcessorPin&) = delete;
    ProcessorPin& operator=(const ProcessorPin&) = delete;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// A private Xvfb of `width` × `height` and a child that repaints its whole screen every 1/60 s with a
// scrolling page of text-like lines, so every picture differs from the one before, until the object
// goes. Both run on the processors KV_CAPTURE_BENCH_DISPLAY_CPUS names (as taskset -c takes them)
// when it is set, away from the processors measured; KV_CAPTURE_BENCH_DISPLAY picks the display number.
class PaintedDisplay {
public:
    PaintedDisplay(int width, int height);
    ~PaintedDisplay();
    PaintedDisplay(const PaintedDisplay&) = delete;
    PaintedDisplay& operator=(const PaintedDisplay&) = delete;

    bool started() const { return m_server && m_server->started() && m_painter > 0; }
    std::string failure() const;
    const std::string& displayName() const { return m_server->displayName(); }
    pid_t serverProcess() const { return m_server->serverProcess(); }
    // Pictures the painter has finished on the server so far.
    std::uint64_t paintedFrames() const { return m_painted->load(); }

private:
    std::unique_ptr<test::PrivateXServer> m_server;
    std::atomic<std::uint64_t>* m_painted = nullptr;
    pid_t m_painter = -1;
};

// What ffprobe reads of a movie's first video track: its frames as written, and of those the distinct
// pictures, a frame counting only when its decoded picture differs from the one before (a grabber that
// repeats a picture it already had writes a frame that shows nothing new).
struct MovieVideoCount {
    std::int64_t frames = 0;
    std::int64_t distinctPictures = 0;
    double durationSeconds = 0;
};
MovieVideoCount countVideoFrames(const std::filesystem::path&);

// Runs a program found on PATH to its end, on the processors of the calling thread; false when it
// could not be run or did not exit with 0. `cpuSeconds` gets its user plus system time.
bool runToEnd(const std::vector<std::string>& arguments, double& cpuSeconds);

// Starts the stream, lets it capture for `seconds` and stops it; answers the wall-clock seconds from
// the start to the stop's completion.
double captureFor(CaptureStream&, double seconds);

double median(std::vector<double>);

}
