#include "bench/capture/CaptureBenchSupport.h"

#include "platform/capture/CaptureStream.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kestrovane::bench {

namespace {

// Processors as taskset -c takes them: "8-11", "1,3,5-6".
bool parseProcessors(const std::string& text, cpu_set_t& set)
{
    CPU_ZERO(&set);
    std::istringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        int first = 0, last = 0;
        if (std::sscanf(item.c_str(), "%d-%d", &first, &last) == 2) {
        } else if (std::sscanf(item.c_str(), "%d", &first) == 1) {
            last = first;
        } else {
            return false;
        }
        for (int processor = first; processor <= last && processor < CPU_SETSIZE; ++processor)
            CPU_SET(processor, &set);
    }
    return CPU_COUNT(&set) > 0;
}

// The page: lines 18 pixels apart, each a few dark words of widths that follow from the line's number,
// scrolled `frame` × 3 pixels, over bands that alternate white and light grey.
void paintPage(Display* display, Window root, GC context, int width, int height, unsigned long frame)
{
    constexpr int lineHeight = 18;
    const int scroll = static_cast<int>((frame * 3) % 100'000);
    std::vector<XRectangle> bands, words;
    for (int top = -(scroll % lineHeight); top < height; top += lineHeight) {
        const unsigned line = static_cast<unsigned>((top + scroll) / lineHeight);
        if (line % 2)
            bands.push_back({ 0, static_cast<short>(top), static_cast<unsigned short>(width), lineHeight });
        unsigned seed = line * 2654435761u;
        for (int left = 24 + static_cast<int>(seed % 40); left < width - 120;) {
            seed = seed * 1103515245u + 12345u;
            const int wordWidth = 20 + static_cast<int>((seed >> 8) % 90);
            words.push_back({ static_cast<short>(left), static_cast<short>(top + 4), static_cast<unsigned short>(wordWidth), 10 });
            left += wordWidth + 8 + static_cast<int>((seed >> 20) % 10);
        }
    }
    XSetForeground(display, context, 0xFFFFFF);
    XFillRectangle(display, root, context, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSetForeground(display, context, 0xE8ECF2);
    XFillRectangles(display, root, context, bands.data(), static_cast<int>(bands.size()));
    XSetForeground(display, context, 0x30343C + (frame % 64));
    XFillRectangles(display, root, context, words.data(), static_cast<int>(words.size()));
}

[[noreturn]] void paintUntilKilled(int width, int height, std::atomic<std::uint64_t>& painted)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        _exit(1);
    const Window root = DefaultRootWindow(display);
    const GC context = XCreateGC(display, root, 0, nullptr);
    auto deadline = std::chrono::steady_clock::now();
    for (unsigned long frame = 0;; ++frame) {
        deadline += std::chrono::microseconds(16'667);
        paintPage(display, root, context, width, height, frame);
        XSync(display, False);
        painted.fetch_add(1);
        // A late picture moves the schedule on rather than painting a burst.
        deadline = std::max(deadline, std::chrono::steady_clock::now());
        std::this_thread::sleep_until(deadline);
    }
}

}

struct ProcessorPin::State {
    pid_t process = 0;
    cpu_set_t processors;
    std::mutex lock;
    std::condition_variable stop;
    bool stopping = false;
    std::thread thread;

    void pinAll() const
    {
        const std::filesystem::path tasks = "/proc/" + std::to_string(process) + "/task";
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
            const pid_t thread = std::atoi(task.path().filename().c_str());
            cpu_set_t current;
            if (sched_getaffinity(thread, sizeof current, &current) == 0 && !CPU_EQUAL(&current, &processors))
                sched_setaffinity(thread, sizeof processors, &processors);
        }
    }
};

ProcessorPin::ProcessorPin(pid_t process)
    : m_state(std::make_unique<State>())
{
    m_state->process = process;
    sched_getaffinity(0, sizeof m_state->processors, &m_state->processors);
    m_state->thread = std::thread([state = m_state.get()] {
        std::unique_lock guard(state->lock);
        while (!state->stopping) {
            state->pinAll();
            state->stop.wait_for(guard, std::chrono::milliseconds(20));
        }
    });
}

ProcessorPin::~ProcessorPin()
{
    {
        std::lock_guard guard(m_state->lock);
        m_state->stopping = true;
    }
    m_state->stop.notify_all();
    m_state->thread.join();
}

double processCpuSeconds(pid_t pid)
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

double processorsBusySeconds()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 0;
    std::ifstream stat("/proc/stat");
    std::string line;
    double ticks = 0;
    while (std::getline(stat, line)) {
        int processor = -1;
        // user nice system idle iowait irq softirq steal
        unsigned long long fields[8] {};
        if (std::sscanf(line.c_str(), "cpu%d %llu %llu %llu %llu %llu %llu %llu %llu", &processor, &fields[0], &fields[1], &fields[2], &fields[3],
                &fields[4], &fields[5], &fields[6], &fields[7])
                != 9
            || processor < 0 || processor >= CPU_SETSIZE || !CPU_ISSET(processor, &set))
            continue;
        ticks += static_cast<double>(fields[0] + fields[1] + fields[2] + fields[5] + fields[6] + fields[7]);
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string affinityText(pid_t pid)
{
    cpu_set_t set;
    if (sched_getaffinity(pid, sizeof set, &set) != 0)
        return "?";
    std::string text;
    for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
        if (!CPU_ISSET(processor, &set))
            continue;
        int last = processor;
        while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &set))
            ++last;
        text += (text.empty() ? "" : ",") + std::to_string(processor) + (last > processor ? "-" + std::to_string(last) : "");
        processor = last;
    }
    return text;
}

PaintedDisplay::PaintedDisplay(int width, int height)
{
    void* shared = mmap(nullptr, sizeof(std::atomic<std::uint64_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED)
        return;
    m_painted = new (shared) std::atomic<std::uint64_t>(0);
    // The server and the painter inherit the display's processors; this thread takes its own back.
    cpu_set_t measured, display;
    sched_getaffinity(0, sizeof measured, &measured);
    const char* displayProcessors = std::getenv("KV_CAPTURE_BENCH_DISPLAY_CPUS");
    const bool moved = displayProcessors && parseProcessors(displayProcessors, display) && sched_setaffinity(0, sizeof display, &display) == 0;
    std::vector<std::string> arguments;
    if (const char* number = std::getenv("KV_CAPTURE_BENCH_DISPLAY"))
        arguments.push_back(std::string(":") + number);
    m_server = std::make_unique<test::PrivateXServer>(std::to_string(width) + "x" + std::to_string(height) + "x24", arguments);
    if (m_server->started()) {
        m_painter = fork();
        if (m_painter == 0)
            paintUntilKilled(width, height, *m_painted);
    }
    if (moved)
        sched_setaffinity(0, sizeof measured, &measured);
    // The first pictures are on the screen before anyone measures.
    for (int wait = 0; m_painter > 0 && m_painted->load() < 10 && wait < 500; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

PaintedDisplay::~PaintedDisplay()
{
    if (m_painter > 0) {
        ::kill(m_painter, SIGTERM);
        ::waitpid(m_painter, nullptr, 0);
    }
    m_server.reset();
    if (m_painted)
        munmap(m_painted, sizeof(std::atomic<std::uint64_t>));
}

std::string PaintedDisplay::failure() const
{
    if (!m_server)
        return "no shared memory for the painter's count";
    if (!m_server->started())
        return m_server->failure();
    return "the painter could not be started";
}

namespace {

// The decoded pictures of the movie's first video track that differ from the one before, by the digest
// of each decoded frame.
std::int64_t countDistinctPictures(const std::filesystem::path& movie)
{
    const std::string command = "ffmpeg -nostdin -v error -i '" + movie.string() + "' -map 0:v:0 -f framemd5 -";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return 0;
    std::int64_t distinct = 0;
    std::string previous;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string_view text(line);
        if (text.empty() || text.front() == '#')
            continue;
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.remove_suffix(1);
        const auto digest = text.substr(text.rfind(',') + 1);
        if (digest != previous) {
            ++distinct;
            previous = std::string(digest);
        }
    }
    pclose(pipe);
    return distinct;
}

}

MovieVideoCount countVideoFrames(const std::filesystem::path& movie)
{
    const std::string command = "ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets:format=duration -of "
                                "default=noprint_wrappers=1 '"
        + movie.string() + "'";
    MovieVideoCount count;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return count;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        long long frames = 0;
        double duration = 0;
        if (std::sscanf(line, "nb_read_packets=%lld", &frames) == 1)
            count.frames = frames;
        else if (std::sscanf(line, "duration=%lf", &duration) == 1)
            count.durationSeconds = duration;
    }
    pclose(pipe);
    count.distinctPictures = countDistinctPictures(movie);
    return count;
}

bool runToEnd(const std::vector<std::string>& arguments, double& cpuSeconds)
{
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (auto& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    rusage usage {};
    {
        ProcessorPin pin(child);
        if (wait4(child, &status, 0, &usage) != child)
            return false;
    }
    const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; };
    cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double captureFor(CaptureStream& stream, double seconds)
{
    std::mutex lock;
    std::condition_variable changed;
    int completions = 0;
    const auto complete = [&](std::exception_ptr) {
        std::lock_guard guard(lock);
        ++completions;
        changed.notify_all();
    };
    const auto start = std::chrono::steady_clock::now();
    stream.startCapture(complete);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stream.stopCapture(complete);
    std::unique_lock guard(lock);
    changed.wait(guard, [&] { return completions == 2; });
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}
