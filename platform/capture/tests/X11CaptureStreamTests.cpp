#include "platform/capture/CaptureStreamError.h"
#include "platform/capture/CaptureSurfaceExclusions.h"
#include "platform/capture/X11CaptureStream.h"

#include "platform/capture/X11MonitorList.h"
#include "platform/exec/Clock.h"
#include "platform/exec/SerialQueue.h"
#include "platform/exec/WorkerPool.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/PrivateXServer.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// After gtest: Xlib's None would break its headers.
#include "tests/support/X11Wallpaper.h"

#include <chrono>
#include <cmath>
#include <future>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

namespace x11CaptureStreamTests {

using namespace kestrovane;

namespace {

constexpr std::uint32_t red = 0xCC2211;
constexpr std::uint32_t green = 0x22AA44;
constexpr std::uint32_t blue = 0x1133DD;
constexpr std::uint32_t opaqueBlack = 0xFF000000;

// What a stream handed to its screen output and its stop handler, for a test thread to wait on.
class Recording {
public:
    CaptureStream::Output output()
    {
        return [this](const CaptureSample& sample) {
            std::lock_guard guard(m_lock);
            ++samples;
            if (sample.frameStatus) {
                statuses.push_back(*sample.frameStatus);
                withPicture.push_back(sample.frame != nullptr);
            }
            if (sample.frame && !firstFrame)
                firstFrame = sample.frame;
            if (sample.frame) {
                lastFrame = sample.frame;
                pictureTimes.push_back(sample.presentationTime.seconds());
            }
            m_changed.notify_all();
        };
    }
    CaptureStream::StopHandler stopHandler()
    {
        return [this](const CaptureStreamError& error) {
            std::lock_guard guard(m_lock);
            stopErrors.push_back(error.number());
            m_changed.notify_all();
        };
    }
    CaptureStream::Completion completion(std::vector<std::exception_ptr>& into)
    {
        return [this, &into](std::exception_ptr error) {
            std::lock_guard guard(m_lock);
            into.push_back(error);
            m_changed.notify_all();
        };
    }
    bool waitFor(const std::function<bool()>& condition)
    {
        std::unique_lock guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::seconds(20), condition);
    }
    // The last picture once one arrived after `after` samples.
    std::shared_ptr<const BgraFrame> frameAfter(int after)
    {
        const bool arrived = waitFor([&] { return samples > after && lastFrame; });
        std::lock_guard guard(m_lock);
        return arrived ? lastFrame : nullptr;
    }
    // Whether a callback with that status arrived after the first `after` statuses; waits for one.
    bool statusAfter(CaptureFrameStatus status, std::size_t after)
    {
        return waitFor([&] { return std::find(statuses.begin() + std::min(after, statuses.size()), statuses.end(), static_cast<std::int64_t>(status)) != statuses.end(); });
    }
    std::size_t statusCount()
    {
        std::lock_guard guard(m_lock);
        return statuses.size();
    }
    template<typename Read>
    auto read(Read read)
    {
        std::lock_guard guard(m_lock);
        return read();
    }

    int samples = 0;
    std::vector<std::int64_t> statuses;
    // For each status, whether its callback carried a picture.
    std::vector<bool> withPicture;
    std::shared_ptr<const BgraFrame> firstFrame;
    std::shared_ptr<const BgraFrame> lastFrame;
    // When each picture was grabbed, in seconds of the host clock.
    std::vector<double> pictureTimes;
    std::vector<std::int64_t> stopErrors;
    std::vector<std::exception_ptr> started;
    std::vector<std::exception_ptr> stopped;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
};

std::uint32_t pixel(const BgraFrame& frame, int x, int y)
{
    return reinterpret_cast<const std::uint32_t*>(frame.row(y))[x];
}

// A private X server with a client of the test's that paints plain windows.
class X11CaptureStreamTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!server.started()) {
            if (test::runningInCI())
                FAIL() << server.failure();
            GTEST_SKIP() << server.failure();
        }
        display = XOpenDisplay(nullptr);
        ASSERT_TRUE(display);
        monitors = X11MonitorList::read();
        ASSERT_FALSE(monitors.empty());
    }
    void TearDown() override
    {
        if (display)
            XCloseDisplay(display);
    }

    Window paintWindow(int x, int y, unsigned width, unsigned height, std::uint32_t colour)
    {
        const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, width, height, 0, 0, colour);
        XSetWindowAttributes attributes {};
        attributes.override_redirect = True;
        XChangeWindowAttributes(display, window, CWOverrideRedirect, &attributes);
        XMapRaised(display, window);
        XSync(display, False);
        return window;
    }

    CaptureContentFilter displayFilter() const
    {
        CaptureContentFilter filter;
        filter.displayID = monitors.front().outputID;
        filter.contentRect = monitors.front().bounds;
        return filter;
    }

    static CaptureStreamConfiguration configuration(std::int64_t width, std::int64_t height)
    {
        CaptureStreamConfiguration configuration;
        configuration.width = width;
        configuration.height = height;
        configuration.destinationRect = { 0, 0, static_cast<double>(width), static_cast<double>(height) };
        return configuration;
    }

    // A started stream with its screen output registered; the test fails when it does not start.
    std::unique_ptr<X11CaptureStream> start(const CaptureContentFilter& filter, const CaptureStreamConfiguration& configuration)
    {
        auto stream = std::make_unique<X11CaptureStream>(filter, configuration, recording.stopHandler());
        stream->addStreamOutput(CaptureOutputType::screen, recording.output(), queue);
        stream->startCapture(recording.completion(recording.started));
        EXPECT_TRUE(recording.waitFor([&] { return !recording.started.empty(); }));
        EXPECT_EQ(recording.read([&] { return recording.started.size() == 1 && !recording.started[0]; }), true);
        return stream;
    }

    // A started stream of the screen's area from (80, 80), 240 by 200, with the windows left out.
    std::unique_ptr<X11CaptureStream> startOnArea(const std::vector<std::uint64_t>& excluded = {})
    {
        auto filter = displayFilter();
        filter.excludedWindows = excluded;
        auto area = configuration(240, 200);
        area.sourceRect = Rect { 80, 80, 240, 200 };
        return start(filter, area);
    }

    void stop(X11CaptureStream& stream)
    {
        stream.stopCapture(recording.completion(recording.stopped));
        ASSERT_TRUE(recording.waitFor([&] { return !recording.stopped.empty(); }));
    }

    test::PrivateXServer server;
    Display* display = nullptr;
    std::vector<X11Monitor> monitors;
    WorkerPool pool { 2 };
    SerialQueue queue { "com.kestrovane.stream-output", pool };
    Recording recording;
};

}

TEST_F(X11CaptureStreamTests, ADisplayCaptureShowsAPaintedWindowAtItsPlaceAndThenIdles)
{
    paintWindow(200, 150, 120, 90, red);
    const auto& bounds = monitors.front().bounds;
    auto stream = start(displayFilter(), configuration(static_cast<std::int64_t>(bounds.width), static_cast<std::int64_t>(bounds.height)));
    const auto frame = recording.frameAfter(0);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, static_cast<int>(bounds.width));
    EXPECT_EQ(frame->height, static_cast<int>(bounds.height));
    // A depth-24 screen is read as BGRX: the colour is compared without the fourth byte.
    for (const auto& [x, y] : { std::pair { 200, 150 }, { 260, 195 }, { 319, 239 } })
        EXPECT_EQ(pixel(*frame, x, y) & 0xFFFFFF, red) << x << "," << y;
    EXPECT_NE(pixel(*frame, 199, 150) & 0xFFFFFF, red);
    EXPECT_NE(pixel(*frame, 320, 239) & 0xFFFFFF, red);

    // Nothing changes on the screen, so the next callbacks carry no picture.
    ASSERT_TRUE(recording.statusAfter(CaptureFrameStatus::idle, 0));
    stop(*stream);
    EXPECT_FALSE(recording.stopped[0]);
    EXPECT_TRUE(recording.stopErrors.empty());
}

TEST_F(X11CaptureStreamTests, AnAreaPastTheDisplayEdgeKeepsItsSizeWithBackgroundOutside)
{
    const auto& bounds = monitors.front().bounds;
    const int right = static_cast<int>(bounds.width), bottom = static_cast<int>(bounds.height);
    paintWindow(right - 60, bottom - 50, 60, 50, blue);
    auto area = configuration(100, 80);
    // 50 × 40 points of the area lie on the display, the rest beyond its bottom-right corner.
    area.sourceRect = Rect { bounds.width - 50, bounds.height - 40, 100, 80 };
    auto stream = start(displayFilter(), area);
    const auto frame = recording.frameAfter(0);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 100);
    EXPECT_EQ(frame->height, 80);
    const struct {
        int x, y;
        std::uint32_t expected;
        std::uint32_t mask;
    } cases[] = {
        { 0, 0, blue, 0xFFFFFF },
        { 49, 39, blue, 0xFFFFFF },
        { 50, 0, opaqueBlack, 0xFFFFFFFF },
        { 0, 40, opaqueBlack, 0xFFFFFFFF },
        { 99, 79, opaqueBlack, 0xFFFFFFFF },
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(pixel(*frame, testCase.x, testCase.y) & testCase.mask, testCase.expected) << testCase.x << "," << testCase.y;
    stop(*stream);
    // The server was asked only for pixels it has: no error stopped the stream.
    EXPECT_TRUE(recording.stopErrors.empty());
    EXPECT_FALSE(recording.stopped[0]);
}

TEST_F(X11CaptureStreamTests, AnOddContentSizeIsPaddedNotScaled)
{
    paintWindow(10, 10, 40, 40, green);
    auto area = configuration(32, 22);
    area.sourceRect = Rect { 10, 10, 31, 21 };
    auto stream = start(displayFilter(), area);
    const auto frame = recording.frameAfter(0);
    ASSERT_TRUE(frame);
    EXPECT_EQ(pixel(*frame, 30, 20) & 0xFFFFFF, green);
    EXPECT_EQ(pixel(*frame, 31, 0), opaqueBlack);
    EXPECT_EQ(pixel(*frame, 0, 21), opaqueBlack);
    stop(*stream);
}

TEST_F(X11CaptureStreamTests, AnOccludedWindowIsCapturedWithItsOwnColour)
{
    const Window captured = paintWindow(300, 200, 160, 100, red);
    paintWindow(280, 180, 220, 160, green);
    CaptureContentFilter filter;
    filter.style = CaptureContentFilter::Style::window;
    filter.windowID = captured;
    auto windowConfiguration = configuration(160, 100);
    windowConfiguration.backgroundColor = CaptureStreamConfiguration::BackgroundColor::clear;
    auto stream = start(filter, windowConfiguration);
    const auto frame = recording.frameAfter(0);
    ASSERT_TRUE(frame);
    // A depth-24 window has no alpha of its own: it is delivered opaque.
    for (const auto& [x, y] : { std::pair { 0, 0 }, { 80, 50 }, { 159, 99 } })
        EXPECT_EQ(pixel(*frame, x, y), 0xFF000000 | red) << x << "," << y;
    stop(*stream);
    EXPECT_TRUE(recording.stopErrors.empty());
}

TEST_F(X11CaptureStreamTests, DestroyingTheCapturedWindowStopsTheStreamThroughItsHandler)
{
    const Window captured = paintWindow(50, 50, 80, 60, blue);
    CaptureContentFilter filter;
    filter.style = CaptureContentFilter::Style::window;
    filter.windowID = captured;
    auto stream = start(filter, configuration(80, 60));
    ASSERT_TRUE(recording.frameAfter(0));
    XDestroyWindow(display, captured);
    XSync(display, False);
    ASSERT_TRUE(recording.waitFor([&] { return !recording.stopErrors.empty(); }));
    EXPECT_EQ(recording.read([&] { return recording.stopErrors; }), (std::vector<std::int64_t> { CaptureStreamError::captureSourceLost }));
    // The last screen callback said so before the handler heard of it, and only once.
    const auto statuses = recording.read([&] { return recording.statuses; });
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), static_cast<std::int64_t>(CaptureFrameStatus::stopped));
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), static_cast<std::int64_t>(CaptureFrameStatus::stopped)), 1);
    // A stream that ended by itself has nothing left to stop.
    stop(*stream);
    EXPECT_EQ(captureErrorNumber(recording.stopped[0]), CaptureStreamError::notRunning);
}

TEST_F(X11CaptureStreamTests, StopCaptureCompletesOnceAndNoSampleFollows)
{
    const auto& bounds = monitors.front().bounds;
    auto stream = start(displayFilter(), configuration(static_cast<std::int64_t>(bounds.width), static_cast<std::int64_t>(bounds.height)));
    ASSERT_TRUE(recording.waitFor([&] { return recording.samples >= 3; }));
    stop(*stream);
    const int atStop = recording.read([&] { return recording.samples; });
    // Whatever was still queued for the output ran before the completion or never will.
    queue.sync([] { });
    EXPECT_EQ(recording.read([&] { return recording.samples; }), atStop);
    EXPECT_EQ(recording.read([&] { return recording.stopped.size(); }), 1u);
    EXPECT_FALSE(recording.stopped[0]);
    EXPECT_TRUE(recording.stopErrors.empty());
}

TEST_F(X11CaptureStreamTests, ReleasingTheStreamFromItsOwnSampleQueueEndsIt)
{
    const auto& bounds = monitors.front().bounds;
    auto stream = start(displayFilter(), configuration(static_cast<std::int64_t>(bounds.width), static_cast<std::int64_t>(bounds.height)));
    ASSERT_TRUE(recording.waitFor([&] { return recording.samples >= 2; }));
    // An output handler that drops the last reference: the stream ends without waiting on the
    // queue it is being released from.
    std::promise<int> released;
    queue.async([&] {
        stream.reset();
        released.set_value(recording.read([&] { return recording.samples; }));
    });
    auto samplesAtRelease = released.get_future();
    ASSERT_EQ(samplesAtRelease.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const int atRelease = samplesAtRelease.get();
    queue.sync([] { });
    EXPECT_EQ(recording.read([&] { return recording.samples; }), atRelease);
    EXPECT_TRUE(recording.read([&] { return recording.stopErrors.empty(); }));
}

TEST_F(X11CaptureStreamTests, ADisplayStreamSaysStartedFirstWithAPictureAndStoppedLastOnce)
{
    paintWindow(40, 30, 50, 40, green);
    const auto& bounds = monitors.front().bounds;
    auto stream = start(displayFilter(), configuration(static_cast<std::int64_t>(bounds.width), static_cast<std::int64_t>(bounds.height)));
    ASSERT_TRUE(recording.waitFor([&] { return recording.statuses.size() >= 3; }));
    stop(*stream);
    const auto [statuses, withPicture] = recording.read([&] { return std::pair { recording.statuses, recording.withPicture }; });
    ASSERT_GE(statuses.size(), 4u);
    EXPECT_EQ(statuses.front(), static_cast<std::int64_t>(CaptureFrameStatus::started));
    EXPECT_TRUE(withPicture.front());
    EXPECT_EQ(statuses.back(), static_cast<std::int64_t>(CaptureFrameStatus::stopped));
    EXPECT_FALSE(withPicture.back());
    for (const auto status : { CaptureFrameStatus::started, CaptureFrameStatus::stopped })
        EXPECT_EQ(std::count(statuses.begin(), statuses.end(), static_cast<std::int64_t>(status)), 1);
    // The started callback's picture is the screen as it is.
    const auto first = recording.read([&] { return recording.firstFrame; });
    ASSERT_TRUE(first);
    EXPECT_EQ(pixel(*first, 60, 50) & 0xFFFFFF, green);
    EXPECT_EQ(recording.read([&] { return recording.stopped.size(); }), 1u);
    EXPECT_TRUE(recording.stopErrors.empty());
}

TEST_F(X11CaptureStreamTests, AWindowMovedWhollyOffTheScreenIsSuspendedUntilItComesBack)
{
    const Window captured = paintWindow(50, 50, 80, 60, blue);
    Window root = None;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    ASSERT_TRUE(XGetGeometry(display, DefaultRootWindow(display), &root, &x, &y, &width, &height, &border, &depth));
    CaptureContentFilter filter;
    filter.style = CaptureContentFilter::Style::window;
    filter.windowID = captured;
    auto stream = start(filter, configuration(80, 60));
    ASSERT_TRUE(recording.frameAfter(0));
    const struct {
        const char* name;
        int x, y;
    } places[] = {
        { "past the right edge", static_cast<int>(width) + 10, 50 },
        { "below the bottom edge", 50, static_cast<int>(height) },
        { "left of the screen", -80, 50 },
        { "above the screen", 50, -100 },
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        XMoveWindow(display, captured, place.x, place.y);
        XSync(display, False);
        const auto moved = recording.statusCount();
        ASSERT_TRUE(recording.statusAfter(CaptureFrameStatus::suspended, moved));
        XMoveWindow(display, captured, 50, 50);
        XSync(display, False);
        const auto back = recording.statusCount();
        ASSERT_TRUE(recording.statusAfter(CaptureFrameStatus::complete, back));
        const auto frame = recording.read([&] { return recording.lastFrame; });
        ASSERT_TRUE(frame);
        EXPECT_EQ(pixel(*frame, 40, 30) & 0xFFFFFF, blue);
    }
    // A window partly on the screen is captured whole.
    XMoveWindow(display, captured, -40, 50);
    XSync(display, False);
    const auto partly = recording.statusCount();
    ASSERT_TRUE(recording.statusAfter(CaptureFrameStatus::complete, partly));
    EXPECT_EQ(pixel(*recording.read([&] { return recording.lastFrame; }), 10, 10) & 0xFFFFFF, blue);
    stop(*stream);
    EXPECT_TRUE(recording.stopErrors.empty());
}

TEST_F(X11CaptureStreamTests, AnAreaWhollyOffTheDisplayIsBlankWithoutPictures)
{
    const auto& bounds = monitors.front().bounds;
    auto area = configuration(64, 48);
    area.sourceRect = Rect { bounds.width + 20, 0, 64, 48 };
    auto stream = start(displayFilter(), area);
    ASSERT_TRUE(recording.statusAfter(CaptureFrameStatus::blank, 0));
    paintWindow(0, 0, 30, 30, red);
    const auto painted = recording.statusCount();
    ASSERT_TRUE(recording.statusAfter(CaptureFrameStatus::blank, painted));
    stop(*stream);
    const auto statuses = recording.read([&] { return recording.statuses; });
    // Between started and stopped, only blank callbacks, none with a picture.
    ASSERT_GE(statuses.size(), 3u);
    EXPECT_EQ(statuses.front(), static_cast<std::int64_t>(CaptureFrameStatus::started));
    EXPECT_EQ(statuses.back(), static_cast<std::int64_t>(CaptureFrameStatus::stopped));
    for (std::size_t index = 1; index + 1 < statuses.size(); ++index)
        EXPECT_EQ(statuses[index], static_cast<std::int64_t>(CaptureFrameStatus::blank)) << index;
    EXPECT_FALSE(recording.read([&] { return recording.lastFrame; }));
}

TEST_F(X11CaptureStreamTests, ARequestForNothingCapturableFailsWithATypedErrorBeforeStarting)
{
    const Window child = XCreateSimpleWindow(display, paintWindow(0, 0, 50, 50, red), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(display, child);
    XSync(display, False);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CaptureContentFilter windowFilter;
    windowFilter.style = CaptureContentFilter::Style::window;
    const struct {
        const char* name;
        CaptureContentFilter filter;
        std::optional<Rect> sourceRect;
        std::int64_t width;
        std::int64_t code;
    } cases[] = {
        { "gone display", [&] { auto filter = displayFilter(); filter.displayID = 0x7FFF1234; return filter; }(), std::nullopt, 64,
            CaptureStreamError::displayUnavailable },
        { "no display", CaptureContentFilter {}, std::nullopt, 64, CaptureStreamError::invalidParameter },
        { "unknown window", [&] { auto filter = windowFilter; filter.windowID = 0x1FFFFF01; return filter; }(), std::nullopt, 64,
            CaptureStreamError::invalidParameter },
        { "not a window id", [&] { auto filter = windowFilter; filter.windowID = 0xFFFFFFFFFFull; return filter; }(), std::nullopt, 64,
            CaptureStreamError::invalidParameter },
        { "child window", [&] { auto filter = windowFilter; filter.windowID = child; return filter; }(), std::nullopt, 64,
            CaptureStreamError::invalidParameter },
        { "NaN area", displayFilter(), Rect { nan, 0, 10, 10 }, 64, CaptureStreamError::invalidParameter },
        { "empty area", displayFilter(), Rect { 0, 0, 0, 10 }, 64, CaptureStreamError::invalidParameter },
        { "infinite area", displayFilter(), Rect { 0, 0, std::numeric_limits<double>::infinity(), 10 }, 64, CaptureStreamError::invalidParameter },
        { "no pixels", displayFilter(), std::nullopt, 0, CaptureStreamError::invalidParameter },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Recording attempt;
        auto settings = configuration(testCase.width, 64);
        settings.sourceRect = testCase.sourceRect;
        X11CaptureStream stream(testCase.filter, settings, attempt.stopHandler());
        stream.addStreamOutput(CaptureOutputType::screen, attempt.output(), queue);
        stream.startCapture(attempt.completion(attempt.started));
        ASSERT_TRUE(attempt.waitFor([&] { return !attempt.started.empty(); }));
        EXPECT_EQ(captureErrorNumber(attempt.started[0]), testCase.code);
        EXPECT_TRUE(attempt.stopErrors.empty());
        EXPECT_EQ(attempt.samples, 0);
    }
}

TEST_F(X11CaptureStreamTests, OutputsAreTakenWithAHandlerAndOnlyBeforeTheStart)
{
    X11CaptureStream stream(displayFilter(), configuration(64, 64), recording.stopHandler());
    EXPECT_THROW(stream.addStreamOutput(CaptureOutputType::audio, nullptr, queue), CaptureStreamError);
    EXPECT_THROW(stream.addStreamOutput(static_cast<CaptureOutputType>(7), recording.output(), queue), CaptureStreamError);
    // Sound outputs wait unused while the configuration records no sound.
    stream.addStreamOutput(CaptureOutputType::audio, recording.output(), queue);
    stream.addStreamOutput(CaptureOutputType::screen, recording.output(), queue);
    stream.startCapture(recording.completion(recording.started));
    EXPECT_THROW(stream.addStreamOutput(CaptureOutputType::screen, recording.output(), queue), CaptureStreamError);
    ASSERT_TRUE(recording.waitFor([&] { return !recording.started.empty(); }));
    stop(stream);
}

TEST_F(X11CaptureStreamTests, AnExcludedWindowOverTheAreaNeverAppearsWhileTheWindowBeneathDoes)
{
    paintWindow(100, 100, 200, 150, green);
    const Window ours = paintWindow(150, 130, 60, 40, red);
    auto stream = startOnArea({ ours });
    const auto frame = recording.frameAfter(0);
    ASSERT_TRUE(frame);
    for (int y = 0; y < frame->height; ++y) {
        for (int x = 0; x < frame->width; ++x)
            ASSERT_NE(pixel(*frame, x, y) & 0xFFFFFF, red) << x << "," << y;
    }
    // Where our window is, the window beneath shows; around it, the background.
    EXPECT_EQ(pixel(*frame, 150 - 80 + 30, 130 - 80 + 20) & 0xFFFFFF, green);
    EXPECT_EQ(pixel(*frame, 100 - 80, 100 - 80) & 0xFFFFFF, green);
    // The composed picture is BGRX like the screen.
    EXPECT_EQ(pixel(*frame, 0, 0) & 0xFFFFFF, 0u);

    // Once it is gone the screen is read as it is.
    XUnmapWindow(display, ours);
    paintWindow(90, 90, 10, 10, blue);
    ASSERT_TRUE(recording.waitFor([&] { return recording.lastFrame && (pixel(*recording.lastFrame, 15, 15) & 0xFFFFFF) == blue; }));
    stop(*stream);
    EXPECT_TRUE(recording.stopErrors.empty());
}

TEST_F(X11CaptureStreamTests, WhereAnExcludedWindowIsTheDesktopsWallpaperShowsAndThenTheOneItPublishesNext)
{
    const test::X11Wallpaper first(green);
    ASSERT_TRUE(first.published());
    const Window ours = paintWindow(150, 130, 60, 40, red);
    auto stream = startOnArea({ ours });
    const auto frame = recording.frameAfter(0);
    ASSERT_TRUE(frame);
    // Where our window is, the wallpaper, as around it; not a flat black box.
    EXPECT_EQ(pixel(*frame, 150 - 80 + 30, 130 - 80 + 20) & 0xFFFFFF, green);
    EXPECT_EQ(pixel(*frame, 10, 10) & 0xFFFFFF, green);

    const test::X11Wallpaper next(blue);
    EXPECT_TRUE(recording.waitFor([&] { return recording.lastFrame && (pixel(*recording.lastFrame, 150 - 80 + 30, 130 - 80 + 20) & 0xFFFFFF) == blue; }))
        << "the wallpaper published next never showed where our window is";
    stop(*stream);
    EXPECT_TRUE(recording.stopErrors.empty());
}

TEST_F(X11CaptureStreamTests, WindowsTheApplicationPublishesAsExcludedLeaveARunningDisplayStreamAndComeBack)
{
    paintWindow(100, 100, 200, 150, green);
    const Window ours = paintWindow(150, 130, 60, 40, red);
    auto stream = startOnArea();
    auto& exclusions = CaptureSurfaceExclusions::shared();
    struct Unpublish {
        CaptureSurfaceExclusions& exclusions;
        ~Unpublish() { exclusions.publish({}); }
    } unpublish { exclusions };
    const int x = 150 - 80 + 30, y = 130 - 80 + 20;
    auto shows = [&](std::uint32_t colour) {
        return recording.waitFor([&] { return recording.lastFrame && (pixel(*recording.lastFrame, x, y) & 0xFFFFFF) == colour; });
    };
    ASSERT_TRUE(shows(red));
    // Nothing on the screen changes: only the published set does.
    exclusions.publish({ ours });
    EXPECT_TRUE(shows(green));
    exclusions.publish({});
    EXPECT_TRUE(shows(red));
    stop(*stream);
    EXPECT_TRUE(recording.stopErrors.empty());
}

TEST_F(X11CaptureStreamTests, ALostDisplayStopsTheStreamInsteadOfEndingTheProcess)
{
    auto other = std::make_unique<test::PrivateXServer>();
    ASSERT_TRUE(other->started()) << other->failure();
    const auto otherMonitors = X11MonitorList::read(other->displayName());
    ASSERT_FALSE(otherMonitors.empty());
    CaptureContentFilter filter;
    filter.displayID = otherMonitors.front().outputID;
    X11CaptureStream stream(filter, configuration(64, 64), recording.stopHandler(), other->displayName());
    stream.addStreamOutput(CaptureOutputType::screen, recording.output(), queue);
    stream.startCapture(recording.completion(recording.started));
    ASSERT_TRUE(recording.frameAfter(0));
    other.reset();
    ASSERT_TRUE(recording.waitFor([&] { return !recording.stopErrors.empty(); }));
    EXPECT_EQ(recording.read([&] { return recording.stopErrors; }), (std::vector<std::int64_t> { CaptureStreamError::captureSourceLost }));
}

TEST_F(X11CaptureStreamTests, AnOutputHoldingEveryFrameGetsNoPictureAndHearsOfTheChangedOnesItMissed)
{
    // The output keeps every picture until it is told to let go.
    struct Holder {
        std::mutex lock;
        std::condition_variable changed;
        std::vector<std::shared_ptr<const BgraFrame>> held;
        std::uint64_t skipped = 0;
        int pictures = 0;
    } holder;
    const Window window = paintWindow(10, 10, 40, 40, red);
    auto configured = configuration(320, 240);
    configured.queueDepth = 1;
    X11CaptureStream stream(displayFilter(), configured, recording.stopHandler());
    stream.addStreamOutput(CaptureOutputType::screen, [&](const CaptureSample& sample) {
        std::lock_guard guard(holder.lock);
        holder.skipped += sample.skippedBefore;
        if (sample.frame) {
            ++holder.pictures;
            holder.held.push_back(sample.frame);
        }
        holder.changed.notify_all();
    }, queue);
    stream.startCapture(recording.completion(recording.started));
    const auto picturesAfter = [&](int count) {
        std::unique_lock guard(holder.lock);
        return holder.changed.wait_for(guard, std::chrono::seconds(20), [&] { return holder.pictures >= count; });
    };
    const int frames = configured.queueDepth + X11CaptureStream::frameAllowance;
    for (int step = 1; step <= frames; ++step) {
        ASSERT_TRUE(picturesAfter(step)) << step;
        XMoveWindow(display, window, 10 + step * 20, 10);
        XSync(display, False);
    }
    // Every frame is held: the moves are seen, but no picture is grabbed for them.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (stream.skippedPictureCount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GT(stream.skippedPictureCount(), 0u);
    {
        std::lock_guard guard(holder.lock);
        EXPECT_EQ(holder.pictures, frames);
        holder.held.clear();
    }
    // Let go, the output gets the screen as it is now, told how many changed ticks it missed.
    ASSERT_TRUE(picturesAfter(frames + 1));
    stop(stream);
    std::lock_guard guard(holder.lock);
    EXPECT_EQ(holder.skipped, stream.skippedPictureCount());
    ASSERT_FALSE(holder.held.empty());
    EXPECT_EQ(pixel(*holder.held.front(), 10 + frames * 20, 10) & 0xFFFFFF, red);
}

TEST_F(X11CaptureStreamTests, AChangeBetweenTwoTicksIsGrabbedAsItLandsAndTheTicksFollowIt)
{
    // Ticks 0.6 s apart: under a fixed schedule, a change made just after a tick waits half a second
    // for the next one.
    const Window window = paintWindow(10, 10, 40, 40, red);
    const auto move = [&](int x) {
        XMoveWindow(display, window, x, 10);
        XSync(display, False);
    };
    const auto pictures = [&] { return recording.read([&] { return recording.pictureTimes.size(); }); };
    auto configured = configuration(320, 240);
    configured.minimumFrameInterval = 0.6;
    auto stream = start(displayFilter(), configured);
    // The first pictures, then a tick that found the screen as it was.
    ASSERT_TRUE(recording.statusAfter(CaptureFrameStatus::idle, 0));
    const std::size_t before = pictures();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double moved = Clock::system().hostNow();
    move(100);
    ASSERT_TRUE(recording.waitFor([&] { return recording.pictureTimes.size() > before; }));
    // A screen that keeps changing: the pictures that follow come a period apart, not at the old
    // schedule's ticks (0.1-0.5 s after a grab that followed a change). A tick that wakes late on a
    // loaded machine leaves the next one a little closer, as a fixed schedule does: 50 ms allow for that.
    for (int step = 0; step < 1000 && pictures() < before + 4; ++step) {
        move(100 + (step % 2) * 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    stop(*stream);
    const auto times = recording.read([&] { return recording.pictureTimes; });
    ASSERT_GE(times.size(), before + 4);
    EXPECT_LT(times[before] - moved, 0.3);
    for (std::size_t index = before + 1; index < times.size(); ++index)
        EXPECT_GT(times[index] - times[index - 1], 0.55) << index;
}

}
