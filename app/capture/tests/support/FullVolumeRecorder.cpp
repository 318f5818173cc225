// A live recorder for the full-volume tests: records the main display of the X server its environment
// names, with its temporary recordings in the folder given (on a small volume of the test's), while the
// screen changes all over at every frame, until the recorder stops the recording by itself.
//
//   kv_full_volume_recorder <recordings-folder> <plenty | measured>
//
// With "plenty" the free-space probe always finds plenty, as on a volume that fills between two of its
// reads, so the recording meets the full volume itself; with "measured" it reads the volume once the
// recording runs (the start gate is told plenty, as the test's volume is far smaller than the free
// space any recording starts with). The stop is asked for as the application asks for it: once, by
// terminating for the reason of the auto-stop that came. When the recording has ended it writes what it
// saw to descriptor 3, as one line of "name=value" fields apart by tabs, and exits:
//   autoStop        the auto-stop the recorder asked for first (writerFailure, criticalDiskSpace)
//   writerErrno     the system error beneath the writer's failure, none when it did not fail
//   queuedAfterFailure  frames the writer still queued after it failed
//   outcome, notice what the person is told: saved or failed, and the notice shown with it
//   kept            where the movie that was kept lies: saved, rescued or none
//   written, plays  seconds of pictures the writer had taken when the stop was asked for, and seconds
//                   the kept movie plays
//   decodes        yes when ffmpeg decodes the kept movie to its end with errors fatal, else no
//   probedElsewhere how many reads of the free space were not of the recordings folder
// Any failure to get that far ends the program with status 1.

#include "app/capture/tests/support/LiveDisplayRecording.h"
#include "app/capture/writer/SampleBufferWriter.h"
#include "platform/fs/PosixError.h"
#include "platform/media/readers/OutputVideoProbe.h"
#include "platform/media/tests/FfprobeReport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

constexpr std::int64_t plentyOfBytes = 50'000'000'000;

// A window over the whole screen painted with fresh noise at each step, so that every frame is new
// and costs the encoder its full bit rate.
class NoisyScreen {
public:
    explicit NoisyScreen(::Display* display)
        : m_display(display)
        , m_width(DisplayWidth(display, DefaultScreen(display)))
        , m_height(DisplayHeight(display, DefaultScreen(display)))
        , m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height))
    {
        m_window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(m_width), static_cast<unsigned>(m_height), 0, 0, 0);
        XSetWindowAttributes attributes {};
        attributes.override_redirect = True;
        XChangeWindowAttributes(display, m_window, CWOverrideRedirect, &attributes);
        XMapRaised(display, m_window);
        m_image = XCreateImage(display, DefaultVisual(display, DefaultScreen(display)), static_cast<unsigned>(DefaultDepth(display, DefaultScreen(display))),
            ZPixmap, 0, reinterpret_cast<char*>(m_pixels.data()), static_cast<unsigned>(m_width), static_cast<unsigned>(m_height), 32, 0);
    }
    ~NoisyScreen()
    {
        // The pixels belong to the vector, not to the image.
        m_image->data = nullptr;
        XDestroyImage(m_image);
    }
    NoisyScreen(const NoisyScreen&) = delete;
    NoisyScreen& operator=(const NoisyScreen&) = delete;

    void paint()
    {
        for (auto& pixel : m_pixels) {
            m_seed = m_seed * 1664525u + 1013904223u;
            pixel = m_seed >> 8;
        }
        XPutImage(m_display, m_window, DefaultGC(m_display, DefaultScreen(m_display)), m_image, 0, 0, 0, 0, static_cast<unsigned>(m_width),
            static_cast<unsigned>(m_height));
        XSync(m_display, False);
    }

private:
    ::Display* m_display;
    int m_width;
    int m_height;
    std::vector<std::uint32_t> m_pixels;
    std::uint32_t m_seed = 1;
    Window m_window = 0;
    XImage* m_image = nullptr;
};

std::optional<int> failureErrorNumber(const SampleBufferWriter& writer)
{
    const auto state = writer.state();
    if (state.kind != SampleBufferWriter::State::Kind::failed)
        return std::nullopt;
    for (const Error* error = state.error.get(); error; error = error->chainedCause()) {
        if (const auto* posix = dynamic_cast<const PosixError*>(error))
            return posix->errorNumber();
    }
    return 0;
}

// The first movie below the folder, if any.
std::optional<std::filesystem::path> movieBelow(const std::filesystem::path& folder)
{
    std::error_code error;
    for (auto entry = std::filesystem::recursive_directory_iterator(folder, error); !error && entry != std::filesystem::recursive_directory_iterator();
         entry.increment(error)) {
        if (entry->path().extension() == ".mov")
            return entry->path();
    }
    return std::nullopt;
}

double playingSeconds(const std::filesystem::path& movie)
{
    try {
        const auto format = probeFirstVideoTrackFormat(movie);
        return format && format->durationSeconds ? *format->durationSeconds : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

}

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::filesystem::path recordings = argv[1];
    const bool measured = std::string_view(argv[2]) == "measured";
    ::Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    NoisyScreen screen(display);
    screen.paint();

    ScreenRecorderFixture fixture { ScreenRecorderFixture::realHostTime() };
    auto services = fixture.services();
    services.temporaryRecordingStore = TemporaryRecordingStore(recordings, TemporaryRecordingStore::defaultRetentionDays,
        TemporaryRecordingStore::defaultMaxTotalBytes, services.rescueStore, services.sessionJournal, nullptr, nullptr);
    bool running = false;
    int probedElsewhere = 0;
    services.freeSpaceProbe = [&](const std::filesystem::path& folder) -> std::optional<std::int64_t> {
        std::error_code error;
        if (!std::filesystem::equivalent(folder, recordings, error))
            ++probedElsewhere;
        return measured && running ? availableCapacityForImportantUsage(folder) : plentyOfBytes;
    };
    auto recorder = ScreenRecorder::make(std::move(services));

    std::optional<std::string> autoStop;
    std::optional<double> writtenAtStop;
    const auto stopFor = [&](const char* name, RecordingTerminationReason reason) {
        if (autoStop)
            return;
        autoStop = name;
        writtenAtStop = recordedSeconds(*recorder);
        recorder->terminate(reason, {});
    };
    recorder->onWriterFailureAutoStop = [&] { stopFor("writerFailure", RecordingTerminationReason::writerFailure()); };
    recorder->onCriticalDiskSpaceAutoStop = [&] { stopFor("criticalDiskSpace", RecordingTerminationReason::criticalDiskSpace()); };
    std::optional<RecordingCompletionOutcome> outcome;
    recorder->onRecordingCompletion = [&](RecordingCompletionOutcome delivered) { outcome = std::move(delivered); };

    if (!startMainDisplay(*recorder, fixture))
        return 1;
    running = true;
    std::shared_ptr<SampleBufferWriter> writer = recorder->recordingOutputSession().sampleBufferWriter;
    if (!writer)
        return 1;
    std::optional<std::int64_t> enqueuedAtFailure;
    // A guard of two minutes against a recording that never stops by itself.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!outcome && std::chrono::steady_clock::now() < deadline) {
        screen.paint();
        fixture.mainExecutor.runUntil([&] { return outcome.has_value(); }, 0.01);
        fixture.keepUpWithRealHostTime();
        if (!enqueuedAtFailure && failureErrorNumber(*writer))
            enqueuedAtFailure = writer->metricsSnapshot().enqueuedFrames;
    }
    if (!outcome || !autoStop)
        return 1;

    std::optional<std::filesystem::path> kept;
    std::string keptWhere = "none";
    if (outcome->url && std::filesystem::exists(*outcome->url)) {
        kept = outcome->url;
        keptWhere = "saved";
    } else if ((kept = movieBelow(fixture.supportFolder()))) {
        keptWhere = "rescued";
    }
    const auto errorNumber = failureErrorNumber(*writer);
    std::map<std::string, std::string> seen {
        { "autoStop", *autoStop },
        { "writerErrno", errorNumber ? std::to_string(*errorNumber) : "none" },
        { "queuedAfterFailure", enqueuedAtFailure ? std::to_string(writer->metricsSnapshot().enqueuedFrames - *enqueuedAtFailure) : "none" },
        { "outcome", outcome->kind == RecordingCompletionOutcome::Kind::saved ? "saved" : "failed" },
        { "notice", outcome->noticeMessage.value_or("") },
        { "kept", keptWhere },
        { "written", std::to_string(writtenAtStop.value_or(0)) },
        { "plays", std::to_string(kept ? playingSeconds(*kept) : 0) },
        { "decodes", kept && test::decodesToItsEnd(*kept) ? "yes" : "no" },
        { "probedElsewhere", std::to_string(probedElsewhere) },
    };
    std::string report;
    for (const auto& [name, value] : seen)
        report += (report.empty() ? "" : "\t") + name + "=" + value;
    report += "\n";
    return ::write(3, report.data(), report.size()) == static_cast<ssize_t>(report.size()) ? 0 : 1;
}
