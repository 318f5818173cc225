#include "app/screenshots/capture/ScreenshotServiceSystemBackend.h"

#include "app/screenshots/capture/ScreencaptureTool.h"
#include "app/screenshots/capture/tests/ScriptedScreencaptureTool.h"
#include "app/storage/history/ScreenshotError.h"
#include "app/screenshots/capture/tests/ScreenshotFutureFixture.h"
#include "platform/error/CancellationError.h"
#include "platform/fs/ScratchDirectory.h"
#include "platform/image/ImageFormat.h"
#include "platform/image/PngEncoder.h"
#include "platform/paths/Paths.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <future>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace screenshotServiceSystemBackendTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Backend = ScreenshotServiceSystemBackend;

// The PNG without its pHYs chunk.
std::string withoutResolution(std::string png)
{
    // Length, type, nine bytes of data and the CRC.
    const auto type = png.find("pHYs");
    png.erase(type - 4, 4 + 4 + 9 + 4);
    return png;
}

using ScriptedTool = ScriptedScreencaptureTool;

class SystemBackendTest : public ::testing::Test, protected ScreenshotFutureFixture {
protected:
    SystemBackendTest()
    {
        std::filesystem::create_directories(folder / "tmp");
        tool->started = &executor;
    }

    // Returns once the pool's one thread has finished what it was given before, such as a job that
    // was stopped and removes its file.
    void drainWorkers()
    {
        std::promise<void> drained;
        workers.submit([&] { drained.set_value(); });
        drained.get_future().wait();
    }

    std::filesystem::path privateFolder() const { return folder / "tmp" / Backend::temporaryFolderName; }

    std::shared_ptr<ScriptedTool> tool = std::make_shared<ScriptedTool>();
    std::vector<ScreenCoordinateHelpers::Screen> screens = { { 1, { 0, 0, 1440, 900 }, { 0, 0, 1440, 900 }, 2, true },
        { 2, { 1440, 0, 1280, 800 }, { 1440, 100, 1280, 800 }, 1, false } };
    Backend backend { { tool, service, executor, workers, lease, [this] { return screens; }, folder / "tmp" } };
};

}

TEST_F(SystemBackendTest, EachFormGivesTheToolItsExactCommandLineWithThePrivateOutputLast)
{
    LoggedLines logged;
    valueOf(backend.captureSystemRect({ 10, 20, 300, 200 }, 2, 1));
    valueOf(backend.captureWindowWithSystemScreenshot(4242, { 100, 100, 200, 100 }));
    valueOf(backend.captureWindowWithSystemScreenshot(nlohmann::json { { "number", 7 }, { "bounds", { { "X", 1500 }, { "Y", 150 }, { "Width", 10 }, { "Height", 10 } } } }));
    screens.clear();
    valueOf(backend.captureSystemRect({ 10.0004, 20, 12.3456, 30.5 }, std::nullopt, std::nullopt));

    const auto lines = tool->recorded();
    ASSERT_EQ(lines.size(), 4u);
    const std::vector<std::vector<std::string>> expected = {
        // 900 − 20 − 200 = 680 from the top of the main screen.
        { "-x", "-t", "png", "-R10,680,300,200" },
        { "-x", "-t", "png", "-l4242" },
        { "-x", "-t", "png", "-l7" },
        // No screen resolves the rectangle; the empty main frame flips it against 0.
        { "-x", "-t", "png", "-R10,-50.5,12.35,30.5" },
    };
    for (std::size_t index = 0; index < lines.size(); ++index) {
        SCOPED_TRACE(index);
        auto arguments = lines[index];
        const std::filesystem::path output = arguments.back();
        arguments.pop_back();
        EXPECT_EQ(arguments, expected[index]);
        EXPECT_EQ(output.parent_path(), privateFolder());
        EXPECT_EQ(output.extension(), ".png");
        EXPECT_TRUE(Uuid::fromString(output.stem().string()));
        EXPECT_EQ(output.stem().string(), Uuid::fromString(output.stem().string())->string()) << "an upper-case UUID";
    }
    struct stat status {};
    ASSERT_EQ(::lstat(privateFolder().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    std::vector<std::string> displays;
    for (const auto& line : logged.ofScreenshotService()) {
        if (line.message.starts_with("captureSystemRect"))
            displays.push_back(line.fields.back().second);
    }
    EXPECT_EQ(displays, (std::vector<std::string> { "1", "nil" }));
}

TEST_F(SystemBackendTest, ACaptureLandsInTheHistoryWithItsScaleAndLeavesNoTemporaryFile)
{
    LoggedLines logged;
    const auto capture = valueOf(backend.captureWithScreencapture({ "-x", "-t", "png", "-R0,0,10,5" }, { 10, 5 }, 1.95));
    EXPECT_EQ(capture.url.parent_path(), history());
    EXPECT_EQ(capture.url.filename(), "Kestrovane_2025-03-04_09-05-07.png");
    EXPECT_EQ(capture.image->size(), QSize(20, 10));
    // 20 × 10 pixels over 10 × 5 points is 2; 1.95 is within 0.08 of it and is taken.
    EXPECT_EQ(capture.sourcePixelScale, 1.95);
    EXPECT_TRUE(std::filesystem::is_empty(privateFolder()));
    bool loggedCapture = false;
    for (const auto& line : logged.ofScreenshotService())
        loggedCapture = loggedCapture || line.message == "System screenshot captured: <private>";
    EXPECT_TRUE(loggedCapture);

    // A window keeps the scale its file states, whatever was expected.
    const auto window = valueOf(backend.captureWindowWithScreencapture({ "-x", "-t", "png", "-l9" }, 3));
    EXPECT_EQ(window.sourcePixelScale, 2);
}

// The application gives the backend this user's scratch folder. A folder of the name all users once
// shared in the temporary folder, made first by another user, is in nobody's way; one another user
// made first under this user's own name is refused, and the refusal names it.
TEST_F(SystemBackendTest, TheToolWritesIntoThisUsersScratchFolderWhateverAnotherUserMadeFirst)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs the super-user";
    test::ScopedEnvironment environment;
    environment.unset("XDG_RUNTIME_DIR");
    const auto temporary = folder / "tmp";
    ASSERT_EQ(::chmod(temporary.c_str(), 01777), 0);
    const auto sharedName = temporary / Backend::temporaryFolderName;
    std::filesystem::create_directory(sharedName);
    ASSERT_EQ(::chmod(sharedName.c_str(), 0700), 0);
    ASSERT_EQ(::chown(sharedName.c_str(), 4242, 4242), 0);
    Backend ownBackend { { tool, service, executor, workers, lease, [this] { return screens; }, Paths::scratchDirectory() } };

    const auto capture = valueOf(ownBackend.captureWithScreencapture({ "-x", "-t", "png", "-R0,0,10,5" }, { 10, 5 }, 2));
    EXPECT_EQ(capture.url.parent_path(), history());
    // In this user's cache (the fixture's): never a name in the shared temporary folder.
    const auto scratch = folder / "cache" / "Kestrovane" / "scratch";
    ASSERT_EQ(tool->recorded().size(), 1u);
    EXPECT_EQ(std::filesystem::path(tool->recorded().back().back()).parent_path(), scratch / Backend::temporaryFolderName);
    EXPECT_TRUE(std::filesystem::is_empty(sharedName));

    std::filesystem::remove_all(scratch);
    std::filesystem::create_directory(scratch);
    ASSERT_EQ(::chown(scratch.c_str(), 4242, 4242), 0);
    const auto refused = errorOf(ownBackend.captureWithScreencapture({ "-x", "-t", "png", "-R0,0,10,5" }, { 10, 5 }, 2));
    try {
        std::rethrow_exception(refused);
    } catch (const ScratchDirectoryError& error) {
        EXPECT_EQ(error.message(), "The scratch folder \"" + scratch.string() + "\" belongs to another user.");
    } catch (...) {
        ADD_FAILURE() << "not a refusal of the scratch folder";
    }
    EXPECT_EQ(tool->recorded().size(), 1u) << "the tool never ran";
}

TEST_F(SystemBackendTest, AFailedRunIsACaptureFailureThatLeavesNoFile)
{
    struct Case {
        std::string name;
        ScreencaptureExit exit;
        bool writes;
        std::string logged;
        std::string field;
    };
    const Case cases[] = {
        { "a status", { 3, "  window gone\n" }, true, "screencapture failed status=3 stderr=<private>", "3" },
        { "a status with bytes that are no text", { 2, "\xFF\xFE" }, false, "screencapture failed status=2 stderr=<private>", "2" },
        { "success without a file", { 0, "" }, false, "screencapture succeeded but output file was missing arguments=<private>", "<private>" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        tool->behaviour = [&](const std::filesystem::path& output, std::stop_token) {
            if (testCase.writes)
                writeFile(output, pngBytes(4, 4, 72));
            return testCase.exit;
        };
        LoggedLines logged;
        const auto output = backend.temporaryOutputURL();
        EXPECT_EQ(errorKind(errorOf(backend.runScreencapture({ "-x", "-l5" }, output))), ScreenshotError::Kind::captureFailed);
        EXPECT_FALSE(std::filesystem::exists(output));
        const auto lines = logged.ofScreenshotService();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, LogLevel::error);
        EXPECT_EQ(lines[0].message, testCase.logged);
        EXPECT_EQ(lines[0].fields.front().second, testCase.field);
    }
}

TEST_F(SystemBackendTest, ARunThatHangsIsGivenUpAfterTwentySecondsAndItsLateFileRemoved)
{
    tool->behaviour = ScriptedTool::hangsUntilStopped(true);
    LoggedLines logged;
    const auto output = backend.temporaryOutputURL();
    const auto run = backend.runScreencapture({ "-x", "-l5" }, output);
    ASSERT_TRUE(runUntil([&] { return !tool->recorded().empty(); }));
    clock.advance(19.9);
    executor.runUntilIdle();
    EXPECT_FALSE(run.isSettled());
    clock.advance(0.2);
    executor.runUntilIdle();
    ASSERT_TRUE(run.isSettled());
    EXPECT_EQ(errorKind(errorOf(run)), ScreenshotError::Kind::captureFailed);
    // The job was asked to stop; what it wrote on its way out goes too.
    drainWorkers();
    EXPECT_EQ(tool->finished(), 1);
    EXPECT_FALSE(std::filesystem::exists(output));
    bool timedOut = false;
    for (const auto& line : logged.ofScreenshotService())
        timedOut = timedOut || line.message == "screencapture timed out";
    EXPECT_TRUE(timedOut);
}

TEST_F(SystemBackendTest, TheCallersStopEndsTheRunWithACancellationAndNoFile)
{
    tool->behaviour = ScriptedTool::hangsUntilStopped(true);
    std::stop_source caller;
    const auto output = backend.temporaryOutputURL();
    const auto run = backend.runScreencapture({ "-x", "-l5" }, output, caller.get_token());
    ASSERT_TRUE(runUntil([&] { return !tool->recorded().empty(); }));
    caller.request_stop();
    EXPECT_TRUE(CancellationError::isCancellation(errorOf(run)));
    drainWorkers();
    EXPECT_EQ(tool->finished(), 1);
    EXPECT_FALSE(std::filesystem::exists(output));

    // A capture stopped before its run began never reaches the tool's file.
    std::stop_source early;
    early.request_stop();
    tool->behaviour = ScriptedTool::Behaviour([](const std::filesystem::path&, std::stop_token) { return ScreencaptureExit {}; });
    const auto capture = backend.captureWithScreencapture({ "-x", "-l5" }, { 1, 1 }, std::nullopt, early.get_token());
    EXPECT_TRUE(CancellationError::isCancellation(errorOf(capture)));
    EXPECT_TRUE(std::filesystem::is_empty(privateFolder()));
}

TEST_F(SystemBackendTest, AnInteractiveRunIsDecidedByItsStatusAndItsFile)
{
    struct Case {
        std::string name;
        int status;
        bool writes;
        std::optional<ScreenshotError::Kind> error;
    };
    const Case cases[] = {
        { "a selection", 0, true, std::nullopt },
        { "left without a file", 0, false, ScreenshotError::Kind::cancelled },
        { "a failure that left a file", 1, true, ScreenshotError::Kind::captureFailed },
        { "a failure without a file", 1, false, ScreenshotError::Kind::cancelled },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        tool->behaviour = [&](const std::filesystem::path& output, std::stop_token) {
            if (testCase.writes)
                writeFile(output, pngBytes(4, 4, 72));
            return ScreencaptureExit { testCase.status, {} };
        };
        const auto output = folder / (testCase.name + ".png");
        const auto run = backend.runInteractiveScreencapture(output);
        const auto error = errorOf(run);
        EXPECT_EQ(errorKind(error), testCase.error);
        if (!error) {
            EXPECT_EQ(run.get(), output);
        }
        // The caller removes what a failed selection left.
        EXPECT_EQ(std::filesystem::exists(output), testCase.writes);
        EXPECT_EQ(tool->recorded().back(), (std::vector<std::string> { "-i", "-s", "-x", "-t", "png", output.string() }));
    }
    // Nor does an interactive run time out.
    tool->behaviour = ScriptedTool::hangsUntilStopped(false);
    std::stop_source caller;
    const auto waiting = backend.runInteractiveScreencapture(folder / "waiting.png", caller.get_token());
    clock.advance(3600);
    executor.runUntilIdle();
    EXPECT_FALSE(waiting.isSettled());
    caller.request_stop();
    EXPECT_TRUE(CancellationError::isCancellation(errorOf(waiting)));
}

TEST_F(SystemBackendTest, WithoutAReadyLeaseNothingRuns)
{
    Backend unready { { tool, service, executor, workers, unstartedLease, [this] { return screens; }, folder / "tmp" } };
    EXPECT_THROW(valueOf(unready.captureSystemRect({ 0, 0, 10, 10 }, std::nullopt, std::nullopt)), SharedRecoveryProcessLease::LeaseError);
    EXPECT_THROW(valueOf(unready.captureWindowWithSystemScreenshot(5, { 0, 0, 10, 10 })), SharedRecoveryProcessLease::LeaseError);
    EXPECT_TRUE(tool->recorded().empty());
}

TEST(ScreenshotSystemScale, CapturedFilesGiveTheScaleOfTheirSizeOrTheirResolution)
{
    TemporaryDirectory folder;
    struct Case {
        std::string name;
        std::string bytes;
        std::optional<Size> logicalSize;
        std::optional<double> fallback;
        double scale;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        { "144 dpi", pngBytes(8, 8, 144), std::nullopt, std::nullopt, 2 },
        { "216 dpi", pngBytes(8, 8, 216), std::nullopt, 2, 3 },
        { "150 dpi", pngBytes(8, 8, 150), std::nullopt, std::nullopt, 2.08 },
        { "72 dpi", pngBytes(8, 8, 72), std::nullopt, 2, 1 },
        { "36 dpi", pngBytes(8, 8, 36), std::nullopt, std::nullopt, 1 },
        { "no resolution, a fallback", withoutResolution(pngBytes(8, 8, 144)), std::nullopt, 2, 2 },
        { "no resolution, a fallback below 1", withoutResolution(pngBytes(8, 8, 144)), std::nullopt, 0.5, 1 },
        { "no resolution, a fallback not a number", withoutResolution(pngBytes(8, 8, 144)), std::nullopt, nan, 1 },
        { "no resolution, no fallback", withoutResolution(pngBytes(8, 8, 144)), std::nullopt, std::nullopt, 1 },
        { "a size in points wins", pngBytes(30, 30, 72), Size { 10, 10 }, 2, 3 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto path = folder / "capture.png";
        writeFile(path, testCase.bytes);
        const auto loaded = Backend::loadCapturedImage(path, testCase.logicalSize, testCase.fallback);
        EXPECT_DOUBLE_EQ(loaded.sourcePixelScale, testCase.scale);
        EXPECT_FALSE(loaded.image->isNull());
    }
    writeFile(folder / "broken.png", "\x89PNG\r\n\x1a\nnot really");
    EXPECT_THROW(Backend::loadCapturedImage(folder / "broken.png", std::nullopt, std::nullopt), ScreenshotError);
    EXPECT_THROW(Backend::loadCapturedImage(folder / "missing.png", std::nullopt, std::nullopt), ScreenshotError);
}

TEST(ScreenshotSystemScale, StatedResolutionsAndExpectedScalesResolveAsTheToolsCallersNeed)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const std::pair<std::optional<PngResolution>, std::optional<double>> stated[] = {
        { std::nullopt, std::nullopt },
        { PngResolution { 144, 144 }, 2 },
        { PngResolution { 144, 0 }, 2 },
        { PngResolution { 0, 0 }, std::nullopt },
        { PngResolution { infinity, 216 }, 3 },
        { PngResolution { 36, 36 }, 1 },
        { PngResolution { 1e300, 1e300 }, 1e300 / 72 },
    };
    for (const auto& [resolution, scale] : stated) {
        SCOPED_TRACE(resolution ? resolution->dpiWidth : -1);
        const auto derived = Backend::derivedPixelScaleFromMetadata(resolution);
        ASSERT_EQ(derived.has_value(), scale.has_value());
        if (scale) {
            EXPECT_NEAR(*derived, *scale, *scale * 1e-3);
        }
    }

    const std::tuple<double, std::optional<double>, double> chosen[] = {
        { 1.95, 2, 2 },
        { 1.5, 2, 1.5 },
        { 0.5, std::nullopt, 1 },
        { 0.5, 2, 2 },
        { 2, std::nullopt, 2 },
        { std::numeric_limits<double>::quiet_NaN(), 0.5, 1 },
        { 2, infinity, 2 },
    };
    for (const auto& [derived, expected, result] : chosen) {
        SCOPED_TRACE(derived);
        EXPECT_EQ(Backend::resolvedSystemSourcePixelScale(derived, expected), result);
    }
}

}
