#include "app/capture/tests/support/ScreenRecorderFixture.h"
#include "app/capture/writer/SampleBufferWriter.h"

#include "platform/capture/PortalCaptureStream.h"
#include "platform/capture/ScreenCastGrant.h"
#include "platform/capture/ScreenCastCursorFeed.h"
#include "platform/error/ErrorDescription.h"
#include "platform/media/tests/FfprobeReport.h"
#include "tests/support/PipeWireTestProducer.h"
#include "tests/support/PrivatePipeWire.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/ScreenCastGrants.h"
#include "tests/support/ScriptedDesktopPortal.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <map>
#include <cstdio>
#include <thread>

namespace kestrovane::screenRecorderPortalRecordingTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

constexpr std::uint32_t firstColour = 0x1133DD;
constexpr std::uint32_t laterColour = 0xCC2211;

// The centre pixel (0xRRGGBB) of the picture the movie shows at `seconds`, decoded by the ffmpeg program.
std::optional<std::uint32_t> centrePixelAt(const std::filesystem::path& movie, double seconds, int width, int height)
{
    const std::string command = "ffmpeg -v error -ss " + std::to_string(seconds) + " -i '" + movie.string()
        + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    const auto read = std::fread(pixels.data(), 1, pixels.size(), pipe);
    ::pclose(pipe);
    if (read != pixels.size())
        return std::nullopt;
    const auto* centre = &pixels[(static_cast<std::size_t>(height / 2) * static_cast<std::size_t>(width) + static_cast<std::size_t>(width / 2)) * 3];
    return (std::uint32_t(centre[0]) << 16) | (std::uint32_t(centre[1]) << 8) | centre[2];
}

// Within the few steps an encoder's colour conversion moves a flat colour.
bool near(std::uint32_t colour, std::uint32_t expected)
{
    for (int shift : { 0, 8, 16 }) {
        const int channel = static_cast<int>((colour >> shift) & 0xFF);
        const int wanted = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(channel - wanted) > 12)
            return false;
    }
    return true;
}

// A compositor's screen as the test animates it: a picture every 40 ms, in the first colour until told
// to change, the cursor moving across it.
class AnimatedScreen {
public:
    explicit AnimatedScreen(PipeWireTestProducer& producer, std::uint32_t colour = firstColour)
        : m_thread([this, &producer, colour] {
            int step = 0;
            while (!m_stopping) {
                const int x = 20 + (step % 200);
                producer.draw({ .rgb = m_changed ? laterColour : colour, .cursor = std::pair { x, 60 }, .cursorShape = step == 0 ? std::optional(std::pair { 16, 24 }) : std::nullopt });
                ++step;
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
            }
        })
    {
    }
    ~AnimatedScreen()
    {
        m_stopping = true;
        m_thread.join();
    }
    void change() { m_changed = true; }

private:
    std::atomic<bool> m_stopping = false;
    std::atomic<bool> m_changed = false;
    std::thread m_thread;
};

class ScreenRecorderPortalRecordingTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const auto* failure : { server.started() ? nullptr : &server.failure(), daemon.started() ? nullptr : &daemon.failure() }) {
            if (!failure)
                continue;
            if (runningInCI())
                FAIL() << *failure;
            GTEST_SKIP() << *failure;
        }
        producer = std::make_unique<PipeWireTestProducer>(daemon.connect(), 320, 240);
        const auto node = producer->nodeID();
        ASSERT_TRUE(node.has_value());
        portal = std::make_unique<ScriptedDesktopPortal>(daemon.busAddress(),
            ScriptedDesktopPortal::Script { .nodeID = *node, .size = { 320, 240 }, .remote = [this] { return daemon.connect(); } });
    }

    // A recorder of the fixture's stores on the portal backend, its pointer read from the cast's metadata.
    std::shared_ptr<ScreenRecorder> makeRecorder()
    {
        auto services = fixture.services();
        services.captureBackend = CaptureBackend::portal;
        services.keystrokeTracker = nullptr;
        auto trackerServices = CursorTracker::Services::screenCast(feed);
        trackerServices.mainExecutor = &fixture.mainExecutor;
        trackerServices.clock = &fixture.clock;
        trackerServices.refreshRate = [](std::optional<std::uint32_t>) { return std::optional<double>(); };
        services.cursorTracker = std::make_shared<CursorTracker>(std::move(trackerServices));
        services.makeCaptureStream = [this](const CaptureContentFilter& filter, const CaptureStreamConfiguration& configuration,
                                         CaptureStream::StopHandler handler) -> std::shared_ptr<CaptureStream> {
            return std::make_shared<PortalCaptureStream>(filter, configuration, std::move(handler),
                PortalCaptureStream::Environment { .busAddress = daemon.busAddress(), .cursorFeed = feed });
        };
        auto recorder = ScreenRecorder::make(std::move(services));
        recorder->onRecordingCompletion = [this](RecordingCompletionOutcome outcome) { completions.push_back(std::move(outcome)); };
        return recorder;
    }

    // Starts recording the main display; what the start answered.
    std::exception_ptr startMainDisplay(ScreenRecorder& recorder)
    {
        const auto displays = fixture.availableDisplays(recorder);
        if (!displays || displays->empty())
            return std::make_exception_ptr(std::runtime_error("the recorder lists no display"));
        bool started = false;
        std::exception_ptr startError;
        recorder.startRecordingDisplay(displays->front().id, std::nullopt, std::nullopt, [&](std::exception_ptr error) {
            startError = error;
            started = true;
        });
        if (!fixture.runOnRealTimeUntil([&] { return started; }))
            return std::make_exception_ptr(std::runtime_error("the start did not answer"));
        return startError;
    }

    // Runs the recorder's executor on the real host time for `seconds`.
    void runFor(double seconds)
    {
        const double until = ScreenRecorderFixture::realHostTime() + seconds;
        fixture.runOnRealTimeUntil([&] { return ScreenRecorderFixture::realHostTime() >= until; });
    }

    std::optional<std::filesystem::path> stop(ScreenRecorder& recorder)
    {
        bool done = false;
        std::optional<std::filesystem::path> url;
        std::exception_ptr stopError;
        recorder.stopRecording(RecordingTerminationReason::userRequested(), std::nullopt,
            [&](std::optional<std::filesystem::path> stoppedURL, std::exception_ptr error) {
                url = std::move(stoppedURL);
                stopError = error;
                done = true;
            });
        EXPECT_TRUE(fixture.runOnRealTimeUntil([&] { return done; }));
        EXPECT_FALSE(stopError) << errorDescription(stopError);
        return url;
    }

    PrivateXServer server { "320x240x24" };
    PrivatePipeWire daemon;
    std::unique_ptr<PipeWireTestProducer> producer;
    std::unique_ptr<ScriptedDesktopPortal> portal;
    std::shared_ptr<ScreenCastCursorFeed> feed = std::make_shared<ScreenCastCursorFeed>();
    ScreenRecorderFixture fixture { ScreenRecorderFixture::realHostTime() };
    std::vector<RecordingCompletionOutcome> completions;
};

}

TEST_F(ScreenRecorderPortalRecordingTests, ARecordingOfThreeSecondsThroughThePortalHoldsThePicturesTheDesktopCast)
{
    AnimatedScreen screen(*producer);
    auto recorder = makeRecorder();
    EXPECT_EQ(recorder->inputCaptureNotice.get(),
        "Clicks and keystrokes aren\u2019t recorded on this desktop: Wayland lets no application read them. The pointer is recorded where the desktop describes it.");
    const auto startError = startMainDisplay(*recorder);
    ASSERT_FALSE(startError) << errorDescription(startError);
    EXPECT_EQ(recorder->permissionStatus.get(), ScreenCapturePermissionStatus::granted);
    // Our own windows cannot be left out of a cast's pictures: the recording hides them.
    ASSERT_EQ(fixture.suppression->activeTokens().size(), 1u);
    EXPECT_TRUE(fixture.suppression->activeTokens().begin()->second.hidesWindows);
    // The portal describes the pointer: it is asked to, and the pictures hold none.
    EXPECT_EQ(portal->observed().cursorModes.back(), static_cast<std::uint32_t>(ScreenCastCursorMode::metadata));
    EXPECT_FALSE(recorder->recordingStateStore().activeRecordingCursorEmbedded);
    runFor(1.5);
    screen.change();
    runFor(1.5);
    const auto url = stop(*recorder);
    ASSERT_TRUE(url.has_value());
    EXPECT_TRUE(fixture.suppression->activeTokens().empty());

    const auto report = ffprobeReport(*url);
    ASSERT_FALSE(report.empty()) << "ffprobe reads the movie";
    const auto& streams = report.at("streams");
    const auto video = std::find_if(streams.begin(), streams.end(), [](const nlohmann::json& stream) { return stream.value("codec_type", "") == "video"; });
    ASSERT_NE(video, streams.end());
    EXPECT_EQ(video->value("width", 0), 320);
    EXPECT_EQ(video->value("height", 0), 240);
    const double duration = std::stod(report.at("format").value("duration", "0"));
    EXPECT_GT(duration, 2.5);
    EXPECT_LT(duration, 4.0);

    const auto early = centrePixelAt(*url, 0.5, 320, 240);
    const auto late = centrePixelAt(*url, duration - 0.4, 320, 240);
    ASSERT_TRUE(early && late);
    EXPECT_TRUE(near(*early, firstColour)) << std::hex << *early;
    EXPECT_TRUE(near(*late, laterColour)) << std::hex << *late;

    // The pointer as the cast's metadata moved it, on the row the screen put it at (a quarter down the
    // display) and across the columns it crossed, in the recording's own units; no button ever held.
    const auto& cursor = recorder->lastCursorRecording.get();
    ASSERT_TRUE(cursor.has_value());
    ASSERT_FALSE(cursor->samples().empty());
    double leftmost = 1;
    double rightmost = 0;
    for (const auto& sample : cursor->samples()) {
        EXPECT_NEAR(sample.y, 60.0 / 240, 1e-6);
        EXPECT_FALSE(sample.isPressed);
        leftmost = std::min(leftmost, sample.x);
        rightmost = std::max(rightmost, sample.x);
    }
    EXPECT_GE(leftmost, 20.0 / 320 - 1e-6);
    EXPECT_LE(rightmost, 220.0 / 320 + 1e-6);
    EXPECT_GT(rightmost - leftmost, 0.1);
    recorder->acknowledgeCompletedRecordingHandoff(*url);
}

TEST_F(ScreenRecorderPortalRecordingTests, AnAreaWhosePointerThePortalCannotDescribeIsRecordedWithThePointerDrawnInAndWithoutOurWindows)
{
    // A wlroots desktop's portal: the cursor hidden or embedded, never described apart.
    portal->setScript({ .cursorModes = 1 | 2, .nodeID = *producer->nodeID(), .size = { 320, 240 }, .remote = [this] { return daemon.connect(); } });
    AnimatedScreen screen(*producer);
    auto recorder = makeRecorder();
    const auto displays = fixture.availableDisplays(*recorder);
    ASSERT_TRUE(displays && !displays->empty());
    bool started = false;
    std::exception_ptr startError;
    recorder->startAreaRecording({ 40, 40, 160, 120 }, displays->front().id, false, std::nullopt, [&](std::exception_ptr error) {
        startError = error;
        started = true;
    });
    ASSERT_TRUE(fixture.runOnRealTimeUntil([&] { return started; }));
    ASSERT_FALSE(startError) << errorDescription(startError);
    // Asked drawn in, not left out.
    EXPECT_EQ(portal->observed().cursorModes, (std::vector<std::uint32_t> { static_cast<std::uint32_t>(ScreenCastCursorMode::embedded) }));
    EXPECT_TRUE(recorder->recordingStateStore().activeRecordingCursorEmbedded);
    // An area is cut from the display's cast, which shows our windows: they hide as for the display.
    ASSERT_EQ(fixture.suppression->activeTokens().size(), 1u);
    EXPECT_TRUE(fixture.suppression->activeTokens().begin()->second.hidesWindows);
    runFor(1.5);
    const auto url = stop(*recorder);
    ASSERT_TRUE(url.has_value());
    // No metadata: the track has nothing of the pointer, which is in the pictures instead.
    const auto& cursor = recorder->lastCursorRecording.get();
    EXPECT_TRUE(!cursor || cursor->samples().empty());
    recorder->acknowledgeCompletedRecordingHandoff(*url);
}

TEST_F(ScreenRecorderPortalRecordingTests, ARecordingWhoseCastTheDesktopEndsStopsAndKeepsWhatItRecorded)
{
    AnimatedScreen screen(*producer);
    auto recorder = makeRecorder();
    const auto startError = startMainDisplay(*recorder);
    ASSERT_FALSE(startError) << errorDescription(startError);
    runFor(1.5);
    portal->closeSessions();
    fixture.runOnRealTimeUntil([&] { return !recorder->isRecording.get() && !completions.empty(); });
    EXPECT_FALSE(recorder->isRecording.get());
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].kind, RecordingCompletionOutcome::Kind::saved);
    ASSERT_TRUE(completions[0].url.has_value());
    EXPECT_TRUE(std::filesystem::exists(*completions[0].url));
    EXPECT_EQ(portal->openSessions(), 0);
    recorder->acknowledgeCompletedRecordingHandoff(*completions[0].url);
}

}

namespace kestrovane::screenRecorderPortalRecordingTests {

TEST_F(ScreenRecorderPortalRecordingTests, ARefusedDialogStartsNothingAndSaysThePermissionIsDenied)
{
    portal->setScript({ .dialogAnswer = 1, .nodeID = *producer->nodeID(), .size = { 320, 240 }, .remote = [this] { return daemon.connect(); } });
    auto recorder = makeRecorder();
    const auto startError = startMainDisplay(*recorder);
    EXPECT_TRUE(CapturePermissionService::isScreenCapturePermissionDenied(startError)) << errorDescription(startError);
    EXPECT_FALSE(recorder->isRecording.get());
    EXPECT_EQ(recorder->permissionStatus.get(), ScreenCapturePermissionStatus::denied);
    EXPECT_EQ(portal->openSessions(), 0);
    EXPECT_EQ(portal->observed().dialogs, 1);
}

}

namespace kestrovane::screenRecorderPortalRecordingTests {

TEST_F(ScreenRecorderPortalRecordingTests, AWindowChosenInTheDesktopsDialogIsRecordedAtItsSizeWithoutHidingOurWindows)
{
    constexpr std::uint32_t windowColour = 0x22AA44;
    PipeWireTestProducer window(daemon.connect(), 160, 120);
    ASSERT_TRUE(window.nodeID().has_value());
    AnimatedScreen display(*producer);
    AnimatedScreen windowPictures(window, windowColour);
    portal->setScript({ .nodeID = *producer->nodeID(), .size = { 320, 240 }, .windowNodeID = *window.nodeID(), .windowSize = { 160, 120 },
        .remote = [this] { return daemon.connect(); } });
    // The choice and the cast share the preferences' grants, as in the application.
    test::ScreenCastGrants kept;
    const ScreenCastGrantStore grants = kept.store();
    auto services = fixture.services();
    services.captureBackend = CaptureBackend::portal;
    services.keystrokeTracker = nullptr;
    services.chooseScreenCastWindow = [&] { return ScreenCastGrant::chooseWindow({ .busAddress = daemon.busAddress() }, grants); };
    services.makeCaptureStream = [&](const CaptureContentFilter& filter, const CaptureStreamConfiguration& configuration,
                                     CaptureStream::StopHandler handler) -> std::shared_ptr<CaptureStream> {
        return std::make_shared<PortalCaptureStream>(filter, configuration, std::move(handler),
            PortalCaptureStream::Environment { .grants = grants, .busAddress = daemon.busAddress() });
    };
    auto recorder = ScreenRecorder::make(std::move(services));
    recorder->onRecordingCompletion = [this](RecordingCompletionOutcome outcome) { completions.push_back(std::move(outcome)); };
    ASSERT_TRUE(recorder->desktopChoosesWindows());

    bool started = false;
    std::exception_ptr startError;
    recorder->startRecordingWindowChosenByDesktop(std::nullopt, [&](std::exception_ptr error) {
        startError = error;
        started = true;
    });
    ASSERT_TRUE(fixture.runOnRealTimeUntil([&] { return started; }));
    ASSERT_FALSE(startError) << errorDescription(startError);
    // One dialog, the choice's; the cast took the window it chose by its token.
    EXPECT_EQ(portal->observed().dialogs, 1);
    EXPECT_EQ(portal->observed().sourceTypes, (std::vector<std::uint32_t> { 2, 2 }));
    EXPECT_EQ(recorder->permissionStatus.get(), ScreenCapturePermissionStatus::granted);
    // A window's cast shows none of our windows: nothing is hidden.
    ASSERT_EQ(fixture.suppression->activeTokens().size(), 1u);
    EXPECT_FALSE(fixture.suppression->activeTokens().begin()->second.hidesWindows);
    runFor(1.5);
    const auto url = stop(*recorder);
    ASSERT_TRUE(url.has_value());

    const auto report = ffprobeReport(*url);
    ASSERT_FALSE(report.empty()) << "ffprobe reads the movie";
    const auto& streams = report.at("streams");
    const auto video = std::find_if(streams.begin(), streams.end(), [](const nlohmann::json& stream) { return stream.value("codec_type", "") == "video"; });
    ASSERT_NE(video, streams.end());
    EXPECT_EQ(video->value("width", 0), 160);
    EXPECT_EQ(video->value("height", 0), 120);
    const auto centre = centrePixelAt(*url, 0.5, 160, 120);
    ASSERT_TRUE(centre.has_value());
    EXPECT_TRUE(near(*centre, windowColour)) << std::hex << *centre;
    recorder->acknowledgeCompletedRecordingHandoff(*url);

    // A refused dialog starts nothing and says so.
    portal->setScript({ .dialogAnswer = 1, .nodeID = *producer->nodeID(), .windowNodeID = *window.nodeID(), .remote = [this] { return daemon.connect(); } });
    started = false;
    recorder->startRecordingWindowChosenByDesktop(std::nullopt, [&](std::exception_ptr error) {
        startError = error;
        started = true;
    });
    ASSERT_TRUE(fixture.runOnRealTimeUntil([&] { return started; }));
    EXPECT_TRUE(CapturePermissionService::isScreenCapturePermissionDenied(startError)) << errorDescription(startError);
    EXPECT_FALSE(recorder->isRecording.get());
    EXPECT_EQ(portal->openSessions(), 0);
}

}
