#include "app/render/export/GifExport.h"

#include "app/model/export/ExportEncoding.h"
#include "app/model/look/DeviceFrameMetrics.h"
#include "app/model/project/Project.h"
#include "app/model/project/VideoExportGeometry.h"
#include "app/render/export/core/ExportRunToken.h"
#include "app/render/export/gif/tests/GifShownFrames.h"
#include "app/render/export/tests/ExportErrorKind.h"
#include "app/render/tests/RenderTestSupport.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/Clock.h"
#include "platform/exec/WorkerPool.h"
#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"
#include "platform/media/core/MediaError.h"
#include "platform/media/tests/FfprobeReport.h"
#include "platform/media/tests/GeneratedClip.h"
#include "platform/media/tests/MediaWriterDriver.h"
#include "platform/uuid/Uuid.h"
#include "tests/support/TemporaryDirectory.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <mutex>

namespace gifExportTests {

using namespace kestrovane;

namespace {

// The file system, telling a test of every rename and link it is asked for.
class WatchedFileSystem final : public FileSystem {
public:
    std::function<void(FileCall)> onMove = [](FileCall) {};

protected:
    int injectedError(FileCall call, std::string_view name) override
    {
        if (call == FileCall::rename || call == FileCall::renameNoReplace || call == FileCall::renameExchange || call == FileCall::link)
            onMove(call);
        return FileSystem::injectedError(call, name);
    }
};

struct Outcome {
    std::optional<ExportedFile> exported;
    std::exception_ptr failure;

    std::optional<ExportError::Kind> errorKind() const { return test::exportErrorKind(failure); }
};

struct GifRequest {
    ExportPreset preset = ExportPreset::automatic;
    double resolutionScale = 1;
    double qualityPercent = 0;
    long long loopCount = 0;
};

// A one-second recording of 64 × 36 (or the given size) and a plain project of it, exported into the
// same folder on a worker of its own.
struct GifExportHarness {
    explicit GifExportHarness(int width = 64, int height = 36)
    {
        test::isolatedRecoveryLease();
        test::writeRecordingSegment(recording, width, height, 0, { .frameCount = 60 });
        project.look = ProjectLook::plain();
    }

    // The registry outlives the test: a lease left behind would refuse a later file that gets the same
    // inode.
    ~GifExportHarness()
    {
        if (lease)
            ExportOutputPathRegistry::shared().withState([&](auto& state) { return state.release(*lease); });
    }

    ExportOutputPathRegistry::Lease acquireLease()
    {
        lease = ExportOutputPathRegistry::shared().withState([&](auto& state) { return state.acquire(outputURL); });
        EXPECT_TRUE(lease);
        return *lease;
    }

    Outcome exportWith(const ExportOutputPathRegistry::Lease& lease, const GifRequest& request = {})
    {
        std::promise<Outcome> finished;
        GifExport::performGIFExport(project, request.preset, request.resolutionScale, request.qualityPercent, request.loopCount, outputURL, lease,
            token,
            [this](double value) {
                {
                    std::lock_guard guard(lock);
                    progress.push_back(value);
                }
                afterProgress(value);
            },
            [&](std::optional<ExportedFile> exported, std::exception_ptr failure) { finished.set_value({ std::move(exported), failure }); },
            { &pool, &clock, &fileSystem });
        auto future = finished.get_future();
        if (future.wait_for(std::chrono::seconds(300)) != std::future_status::ready)
            throw std::runtime_error("the export never ended");
        return future.get();
    }

    ExportedFile exportedWith(const ExportOutputPathRegistry::Lease& lease, const GifRequest& request = {})
    {
        Outcome outcome = exportWith(lease, request);
        if (outcome.failure)
            std::rethrow_exception(outcome.failure);
        return *outcome.exported;
    }

    std::vector<std::filesystem::path> folderContents() const
    {
        std::vector<std::filesystem::path> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<std::string> messagesStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const auto& record : logs) {
            if (record.message.rfind(prefix, 0) == 0)
                found.push_back(record.message);
        }
        return found;
    }

    test::TemporaryDirectory folder;
    std::filesystem::path recording = folder / "recording.mov";
    std::filesystem::path output = folder / "export.gif";
    Url outputURL = Url::fileUrl(output.string());
    Project project { Url::fileUrl(recording.string()), 1, test::NoStoredPreferences() };
    std::shared_ptr<ExportRunToken> token = std::make_shared<ExportRunToken>();
    std::optional<ExportOutputPathRegistry::Lease> lease;
    SystemClock clock;
    WatchedFileSystem fileSystem;
    std::mutex lock;
    std::vector<double> progress;
    std::function<void(double)> afterProgress = [](double) {};
    std::vector<LogRecord> logs;
    ScopedLogCapture capture { [this](const LogRecord& record) {
        std::lock_guard guard(lock);
        logs.push_back(record);
    } };
    // Last, so that its thread is joined before what the run refers to goes away.
    WorkerPool pool { 1 };
};

struct GifFileSummary {
    int width = 0;
    int height = 0;
    int imageCount = 0;
};

GifFileSummary readGif(const std::filesystem::path& path)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif)
        return {};
    GifFileSummary summary;
    if (DGifSlurp(gif) == GIF_OK)
        summary = { gif->SWidth, gif->SHeight, gif->ImageCount };
    DGifCloseFile(gif, &error);
    return summary;
}

// Where the movie's media data box starts and how long it is.
std::optional<std::pair<std::uintmax_t, std::uintmax_t>> mediaDataBox(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::uintmax_t offset = 0;
    unsigned char header[8];
    while (file.seekg(static_cast<std::streamoff>(offset)) && file.read(reinterpret_cast<char*>(header), sizeof header)) {
        const std::uintmax_t size = (std::uintmax_t { header[0] } << 24) | (header[1] << 16) | (header[2] << 8) | header[3];
        if (std::string(reinterpret_cast<char*>(header) + 4, 4) == "mdat")
            return std::pair { offset, size };
        if (size < 8)
            return std::nullopt;
        offset += size;
    }
    return std::nullopt;
}

}

TEST(GifExport, ExportsEveryFrameWithOneSharedPaletteAndCommitsUnderTheLease)
{
    GifExportHarness harness;
    const auto lease = harness.acquireLease();
    const ExportedFile exported = harness.exportedWith(lease, { .loopCount = 1 });
    EXPECT_EQ(exported.outputURL, harness.output);
    ASSERT_FALSE(harness.progress.empty());
    EXPECT_EQ(harness.progress.back(), 1);
    EXPECT_EQ(harness.folderContents(), (std::vector<std::filesystem::path> { "export.gif", "recording.mov" })) << "no temporary file is left";

    int error = 0;
    GifFileType* gif = DGifOpenFileName(harness.output.c_str(), &error);
    ASSERT_TRUE(gif);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->ImageCount, 6) << "one second at 6 frames per second";
    EXPECT_TRUE(gif->SColorMap) << "the shared palette is the global colour table";
    DGifCloseFile(gif, &error);

    bool completed = false;
    for (const auto& message : harness.messagesStartingWith("GIF export completed: output=<private> frames=6 "))
        completed = message.find(" paletteColors=0 ") == std::string::npos;
    EXPECT_TRUE(completed);
}

TEST(GifExport, FailuresLeaveNoTemporaryFileAndNoDestination)
{
    struct Case {
        const char* name;
        bool cancelFirst;
        bool releaseLease;
        ExportError::Kind kind;
    };
    const std::vector<Case> cases {
        { "cancelled before it starts", true, false, ExportError::Kind::cancelled },
        { "lease lost before the commit", false, true, ExportError::Kind::invalidOutputDestination },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        GifExportHarness harness;
        const auto lease = harness.acquireLease();
        if (test.cancelFirst)
            harness.token->cancel();
        if (test.releaseLease)
            ExportOutputPathRegistry::shared().withState([&](auto& state) { return state.release(lease); });
        EXPECT_EQ(harness.exportWith(lease).errorKind(), test.kind);
        EXPECT_EQ(harness.folderContents(), (std::vector<std::filesystem::path> { "recording.mov" }));
    }
}

TEST(GifExport, AnExportOverTheBudgetIsRefusedBeforeAnyFileExists)
{
    struct Case {
        const char* name;
        int width;
        int height;
        // How many times slower than recorded the one clip plays.
        double slowdown;
        const char* logged;
    };
    // At 15 frames per second: 1000 s make 15000 frames; 150 s make about 2250 frames of 1280 × 720,
    // within the frame limit but over two billion pixels.
    const std::vector<Case> cases {
        { "too many frames", 64, 36, 1000, "pixelsPerFrame=2304.000000 totalPixels=" },
        { "too many pixels", 1280, 720, 150, "pixelsPerFrame=921600.000000 totalPixels=" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        GifExportHarness harness(test.width, test.height);
        harness.project.clips.at(0).speedMultiplier = 1 / test.slowdown;
        {
            std::ofstream existing(harness.output);
            existing << "kept";
        }
        const auto lease = harness.acquireLease();
        const Outcome outcome = harness.exportWith(lease, { .qualityPercent = 100 });
        EXPECT_EQ(outcome.errorKind(), ExportError::Kind::gifTooLarge);
        const auto rejections = harness.messagesStartingWith("GIF export rejected before rendering: frames=");
        ASSERT_EQ(rejections.size(), 1u);
        EXPECT_NE(rejections[0].find(test.logged), std::string::npos) << rejections[0];
        EXPECT_EQ(harness.folderContents(), (std::vector<std::filesystem::path> { "export.gif", "recording.mov" }));
        std::ifstream kept(harness.output);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept") << "the destination is untouched";
    }
}

TEST(GifExport, ACancelBeforeTheCommitEndsTheExportAndOneAfterItDoesNot)
{
    struct Case {
        const char* name;
        bool duringCommit;
    };
    const std::vector<Case> cases {
        { "after the last frame, before the commit", false },
        { "while the file is committed", true },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        GifExportHarness harness;
        {
            std::ofstream existing(harness.output);
            existing << "kept";
        }
        std::optional<bool> cancelTookEffect;
        if (test.duringCommit) {
            harness.fileSystem.onMove = [&](FileCall) {
                if (!cancelTookEffect)
                    cancelTookEffect = harness.token->cancel();
            };
        } else {
            // The last frame reports 0.97; the commit follows it.
            harness.afterProgress = [&](double value) {
                if (value >= 0.97 - 1e-9 && !cancelTookEffect)
                    cancelTookEffect = harness.token->cancel();
            };
        }
        const auto lease = harness.acquireLease();
        const Outcome outcome = harness.exportWith(lease);
        ASSERT_TRUE(cancelTookEffect);
        EXPECT_EQ(harness.folderContents(), (std::vector<std::filesystem::path> { "export.gif", "recording.mov" }));
        if (test.duringCommit) {
            EXPECT_FALSE(*cancelTookEffect) << "a committing run refuses the cancel";
            EXPECT_FALSE(outcome.failure);
            EXPECT_EQ(readGif(harness.output).imageCount, 6) << "the file is delivered";
        } else {
            EXPECT_TRUE(*cancelTookEffect);
            EXPECT_EQ(outcome.errorKind(), ExportError::Kind::cancelled);
            std::ifstream kept(harness.output);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept") << "the destination is untouched";
        }
    }
}

TEST(GifExport, ATruncatedSourceFailsWithTheGeneratorsErrorAndWritesNothing)
{
    GifExportHarness harness;
    const auto written = harness.folder / "written.mov";
    std::filesystem::rename(harness.recording, written);
    ASSERT_TRUE(test::remuxWithHeaderFirst(written, harness.recording));
    std::filesystem::remove(written);
    // Cut the recording in the middle of its media: the header before it still promises a second of frames.
    const auto media = mediaDataBox(harness.recording);
    ASSERT_TRUE(media);
    std::filesystem::resize_file(harness.recording, media->first + media->second / 2);
    const auto lease = harness.acquireLease();
    const Outcome outcome = harness.exportWith(lease);
    ASSERT_TRUE(outcome.failure);
    EXPECT_FALSE(outcome.exported);
    EXPECT_THROW(std::rethrow_exception(outcome.failure), MediaError) << "the reader's error, as the generator gave it";
    const auto failures = harness.messagesStartingWith("GIF frame generation failed at ");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("s: domain=MediaError code="), std::string::npos) << failures[0];
    EXPECT_EQ(harness.folderContents(), (std::vector<std::filesystem::path> { "recording.mov" }));
}

TEST(GifExport, TheOutputIsSizedByThePresetAndTheClampedScale)
{
    struct Case {
        const char* name;
        int width;
        int height;
        GifRequest request;
        DeviceFrameStyle deviceFrame;
        double canvasScale;
        Size expected;
        bool clampLogged;
    };
    const auto aroundFrame = [](Size content) {
        const auto frame = nativeFrameSize(DeviceFrameStyle::iPhone, content, DeviceFrameOrientation::automatic);
        return VideoExportGeometry::calculateAutoPaddingLayout(frame.value_or(content), 1, true).outputSize;
    };
    // The frame makes a difference to the size.
    const auto frame = nativeFrameSize(DeviceFrameStyle::iPhone, { 64, 36 }, DeviceFrameOrientation::automatic);
    ASSERT_TRUE(frame);
    ASSERT_NE(aroundFrame({ 64, 36 }), VideoExportGeometry::calculateAutoPaddingLayout({ 64, 36 }, 1, true).outputSize);
    const std::vector<Case> cases {
        { "auto at the source's size", 64, 36, {}, DeviceFrameStyle::none, 1, { 64, 36 }, false },
        { "auto at half the size", 64, 36, { .resolutionScale = 0.5 }, DeviceFrameStyle::none, 1, { 32, 18 }, false },
        { "a fixed preset crops to its aspect", 64, 36, { .preset = ExportPreset::square1x1 }, DeviceFrameStyle::none, 1,
            VideoExportGeometry::calculateRenderSize({ 64, 36 }, ExportPreset::square1x1), false },
        { "a fixed preset ignores the device frame", 64, 36, { .preset = ExportPreset::square1x1 }, DeviceFrameStyle::iPhone, 1.5,
            VideoExportGeometry::calculateRenderSize({ 64, 36 }, ExportPreset::square1x1), false },
        { "auto pads around the device frame at canvas scale 1", 64, 36, {}, DeviceFrameStyle::iPhone, 1.5, aroundFrame({ 64, 36 }), false },
        { "twice a 3840-wide source is clamped", 3840, 64, { .resolutionScale = 2 }, DeviceFrameStyle::none, 1, { 3840, 64 }, true },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        GifExportHarness harness(test.width, test.height);
        harness.project.look.deviceFrameStyle = test.deviceFrame;
        harness.project.look.canvasScale = test.canvasScale;
        const auto lease = harness.acquireLease();
        harness.exportedWith(lease, test.request);
        const GifFileSummary gif = readGif(harness.output);
        EXPECT_EQ((Size { static_cast<double>(gif.width), static_cast<double>(gif.height) }), test.expected);
        const auto clamps = harness.messagesStartingWith("Clamped GIF export scale from ");
        if (test.clampLogged) {
            ASSERT_EQ(clamps.size(), 1u);
            EXPECT_EQ(clamps[0], "Clamped GIF export scale from 2.000000 to 1.000000 to fit max encode dimension 3840");
        } else {
            EXPECT_TRUE(clamps.empty());
        }
    }
}

TEST(GifExport, TheExportGivesTheOnlyWorkerBackWhileItRuns)
{
    GifExportHarness harness;
    std::optional<std::size_t> reportsSeenByOtherWork;
    harness.afterProgress = [&](double) {
        if (harness.progress.size() == 1)
            harness.pool.submit([&] {
                std::lock_guard guard(harness.lock);
                reportsSeenByOtherWork = harness.progress.size();
            });
    };
    const auto lease = harness.acquireLease();
    harness.exportedWith(lease);
    ASSERT_TRUE(reportsSeenByOtherWork);
    EXPECT_LT(*reportsSeenByOtherWork, harness.progress.size()) << "other work ran before the export ended";
}

TEST(GifExport, TheRecordingIsTurnedUprightAsPlayersShowIt)
{
    struct Case {
        int clockwiseDegrees;
        Size expectedSize;
        // Whether the red half of the stored picture shows at the top of the output (else at its left).
        bool redOnTop;
        bool redFirst;
    };
    const std::vector<Case> cases {
        { 0, { 64, 36 }, false, true },
        { 90, { 36, 64 }, true, true },
        { 270, { 36, 64 }, true, false },
        { 180, { 64, 36 }, false, false },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.clockwiseDegrees);
        GifExportHarness harness;
        // Stored 64 × 36: red on the left half, blue on the right.
        std::filesystem::remove(harness.recording);
        test::GeneratedClip clip;
        clip.frameTimes = test::evenFrameTimes(1, 15);
        clip.lastFrameDuration = 1.0 / 15;
        clip.clockwiseRotationDegrees = test.clockwiseDegrees;
        clip.paint = [](std::size_t, RgbaPicture& picture) {
            test::fillPicture(picture, 0, 0, 255);
            test::fillRectangle(picture, 0, 0, 32, 36, 255, 0, 0);
        };
        test::writeClip(harness.recording, clip);
        const auto lease = harness.acquireLease();
        harness.exportedWith(lease);

        int error = 0;
        GifFileType* gif = DGifOpenFileName(harness.output.c_str(), &error);
        ASSERT_TRUE(gif);
        ASSERT_EQ(DGifSlurp(gif), GIF_OK);
        EXPECT_EQ((Size { static_cast<double>(gif->SWidth), static_cast<double>(gif->SHeight) }), test.expectedSize);
        ASSERT_GE(gif->ImageCount, 1);
        ASSERT_TRUE(gif->SColorMap);
        const auto colorAt = [&](int x, int y) {
            const int index = gif->SavedImages[0].RasterBits[y * gif->SWidth + x];
            return gif->SColorMap->Colors[index];
        };
        const int width = gif->SWidth;
        const int height = gif->SHeight;
        const GifColorType first = test.redOnTop ? colorAt(width / 2, height / 4) : colorAt(width / 4, height / 2);
        const GifColorType second = test.redOnTop ? colorAt(width / 2, height * 3 / 4) : colorAt(width * 3 / 4, height / 2);
        const GifColorType& red = test.redFirst ? first : second;
        const GifColorType& blue = test.redFirst ? second : first;
        EXPECT_GT(red.Red, 200);
        EXPECT_LT(red.Blue, 60);
        EXPECT_GT(blue.Blue, 200);
        EXPECT_LT(blue.Red, 60);
        DGifCloseFile(gif, &error);
    }
}

TEST(GifExport, AGifOfARecordingHasItsFramesForTheClipsLengthAndStartsWithThePictureOnScreenAtTheClipsStart)
{
    // A recording as the recorder writes it while it records: HEVC in fragments a second apart, a
    // picture every 0.1 s (a screen that changes now and then writes fewer pictures than a GIF has
    // frames), picture k a grey of 37 × k. At 15 frames a second a GIF frame takes the picture within
    // 1/30 s of its time, else the one on screen then; a clip that starts between two pictures starts
    // with the earlier one on screen, 0.05 s before the next.
    struct Case {
        const char* name;
        double sourceStart;
        double speed;
        // ⌈15 × the clip's length on the timeline⌉.
        int frames;
        // The frames' delays added up: each is a whole hundredth, 1/15 s rounded without drifting.
        double seconds;
        int firstPicture;
    };
    const std::vector<Case> cases {
        { "untrimmed", 0, 1, 15, 1.0, 0 },
        { "trimmed to start between two pictures", 0.25, 1, 12, 0.8, 2 },
        { "twice as fast", 0, 2, 8, 0.53, 0 },
        { "trimmed and three times as fast", 0.25, 3, 4, 0.27, 2 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        GifExportHarness harness;
        std::filesystem::remove(harness.recording);
        test::writeFragmentedRecordingSegment(harness.recording, 64, 36, 0, { .frameCount = 10, .frameRate = 10 });
        Clip& clip = harness.project.clips.at(0);
        clip.sourceStart = test.sourceStart;
        clip.endTime = clip.sourceEnd - clip.sourceStart;
        clip.speedMultiplier = test.speed;
        const auto lease = harness.acquireLease();
        const Outcome outcome = harness.exportWith(lease, { .qualityPercent = 100 });
        ASSERT_FALSE(outcome.failure) << errorDescription(outcome.failure);
        EXPECT_TRUE(harness.messagesStartingWith("GIF frame generation failed at ").empty());

        const auto report = test::ffprobeCountedReport(harness.output);
        ASSERT_EQ(report["streams"].size(), 1u) << report.dump();
        EXPECT_EQ(report["streams"][0]["codec_name"], "gif");
        EXPECT_EQ(report["streams"][0]["nb_read_frames"], std::to_string(test.frames));
        EXPECT_NEAR(std::stod(report["format"]["duration"].get<std::string>()), test.seconds, 0.005) << report.dump();

        int error = 0;
        GifFileType* gif = DGifOpenFileName(harness.output.c_str(), &error);
        ASSERT_TRUE(gif);
        ASSERT_EQ(DGifSlurp(gif), GIF_OK);
        ASSERT_TRUE(gif->SColorMap);
        const GifColorType first = gif->SColorMap->Colors[gif->SavedImages[0].RasterBits[18 * gif->SWidth + 32]];
        DGifCloseFile(gif, &error);
        // Neighbouring pictures are 37 levels apart.
        const int grey = 37 * test.firstPicture;
        EXPECT_NEAR(first.Red, grey, 8);
        EXPECT_NEAR(first.Green, grey, 8);
        EXPECT_NEAR(first.Blue, grey, 8);
    }
}

TEST(GifExport, EveryFrameShowsThePictureOnScreenAtItsTime)
{
    // A recording at 60 pictures a second, each carrying its number; the project plays its first
    // second as recorded and the next second twice as fast. Frame n of the GIF shows the latest
    // picture at or before n / rate on the timeline, also where a picture lies exactly at that time.
    struct Case {
        const char* name;
        double qualityPercent;
        double frameRate;
    };
    const std::vector<Case> cases {
        { "quality 100, 15 frames a second", 100, 15 },
        { "quality 0, 6 frames a second", 0, 6 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_EQ(ExportEncoding::gifFrameRate(test.qualityPercent), test.frameRate);
        GifExportHarness harness;
        std::filesystem::remove(harness.recording);
        test::NumberedFrames::write(harness.recording, 2, 60);
        Clip first = harness.project.clips.at(0);
        first.sourceStart = 0;
        first.sourceEnd = 1;
        first.endTime = 1;
        Clip second = first;
        second.id = Uuid::random();
        second.sourceStart = 1;
        second.sourceEnd = 2;
        second.startTime = 1;
        second.endTime = 1.5;
        second.speedMultiplier = 2;
        harness.project.clips = { first, second };
        const auto lease = harness.acquireLease();
        harness.exportedWith(lease, { .qualityPercent = test.qualityPercent });

        const auto shown = test::shownGifFrames(harness.output);
        const auto frameCount = static_cast<std::size_t>(std::ceil(1.5 * test.frameRate - 1e-9));
        ASSERT_EQ(shown.size(), frameCount);
        std::vector<int> expected, read;
        for (std::size_t index = 0; index < frameCount; ++index) {
            const double time = static_cast<double>(index) / test.frameRate;
            const double source = time < 1 ? time : 1 + 2 * (time - 1);
            expected.push_back(static_cast<int>(std::floor(source * 60 + 1e-6)));
            read.push_back(test::NumberedFrames::read(shown[index]));
        }
        EXPECT_EQ(read, expected);
    }
}

}
