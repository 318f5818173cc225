#include "app/model/timeline/ZoomSpan.h"
#include "app/ui/editor/inspector/ZoomThumbnailLoader.h"
#include "platform/error/CancellationError.h"
#include "platform/exec/Clock.h"
#include "platform/exec/WorkerPool.h"
#include "platform/log/Log.h"
#include "platform/media/tests/GeneratedClip.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace kestrovane::ZoomThumbnailLoaderTests {

using test::TemporaryDirectory;

// A main thread the test turns, a pool of one worker and the pictures handed over.
struct Loading {
    ManualClock clock;
    MainExecutor executor { clock };
    WorkerPool pool { 1, "thumbnails" };
    std::vector<QImage> delivered;

    std::unique_ptr<ZoomThumbnailLoader> loader(ZoomThumbnailLoader::Decode decode = ZoomThumbnailLoader::decodeThumbnail)
    {
        return std::make_unique<ZoomThumbnailLoader>(executor, pool, [this](const QImage& image) { delivered.push_back(image); }, std::move(decode));
    }

    // Lets the debounce pass and waits until the worker has finished what it was given.
    bool settle(double seconds = ZoomThumbnailLoader::debounceSeconds)
    {
        clock.advance(seconds);
        executor.runUntilIdle();
        // The worker answers through the main thread, so the wait wakes as soon as it has finished.
        auto done = std::make_shared<std::atomic<bool>>(false);
        pool.submit([this, done] { executor.post([done] { done->store(true); }); });
        const bool finished = executor.runUntil([&] { return done->load(); }, 30);
        executor.runUntilIdle();
        return finished;
    }
};

QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    return image;
}

TEST(ZoomThumbnailLoader, TheKeyNamesTheSpanAndItsTimes)
{
    ZoomSpan span;
    span.id = *Uuid::fromString("0F9D3C1A-5B7E-4C2D-9A8B-1234567890AB");
    span.startTime = 1.5;
    span.endTime = 3;
    EXPECT_EQ(ZoomThumbnailLoader::key(span), "0F9D3C1A-5B7E-4C2D-9A8B-1234567890AB:1.5:3.0");
}

TEST(ZoomThumbnailLoader, RequestsWithinTheDebounceDecodeOnceForTheLastKey)
{
    Loading loading;
    std::vector<double> decodedTimes;
    std::mutex lock;
    auto loader = loading.loader([&](const std::string&, double time, std::stop_token) {
        std::lock_guard guard(lock);
        decodedTimes.push_back(time);
        return std::optional(picture(64, 36));
    });
    loader->request("a:1:3", "clip.mov", 2);
    loading.clock.advance(0.1);
    loading.executor.runUntilIdle();
    loader->request("a:1.5:3", "clip.mov", 2.25);
    // The same key again changes nothing.
    loader->request("a:1.5:3", "clip.mov", 2.25);
    ASSERT_TRUE(loading.settle(0.15));
    EXPECT_TRUE(decodedTimes.empty());
    ASSERT_TRUE(loading.settle(0.1));
    EXPECT_EQ(decodedTimes, (std::vector<double> { 2.25 }));
    ASSERT_EQ(loading.delivered.size(), 1u);
    EXPECT_EQ(loader->currentKey(), "a:1.5:3");
}

TEST(ZoomThumbnailLoader, ASupersededOrCancelledPictureIsDropped)
{
    Loading loading;
    std::mutex lock;
    std::condition_variable changed;
    bool started = false;
    bool release = false;
    auto loader = loading.loader([&](const std::string&, double time, std::stop_token) {
        std::unique_lock guard(lock);
        if (time == 1) {
            started = true;
            changed.notify_all();
            // Finishes with a picture even though it was stopped meanwhile.
            changed.wait(guard, [&] { return release; });
        }
        return std::optional(picture(time == 1 ? 10 : 20, 10));
    });
    loader->request("first", "clip.mov", 1);
    loading.clock.advance(0.2);
    loading.executor.runUntilIdle();
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(30), [&] { return started; }));
    }
    loader->request("second", "clip.mov", 2);
    {
        std::lock_guard guard(lock);
        release = true;
    }
    changed.notify_all();
    ASSERT_TRUE(loading.settle());
    ASSERT_EQ(loading.delivered.size(), 1u);
    EXPECT_EQ(loading.delivered.front().width(), 20);

    loader->request("third", "clip.mov", 3);
    loader->cancel();
    ASSERT_TRUE(loading.settle());
    EXPECT_EQ(loading.delivered.size(), 1u);
    loader->request("fourth", "clip.mov", 4);
    loader.reset();
    ASSERT_TRUE(loading.settle());
    EXPECT_EQ(loading.delivered.size(), 1u);
}

TEST(ZoomThumbnailLoader, ATurnedClipGivesAnUprightPictureWithinTheLimit)
{
    TemporaryDirectory folder;
    const auto path = folder / "turned.mov";
    test::writeClip(path, { .width = 1280, .height = 720, .frameTimes = { 0, 1, 2 },
                              .paint = [](std::size_t, RgbaPicture& frame) { test::fillPicture(frame, 200, 80, 40); },
                              .clockwiseRotationDegrees = 90 });
    Loading loading;
    auto loader = loading.loader();
    loader->request("turned", path.string(), 1.5);
    ASSERT_TRUE(loading.settle());
    ASSERT_EQ(loading.delivered.size(), 1u);
    EXPECT_EQ(loading.delivered.front().size(), QSize(360, 640));
    EXPECT_EQ(qRed(loading.delivered.front().pixel(180, 320)), 200);
}

TEST(ZoomThumbnailLoader, SourcesThatAreNotRegularMoviesGiveNoPictureAndLogWithoutHoldingTheWorker)
{
    TemporaryDirectory folder;
    ASSERT_EQ(::mkfifo((folder / "pipe.mov").c_str(), 0600), 0);
    std::filesystem::create_directory(folder / "folder.mov");
    {
        std::ofstream garbled(folder / "garbled.mov");
        garbled << std::string(4096, 'x');
    }
    std::vector<LogRecord> lines;
    std::mutex lock;
    ScopedLogCapture capture([&](const LogRecord& record) {
        std::lock_guard guard(lock);
        lines.push_back(record);
    });
    for (const auto& path : { folder / "pipe.mov", folder / "missing.mov", folder / "folder.mov", folder / "garbled.mov",
             std::filesystem::path("/dev/zero") }) {
        SCOPED_TRACE(path.string());
        Loading loading;
        auto loader = loading.loader();
        loader->request(path.string(), path.string(), 1);
        EXPECT_TRUE(loading.settle()) << "the worker is still busy";
        EXPECT_TRUE(loading.delivered.empty());
    }
    std::lock_guard guard(lock);
    ASSERT_EQ(lines.size(), 5u);
    for (const auto& line : lines) {
        EXPECT_EQ(line.category, "ZoomPanel");
        EXPECT_EQ(line.level, LogLevel::error);
        EXPECT_EQ(line.message.rfind("Failed to generate zoom thumbnail: ", 0), 0u) << line.message;
        EXPECT_EQ(line.message.find(folder.path().string()), std::string::npos) << line.message;
    }
}

TEST(ZoomThumbnailLoader, ACancelledDecodeLogsNothing)
{
    std::vector<LogRecord> lines;
    ScopedLogCapture capture([&](const LogRecord& record) { lines.push_back(record); });
    Loading loading;
    auto loader = loading.loader([](const std::string&, double, std::stop_token) -> std::optional<QImage> { throw CancellationError(); });
    loader->request("span", "clip.mov", 1);
    ASSERT_TRUE(loading.settle());
    EXPECT_TRUE(loading.delivered.empty());
    EXPECT_TRUE(lines.empty());
}

}
