#include "app/capture/errors/RecordingError.h"
#include "app/capture/device/session/DeviceCapturePreviewLayer.h"
#include "app/capture/device/session/DeviceCaptureSessionController.h"
#include "app/capture/device/backend/DeviceDiscovery.h"
#include "platform/error/CancellationError.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/log/Breadcrumb.h"
#include "platform/log/Log.h"
#include "platform/media/core/MediaError.h"
#include "platform/media/tests/GeneratedClip.h"
#include "platform/text/Localizer.h"
#include "tests/support/ClipDeviceBackend.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QPainter>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>
#include <unordered_set>

namespace kestrovane::deviceCaptureSessionControllerTests {
namespace {

using test::ClipDeviceBackend;
using test::DeviceStyleClip;
using test::TemporaryDirectory;
using Controller = DeviceCaptureSessionController;

constexpr const char* noVideoText = "No video is arriving from the device. Unlock it, then unplug the cable and plug it back in.";

class RecordingSink final : public DeviceSampleBufferSink {
public:
    void ingestDeviceVideoSampleBuffer(const CaptureSample& sample) override
    {
        std::scoped_lock lock(m_lock);
        m_frames.push_back(sample.frame);
        m_times.push_back(sample.presentationTime.seconds());
    }
    std::vector<double> times() const
    {
        std::scoped_lock lock(m_lock);
        return m_times;
    }
    void ingestDeviceAudioSampleBuffer(const AudioSampleBuffer& buffer) override
    {
        ++m_audio;
        // Float samples, as the record stream delivers them.
        if (!buffer.bytes())
            return;
        const auto* samples = reinterpret_cast<const float*>(buffer.bytes()->data());
        std::size_t count = buffer.bytes()->size() / sizeof(float);
        float loudest = 0;
        for (std::size_t index = 0; index < count; ++index)
            loudest = std::max(loudest, std::abs(samples[index]));
        std::scoped_lock lock(m_lock);
        m_loudest = std::max(m_loudest, loudest);
    }
    float loudestSample() const
    {
        std::scoped_lock lock(m_lock);
        return m_loudest;
    }

    std::size_t videoCount() const
    {
        std::scoped_lock lock(m_lock);
        return m_frames.size();
    }
    std::shared_ptr<const BgraFrame> lastFrame() const
    {
        std::scoped_lock lock(m_lock);
        return m_frames.empty() ? nullptr : m_frames.back();
    }
    int audioCount() const { return m_audio; }

private:
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<const BgraFrame>> m_frames;
    std::vector<double> m_times;
    std::atomic<int> m_audio { 0 };
    float m_loudest = 0;
};

struct Breadcrumb {
    std::string category;
    std::string message;
    nlohmann::json data;
};

class DeviceCaptureSession : public ::testing::Test {
protected:
    DeviceCaptureSession()
        : main(clock)
        , logCapture([this](const LogRecord& record) {
            std::scoped_lock lock(recordLock);
            if (record.category == "DeviceCapture")
                logLines.push_back(record.message);
        })
        , breadcrumbSink([this](std::string_view category, std::string_view message, const nlohmann::json& data) {
            std::scoped_lock lock(recordLock);
            breadcrumbs.push_back({ std::string(category), std::string(message), data });
        })
    {
        auto backend = std::make_unique<ClipDeviceBackend>(clock);
        clips = backend.get();
        discovery = std::make_unique<DeviceDiscovery>(std::move(backend));
    }

    // A 64 × 36 motion JPEG device at 10 frames a second for a second.
    std::string addClip(const std::string& id, DeviceStyleClip clip = { .rate = 10 }, bool withholdsSize = false)
    {
        auto path = folder.path() / (id + ".nut");
        test::writeDeviceStyleClip(path, clip);
        clips->addClip({ { id, "Clip " + id }, path, withholdsSize });
        return id;
    }

    std::shared_ptr<Controller> makeController()
    {
        return Controller::create({ *discovery, main, localizer, pool });
    }

    // Runs the main executor until the condition holds; the session's threads work in real time.
    bool waitFor(const std::function<bool()>& condition)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            main.runUntilIdle();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    template<typename T>
    T await(const Future<T>& future)
    {
        EXPECT_TRUE(waitFor([&] { return future.isSettled(); }));
        return future.get();
    }

    template<typename T>
    std::string awaitFailure(const Future<T>& future)
    {
        EXPECT_TRUE(waitFor([&] { return future.isSettled(); }));
        try {
            future.get();
        } catch (const RecordingError& error) {
            return error.errorDescription();
        } catch (const std::exception& error) {
            return std::string("other: ") + error.what();
        }
        return "succeeded";
    }

    // Moves the clock in steps of the main thread's polls, until the future settles.
    template<typename T>
    void stepUntilSettled(const Future<T>& future, double step, int maximumSteps = 400)
    {
        for (int index = 0; index < maximumSteps && !future.isSettled(); ++index) {
            clock.advance(step);
            waitFor([&] { return future.isSettled() || true; });
            std::this_thread::sleep_for(std::chrono::milliseconds(8));
            main.runUntilIdle();
        }
        waitFor([&] { return future.isSettled(); });
    }

    std::vector<std::string> lines()
    {
        std::scoped_lock lock(recordLock);
        return logLines;
    }
    bool logged(const std::string& line)
    {
        auto all = lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }
    std::vector<Breadcrumb> crumbs()
    {
        std::scoped_lock lock(recordLock);
        return breadcrumbs;
    }

    ManualClock clock;
    // The devices outlive the main executor and the pool: a session's teardown may still be running on
    // the pool when a test ends, and a main task not yet run may hold a session's last reference, whose
    // teardown takes its observer off the discovery as the executor lets the task go.
    ClipDeviceBackend* clips = nullptr;
    std::unique_ptr<DeviceDiscovery> discovery;
    MainExecutor main;
    WorkerPool pool { 2 };
    Localizer localizer;
    TemporaryDirectory folder;
    std::mutex recordLock;
    std::vector<std::string> logLines;
    std::vector<Breadcrumb> breadcrumbs;
    ScopedLogCapture logCapture;
    ScopedBreadcrumbSink breadcrumbSink;
};

TEST_F(DeviceCaptureSession, DeviceInfoIsEqualAndHashedOverBothFields)
{
    DeviceInfo card { "pci-0000:00:14.0-usb-0:2:1.0-video-index0", "USB Video" };
    DeviceInfo renamed { card.uniqueID, "Other name" };
    EXPECT_EQ(card, (DeviceInfo { card.uniqueID, card.localizedName }));
    EXPECT_NE(card, renamed);
    EXPECT_EQ(card.id(), renamed.id());
    std::unordered_set<DeviceInfo> set { card, renamed, card };
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(DeviceLostReason::runtimeError("a"), DeviceLostReason::runtimeError("a"));
    EXPECT_NE(DeviceLostReason::runtimeError("a"), DeviceLostReason::runtimeError("b"));
    EXPECT_NE(DeviceLostReason::interrupted("interrupted"), DeviceLostReason::runtimeError("interrupted"));
    EXPECT_EQ(DeviceLostReason::runtimeError("No such device").description(), "runtimeError(\"No such device\")");
    EXPECT_EQ(DeviceLostReason::disconnected().description(), "disconnected");
}

TEST_F(DeviceCaptureSession, DiscoveryListsInOrderAndEveryPrepareRefreshes)
{
    discovery->prepare();
    EXPECT_TRUE(discovery->devices().empty());
    addClip("b");
    addClip("a");
    EXPECT_TRUE(discovery->devices().empty());
    discovery->prepare();
    EXPECT_EQ(discovery->devices(), (std::vector<DeviceInfo> { { "b", "Clip b" }, { "a", "Clip a" } }));
    clips->withdraw("b");
    discovery->prepare();
    EXPECT_EQ(discovery->devices(), (std::vector<DeviceInfo> { { "a", "Clip a" } }));
}

TEST_F(DeviceCaptureSession, ConfigurationFailuresStoreNothing)
{
    addClip("listed");
    discovery->prepare();
    auto audioOnly = folder.path() / "audio.mov";
    test::writeAudioOnlyClip(audioOnly, 0.2);
    clips->addClip({ { "silent-track", "Sound only" }, audioOnly });
    auto undecodable = folder.path() / "undecodable.nut";
    test::writeUndecodableVideoClip(undecodable);
    clips->addClip({ { "undecodable", "Odd codec" }, undecodable });
    clips->addClip({ { "unopenable", "Gone file" }, folder.path() / "missing.nut" });
    addClip("late");

    struct Case {
        const char* name;
        std::string id;
        std::string outcome;
        std::optional<std::string> breadcrumb;
    };
    std::vector<Case> cases {
        { "unknown identifier", "nothing-like-it", "The connected device is no longer available.", "device unavailable" },
        { "empty identifier", "", "The connected device is no longer available.", "device unavailable" },
        { "a path as identifier", (folder.path() / "listed.nut").string(), "The connected device is no longer available.", "device unavailable" },
        { "a relative path as identifier", "listed.nut", "The connected device is no longer available.", "device unavailable" },
        { "found by a fresh enumeration", "late", "configured", std::nullopt },
        { "unopenable input", "unopenable", "other: ", "input creation failed" },
        { "no video", "silent-track", "Couldn’t connect to the device’s screen.", "input rejected" },
        { "no decodable mode", "undecodable", "Couldn’t connect to the device’s screen.", "video output rejected" },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        {
            std::scoped_lock lock(recordLock);
            breadcrumbs.clear();
        }
        auto controller = makeController();
        auto future = controller->configure(each.id);
        std::string outcome = awaitFailure(future);
        if (each.outcome == "configured") {
            EXPECT_EQ(outcome, "succeeded");
            EXPECT_EQ(future.get(), (VideoDimensions { 64, 36 }));
            EXPECT_EQ(controller->localizedDeviceName(), "Clip late");
            await(controller->stopRunning());
        } else if (each.outcome == "other: ") {
            // The input's own error, unchanged.
            EXPECT_THROW(future.get(), MediaError);
        } else {
            EXPECT_EQ(outcome, each.outcome);
        }
        auto seen = crumbs();
        if (each.breadcrumb) {
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].category, "device.capture");
            EXPECT_EQ(seen[0].message, *each.breadcrumb);
            if (*each.breadcrumb == "input creation failed") {
                EXPECT_EQ(seen[0].data.value("domain", ""), "mediaOpenFailed");
            }
            EXPECT_FALSE(controller->localizedDeviceName());
            EXPECT_FALSE(controller->hasAudioOutput());
            EXPECT_EQ(controller->makePreviewLayerBeforeStart(), nullptr);
        } else {
            EXPECT_TRUE(seen.empty());
        }
        EXPECT_EQ(clips->openInputCount(), 0);
    }
}

TEST_F(DeviceCaptureSession, DeliversFramesToTheSinkAndThePreviewUntilStopped)
{
    addClip("card");
    discovery->prepare();
    auto controller = makeController();
    EXPECT_EQ(await(controller->configure("card")), (VideoDimensions { 64, 36 }));
    EXPECT_FALSE(controller->hasAudioOutput());
    EXPECT_TRUE(logged("device capture: audio data output unavailable; recording video only"));
    EXPECT_TRUE(logged("device capture configured: <private> 64x36 audio=false"));

    auto layer = controller->makePreviewLayerBeforeStart();
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(logged("device preview connection prepared before capture start"));
    auto sink = std::make_shared<RecordingSink>();
    controller->setSink(sink);
    await(controller->startRunning());
    EXPECT_EQ(controller->makePreviewLayerBeforeStart(), nullptr);
    EXPECT_TRUE(logged("device preview preparation skipped: capture session already running"));

    ASSERT_TRUE(waitFor([&] { return sink->videoCount() >= 1; }));
    for (int step = 0; step < 3; ++step) {
        std::size_t before = sink->videoCount();
        clock.advance(0.1);
        ASSERT_TRUE(waitFor([&] { return sink->videoCount() > before; }));
    }
    auto frame = sink->lastFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, 64);
    ASSERT_NE(layer->latestFrame(), nullptr);

    // Without a sink the preview is still fed.
    controller->setSink(nullptr);
    std::size_t detachedAt = sink->videoCount();
    auto previewBefore = layer->latestFrame();
    clock.advance(0.1);
    ASSERT_TRUE(waitFor([&] { return layer->latestFrame() != previewBefore; }));
    EXPECT_EQ(sink->videoCount(), detachedAt);

    QImage painted(200, 100, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&painted);
        layer->paint(painter, painted.rect());
    }
    EXPECT_EQ(DeviceCapturePreviewLayer::aspectFitRect(64, 36, painted.rect()), QRect(11, 0, 178, 100));
    EXPECT_EQ(QColor(painted.pixel(5, 50)), QColor(Qt::black));
    EXPECT_NEAR(QColor(painted.pixel(40, 50)).blue(), 0xC0, 12);
    EXPECT_NEAR(QColor(painted.pixel(160, 50)).red(), 0xE0, 12);

    controller->setSink(sink);
    await(controller->stopRunning());
    EXPECT_EQ(clips->openInputCount(), 0);
    std::size_t stoppedAt = sink->videoCount();
    clock.advance(0.3);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(sink->videoCount(), stoppedAt);
}

// A frame is timed by its packet's stamp when that lies within the second before the read, else by
// its arrival.
TEST_F(DeviceCaptureSession, TimesFramesByTheirStampOrTheirArrival)
{
    struct Case {
        const char* name;
        std::optional<double> stampClockOffset;
        bool timedByStamp;
    };
    std::vector<Case> cases {
        { "no stamps", std::nullopt, false },
        { "stamps on the host clock", 0.0, true },
        { "stamps on a clock of the producer's own", -5.0, false },
        { "stamps ahead of the read", 0.5, false },
    };
    int index = 0;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        std::string id = "stamped" + std::to_string(index++);
        auto path = folder.path() / (id + ".nut");
        test::writeDeviceStyleClip(path, { .rate = 10, .seconds = 1 });
        clips->addClip({ { id, id }, path, false, std::nullopt, each.stampClockOffset });
        auto controller = makeController();
        auto sink = std::make_shared<RecordingSink>();
        await(controller->configure(id));
        controller->setSink(sink);
        await(controller->startRunning());
        ASSERT_TRUE(waitFor([&] { return sink->videoCount() >= 1; }));
        double start = clock.hostNow();
        // The frame of 0.2 s is the newest one ready a quarter of a second in.
        clock.advance(0.25);
        ASSERT_TRUE(waitFor([&] { return sink->videoCount() >= 2; }));
        await(controller->stopRunning());
        double time = sink->times().at(1);
        EXPECT_NEAR(time, each.timedByStamp ? start + 0.2 : start + 0.25, 1e-6);
    }
}

TEST_F(DeviceCaptureSession, PreviewLayerNeedsASession)
{
    auto controller = makeController();
    EXPECT_EQ(controller->makePreviewLayerBeforeStart(), nullptr);
    EXPECT_TRUE(logged("device preview preparation skipped: capture session unavailable"));
}

TEST_F(DeviceCaptureSession, ResolvesDimensions)
{
    struct Case {
        const char* name;
        bool withholdsSize;
        bool silent;
        double timeout;
        std::optional<VideoDimensions> dimensions;
        std::string line;
    };
    std::vector<Case> cases {
        { "first frame while the format says nothing", true, false, 8, VideoDimensions { 64, 36 }, "device capture resolved dimensions from first frame: 64x36" },
        { "active format before any frame", false, true, 8, VideoDimensions { 64, 36 }, "device capture resolved dimensions from activeFormat: 64x36" },
        { "nothing before the deadline", true, true, 1, std::nullopt, "" },
        { "a timeout of zero", false, false, 0, std::nullopt, "" },
    };
    int index = 0;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        std::string id = "device" + std::to_string(index++);
        addClip(id, { .rate = 10 }, each.withholdsSize);
        clips->setSilent(id, each.silent);
        auto controller = makeController();
        await(controller->configure(id));
        auto future = controller->resolveVideoDimensionsAfterEarlyStart(each.timeout);
        if (each.withholdsSize && !each.silent) {
            ASSERT_TRUE(waitFor([&] { return clips->framesServed(id) >= 1; }));
        }
        stepUntilSettled(future, Controller::dimensionPollSeconds);
        if (each.dimensions) {
            EXPECT_EQ(future.get(), *each.dimensions);
            EXPECT_TRUE(logged(each.line));
        } else {
            EXPECT_EQ(awaitFailure(future), noVideoText);
            // Left running for the caller to stop.
            EXPECT_EQ(clips->openInputCount(), 1);
        }
        await(controller->stopRunning());
        EXPECT_EQ(clips->openInputCount(), 0);
    }
}

TEST_F(DeviceCaptureSession, StillFramesSettle)
{
    struct Case {
        const char* name;
        double settle;
        // Seconds of the clip after which the device goes silent; none: it plays on.
        std::optional<double> silentAfter;
        bool expectStill;
    };
    std::vector<Case> cases {
        { "no settle time", 0, 0.0, true },
        { "a negative settle time", -1, 0.0, true },
        { "a settle time that is not a number", std::numeric_limits<double>::quiet_NaN(), 0.0, true },
        { "settled after frames keep coming", 0.3, std::nullopt, true },
        { "one frame and then nothing", 0.3, 0.0, false },
    };
    int index = 0;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        std::string id = "still" + std::to_string(index++);
        addClip(id);
        {
            std::scoped_lock lock(recordLock);
            breadcrumbs.clear();
        }
        auto controller = makeController();
        auto future = controller->captureStillFrame(id, each.settle, 2);
        if (each.silentAfter) {
            // The first frame arrives at the clip's start; the device then falls silent.
            ASSERT_TRUE(waitFor([&] { return clips->framesServed(id) >= 1 || future.isSettled(); }));
            clips->setSilent(id, true);
        }
        stepUntilSettled(future, Controller::stillPollSeconds);
        // Every answer comes after the stop.
        EXPECT_EQ(clips->openInputCount(), 0);
        if (each.expectStill) {
            QImage still = future.get();
            EXPECT_EQ(still.format(), QImage::Format_ARGB32);
            EXPECT_EQ(still.size(), QSize(64, 36));
            EXPECT_NEAR(QColor(still.pixel(4, 18)).blue(), 0xC0, 12);
            EXPECT_NEAR(QColor(still.pixel(60, 18)).red(), 0xE0, 12);
        } else {
            EXPECT_EQ(awaitFailure(future), noVideoText);
            auto seen = crumbs();
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].message, "still frame timeout");
            EXPECT_EQ(seen[0].data, (nlohmann::json { { "received_frame", true }, { "device_lost", false } }));
        }
    }
}

TEST_F(DeviceCaptureSession, StillFrameCancellationAndLossWaitForTheirEnd)
{
    addClip("cancelled");
    addClip("lost");
    discovery->prepare();
    {
        clips->setSilent("cancelled", true);
        std::stop_source cancel;
        auto controller = makeController();
        auto future = controller->captureStillFrame("cancelled", 0.3, 8, cancel.get_token());
        ASSERT_TRUE(waitFor([&] { return clips->openInputCount() == 1; }));
        cancel.request_stop();
        stepUntilSettled(future, Controller::stillPollSeconds);
        EXPECT_EQ(clips->openInputCount(), 0);
        EXPECT_THROW(future.get(), CancellationError);
    }
    {
        clips->setSilent("lost", true);
        auto controller = makeController();
        auto future = controller->captureStillFrame("lost", 0.3, 1);
        ASSERT_TRUE(waitFor([&] { return clips->openInputCount() == 1; }));
        clips->withdraw("lost");
        // The loss does not shorten the wait.
        main.runUntilIdle();
        EXPECT_FALSE(future.isSettled());
        stepUntilSettled(future, Controller::stillPollSeconds);
        EXPECT_EQ(awaitFailure(future), noVideoText);
        auto seen = crumbs();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().data, (nlohmann::json { { "received_frame", false }, { "device_lost", true } }));
    }
}

TEST_F(DeviceCaptureSession, ReportsOneLoss)
{
    struct Case {
        const char* name;
        std::function<void(ClipDeviceBackend&, const std::string&)> act;
        DeviceLostReason expected;
    };
    std::vector<Case> cases {
        { "withdrawn, then a read error", [](ClipDeviceBackend& clips, const std::string& id) {
             clips.withdraw(id);
             clips.failNextRead(id, EIO);
         },
            DeviceLostReason::disconnected() },
        { "a read error while the device is present", [](ClipDeviceBackend& clips, const std::string& id) { clips.failNextRead(id, EIO); },
            DeviceLostReason::runtimeError("Input/output error") },
        { "the node vanished under the read", [](ClipDeviceBackend& clips, const std::string& id) {
             // Without a udev daemon only sysfs tells.
             clips.failNextRead(id, ENODEV);
             std::this_thread::sleep_for(std::chrono::milliseconds(100));
             clips.withdraw(id, false);
         },
            DeviceLostReason::disconnected() },
        { "the end of the stream", [](ClipDeviceBackend&, const std::string&) {}, DeviceLostReason::interrupted("interrupted") },
    };
    int index = 0;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        std::string id = "lost" + std::to_string(index++);
        addClip(id, { .rate = 10, .seconds = 0.3 });
        discovery->prepare();
        auto controller = makeController();
        std::mutex lock;
        std::vector<DeviceLostReason> reports;
        controller->onDeviceLost = [&](const DeviceLostReason& reason) {
            std::scoped_lock guard(lock);
            reports.push_back(reason);
        };
        await(controller->configure(id));
        await(controller->startRunning());
        each.act(*clips, id);
        if (each.expected.kind == DeviceLostReason::Kind::interrupted) {
            // The clip plays from its first read on.
            ASSERT_TRUE(waitFor([&] { return clips->framesServed(id) >= 1; }));
            clock.advance(1);
        }
        ASSERT_TRUE(waitFor([&] {
            std::scoped_lock guard(lock);
            return !reports.empty();
        }));
        clips->withdraw(id);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        await(controller->stopRunning());
        std::scoped_lock guard(lock);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], each.expected);
        EXPECT_TRUE(logged("device capture lost: " + each.expected.description()));
        std::vector<std::string> messages;
        for (const auto& crumb : crumbs())
            messages.push_back(crumb.message);
        if (each.expected.kind == DeviceLostReason::Kind::runtimeError) {
            ASSERT_EQ(messages, std::vector<std::string> { "session runtime error" });
            EXPECT_EQ(crumbs()[0].data.value("code", -1), EIO);
        } else {
            EXPECT_TRUE(messages.empty());
        }
        std::scoped_lock clear(recordLock);
        breadcrumbs.clear();
    }
}

TEST_F(DeviceCaptureSession, StopsPromptlyWhileNothingArrivesAndIsSilentAfter)
{
    addClip("quiet");
    clips->setSilent("quiet", true);
    auto controller = makeController();
    std::atomic<int> losses { 0 };
    controller->onDeviceLost = [&](const DeviceLostReason&) { ++losses; };
    auto sink = std::make_shared<RecordingSink>();
    await(controller->configure("quiet"));
    controller->setSink(sink);
    await(controller->startRunning());
    auto started = std::chrono::steady_clock::now();
    await(controller->stopRunning());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    clips->setSilent("quiet", false);
    clips->withdraw("quiet");
    clock.advance(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(sink->videoCount(), 0u);
    EXPECT_EQ(losses.load(), 0);
}

TEST_F(DeviceCaptureSession, ADroppedControllerTearsDownItsSession)
{
    addClip("dropped");
    auto controller = makeController();
    await(controller->configure("dropped"));
    await(controller->startRunning());
    EXPECT_EQ(clips->openInputCount(), 1);
    controller.reset();
    EXPECT_EQ(clips->openInputCount(), 0);
}
TEST_F(DeviceCaptureSession, TheSoundOfTheClaimedCardReachesTheSink)
{
    test::PrivateSoundServer server;
    if (!server.started()) {
        if (test::runningInCI())
            FAIL() << server.failure();
        GTEST_SKIP() << server.failure();
    }
    // A source that carries card 7's number, fed by what plays into the feed output.
    std::string command = std::string("pactl load-module module-remap-source master=") + test::PrivateSoundServer::microphoneFeedSinkName
        + ".monitor source_name=kestrovane_card_seven source_properties=alsa.card=7 >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto path = folder.path() / "card.nut";
    test::writeDeviceStyleClip(path, { .rate = 10, .seconds = 1 });
    clips->addClip({ { "card", "Clip card" }, path, false, VideoNodeSoundCard { "7", std::nullopt } });
    clips->addClip({ { "other", "Clip other" }, path, false, VideoNodeSoundCard { "3", std::nullopt } });

    auto unpaired = makeController();
    await(unpaired->configure("other"));
    EXPECT_FALSE(unpaired->hasAudioOutput());
    await(unpaired->stopRunning());

    auto controller = makeController();
    auto sink = std::make_shared<RecordingSink>();
    await(controller->configure("card"));
    EXPECT_TRUE(controller->hasAudioOutput());
    EXPECT_TRUE(logged("device capture configured: <private> 64x36 audio=true"));
    controller->setSink(sink);
    await(controller->startRunning());
    std::vector<float> tone(48000 / 2 * 2);
    for (std::size_t frame = 0; frame < tone.size() / 2; ++frame)
        tone[frame * 2] = tone[frame * 2 + 1] = 0.5f * static_cast<float>(std::sin(2 * 3.14159265 * 440 * static_cast<double>(frame) / 48000));
    ASSERT_TRUE(server.play(test::PrivateSoundServer::microphoneFeedSinkName, tone, 48000, 2));
    EXPECT_TRUE(waitFor([&] { return sink->loudestSample() > 0.2f; }));
    EXPECT_GT(sink->audioCount(), 0);
    await(controller->stopRunning());
}

}
}
