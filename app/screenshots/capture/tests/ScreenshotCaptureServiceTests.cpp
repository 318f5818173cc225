#include "app/screenshots/capture/ScreenshotCaptureService.h"

#include "app/screenshots/capture/tests/ScriptedScreencaptureTool.h"
#include "app/screenshots/capture/tests/ScriptedStillCapture.h"
#include "app/storage/history/ScreenshotError.h"
#include "app/screenshots/capture/tests/ScreenshotFutureFixture.h"
#include "platform/capture/CaptureStreamError.h"
#include "platform/error/CancellationError.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kestrovane::screenshotCaptureServiceTests {

using namespace kestrovane::test;

namespace {

using Service = ScreenshotCaptureService;

nlohmann::json window(std::uint32_t number)
{
    return { { "number", number }, { "pid", 9999 }, { "bounds", { { "X", 100 }, { "Y", 100 }, { "Width", 400 }, { "Height", 300 } } } };
}

ScreencaptureExit toolFails(const std::filesystem::path&, std::stop_token)
{
    return { 1, "no" };
}

QImage stillFails(const CaptureContentFilter&, const StillConfiguration&)
{
    throw CaptureStreamError(CaptureStreamError::captureDomain, CaptureStreamError::systemStopped, "the still failed");
}

class CaptureServiceTest : public ::testing::Test, protected ScreenshotFutureFixture {
protected:
    CaptureServiceTest()
    {
        std::filesystem::create_directories(folder / "tmp");
        stills->content.displays = { { 7, { 0, 0, 1440, 900 }, true } };
    }

    Service makeService(SharedRecoveryProcessLease& withLease, bool toolReadsTheScreen = true)
    {
        const auto currentScreens = [this] { return screens; };
        return Service({
            ScreenshotServiceSystemBackend({ tool, service, executor, workers, withLease, currentScreens, folder / "tmp" }),
            ScreenshotServiceInProcess({ stills, service, executor, workers, withLease, currentScreens, nullptr, 1, "kestrovane" }),
            service,
            executor,
            workers,
            withLease,
            currentScreens,
            toolReadsTheScreen,
        });
    }
    std::vector<std::string> loggedMessages(LoggedLines& logged)
    {
        std::vector<std::string> messages;
        for (const auto& line : logged.ofScreenshotService())
            messages.push_back(line.message);
        return messages;
    }
    bool temporaryFolderIsEmpty() const
    {
        const auto privateFolder = folder / "tmp" / ScreenshotServiceSystemBackend::temporaryFolderName;
        return !std::filesystem::exists(privateFolder) || std::filesystem::is_empty(privateFolder);
    }

    std::shared_ptr<ScriptedScreencaptureTool> tool = std::make_shared<ScriptedScreencaptureTool>();
    std::shared_ptr<ScriptedStillCapture> stills = std::make_shared<ScriptedStillCapture>();
    std::vector<ScreenCoordinateHelpers::Screen> screens = { { 7, { 0, 0, 1440, 900 }, { 0, 0, 1440, 900 }, 1, true } };
    Service capture = makeService(lease);
};

}

TEST_F(CaptureServiceTest, WithoutTheLeaseNoBackendRunsAndNothingIsLogged)
{
    LoggedLines logged;
    auto refused = makeService(unstartedLease);
    EXPECT_TRUE(holds<SharedRecoveryProcessLease::LeaseError>(errorOf(refused.captureDisplayPreview({ 7, { 0, 0, 1440, 900 }, 1 }))));
    EXPECT_TRUE(holds<SharedRecoveryProcessLease::LeaseError>(errorOf(refused.captureAreaPreview({ 0, 0, 10, 10 }, std::nullopt))));
    EXPECT_TRUE(holds<SharedRecoveryProcessLease::LeaseError>(errorOf(refused.captureWindowPreview(window(5), std::nullopt))));
    EXPECT_TRUE(holds<SharedRecoveryProcessLease::LeaseError>(errorOf(refused.captureInteractiveAreaSelection(std::nullopt))));
    EXPECT_TRUE(tool->recorded().empty());
    EXPECT_EQ(stills->listings(), 0);
    EXPECT_TRUE(stills->requests().empty());
    EXPECT_TRUE(loggedMessages(logged).empty());
}

TEST_F(CaptureServiceTest, DisplaysAndAreasTryTheToolFirstAndFallBackToTheStillOnce)
{
    struct Case {
        const char* name;
        bool toolSucceeds;
        bool stillSucceeds;
    };
    const Case cases[] = { { "the tool succeeds", true, true }, { "the tool fails", false, true }, { "both fail", false, false } };
    for (const auto& testCase : cases) {
        for (const bool area : { false, true }) {
            SCOPED_TRACE(std::string(testCase.name) + (area ? " for an area" : " for a display"));
            tool->behaviour = testCase.toolSucceeds ? ScriptedScreencaptureTool().behaviour : ScriptedScreencaptureTool::Behaviour(toolFails);
            stills->behaviour = testCase.stillSucceeds ? ScriptedStillCapture().behaviour : ScriptedStillCapture::Behaviour(stillFails);
            const auto toolRuns = tool->recorded().size();
            const auto stillRequests = stills->requests().size();
            LoggedLines logged;
            const auto future = area ? capture.captureAreaPreview({ 10, 10, 200, 100 }, std::nullopt) : capture.captureDisplayPreview({ 7, { 0, 0, 1440, 900 }, 1 });
            const auto error = errorOf(future);
            EXPECT_EQ(tool->recorded().size(), toolRuns + 1);
            EXPECT_EQ(stills->requests().size(), stillRequests + (testCase.toolSucceeds ? 0 : 1));
            if (testCase.toolSucceeds) {
                ASSERT_FALSE(error);
                EXPECT_FALSE(future.get().persistence);
                EXPECT_FALSE(future.get().capturedWindowArea);
            } else if (testCase.stillSucceeds) {
                ASSERT_FALSE(error);
                EXPECT_TRUE(future.get().persistence);
            } else {
                EXPECT_TRUE(holds<CaptureStreamError>(error)) << "the still's error, not the tool's";
            }
            const auto messages = loggedMessages(logged);
            const std::string fallBack = std::string(area ? "System area" : "System display") + " screenshot failed, falling back to the in-process capture: <private>";
            EXPECT_EQ(std::count(messages.begin(), messages.end(), fallBack), testCase.toolSucceeds ? 0 : 1);
        }
    }
}

TEST_F(CaptureServiceTest, WhereTheToolCannotReadTheScreenDisplaysAndAreasGoToTheStillAlone)
{
    auto wayland = makeService(lease, false);
    for (const bool area : { false, true }) {
        SCOPED_TRACE(area ? "an area" : "a display");
        const auto stillRequests = stills->requests().size();
        LoggedLines logged;
        const auto future = area ? wayland.captureAreaPreview({ 10, 10, 200, 100 }, std::nullopt) : wayland.captureDisplayPreview({ 7, { 0, 0, 1440, 900 }, 1 });
        ASSERT_FALSE(errorOf(future));
        EXPECT_TRUE(future.get().persistence);
        EXPECT_EQ(stills->requests().size(), stillRequests + 1);
        EXPECT_TRUE(tool->recorded().empty());
        const auto messages = loggedMessages(logged);
        EXPECT_TRUE(std::ranges::none_of(messages, [](const std::string& message) { return message.find("falling back") != std::string::npos; }));
    }
}

TEST_F(CaptureServiceTest, AnAreaOnNoDisplayIsGivenToTheToolStandardisedAndThenFailsInProcess)
{
    tool->behaviour = toolFails;
    LoggedLines logged;
    // Standardised: 20 × 10 from (120, 890) bottom-left; with no screen the main frame is empty.
    screens.clear();
    EXPECT_EQ(errorKind(errorOf(capture.captureAreaPreview({ 140, 900, -20, -10 }, 4))), ScreenshotError::Kind::captureFailed);
    const auto lines = tool->recorded();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.front()[3], "-R120,-900,20,10");
    EXPECT_TRUE(stills->requests().empty());
    const auto messages = loggedMessages(logged);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "captureArea could not resolve display for rect <private>");
    EXPECT_EQ(logged.ofScreenshotService().front().level, LogLevel::error);

    // On a display: the resolved rectangle, with its line.
    screens = { { 7, { 0, 0, 1440, 900 }, { 0, 0, 1440, 900 }, 1, true } };
    tool->behaviour = ScriptedScreencaptureTool().behaviour;
    LoggedLines resolved;
    valueOf(capture.captureAreaPreview({ 10.2, 20, 100, 50 }, std::nullopt));
    EXPECT_EQ(tool->recorded().back()[3], "-R10,830,101,50");
    EXPECT_EQ(loggedMessages(resolved).front(),
        "captureArea selectedRect(NS)=<private> alignedRect(NS)=<private> sourceRect(local)=<private> sourceRect(quartz)=<private> displayID=7");
}

TEST_F(CaptureServiceTest, WindowsTryTheStillFirstAndTheToolOnlyWithoutACrop)
{
    // With a crop the still's error stands and the tool is never asked.
    stills->behaviour = stillFails;
    EXPECT_TRUE(holds<CaptureStreamError>(errorOf(capture.captureWindowPreview(window(5), WindowCaptureCrop::excludeTitleBar()))));
    EXPECT_TRUE(tool->recorded().empty());

    // Without one, the tool stands in: a complete file, no persistence, no area.
    LoggedLines logged;
    const auto result = valueOf(capture.captureWindowPreview(window(5), std::nullopt));
    ASSERT_EQ(tool->recorded().size(), 1u);
    EXPECT_EQ(tool->recorded().front()[3], "-l5");
    EXPECT_FALSE(result.persistence);
    EXPECT_FALSE(result.capturedWindowArea);
    EXPECT_GT(std::filesystem::file_size(result.url), 0u);
    const auto messages = loggedMessages(logged);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "In-process window screenshot failed, falling back to screencapture: <private>"), 1);

    // Both failing: the tool's error.
    tool->behaviour = toolFails;
    EXPECT_EQ(errorKind(errorOf(capture.captureWindowPreview(window(5), std::nullopt))), ScreenshotError::Kind::captureFailed);

    // A still that succeeds: its area, and the tool is left alone.
    stills->behaviour = ScriptedStillCapture().behaviour;
    const auto cropped = valueOf(capture.captureWindowPreview(window(5), WindowCaptureCrop::windowArea({ 0, 0, 50, 40 })));
    EXPECT_EQ(cropped.capturedWindowArea, (Rect { 0, 0, 50, 40 }));
    EXPECT_TRUE(cropped.persistence);
    EXPECT_EQ(tool->recorded().size(), 2u);
}

TEST_F(CaptureServiceTest, ASelectionLandsInTheHistoryAndAnyFailureLeavesNoTemporaryFile)
{
    LoggedLines logged;
    const auto selected = valueOf(capture.captureInteractiveAreaSelection(3));
    EXPECT_EQ(tool->recorded().front(), (std::vector<std::string> { "-i", "-s", "-x", "-t", "png", tool->recorded().front().back() }));
    EXPECT_EQ(selected.url.parent_path(), history());
    // The file states 144 DPI, which wins over the fallback.
    EXPECT_EQ(selected.sourcePixelScale, 2);
    EXPECT_TRUE(temporaryFolderIsEmpty());
    EXPECT_EQ(loggedMessages(logged).back(), "Interactive screenshot captured: <private>");

    // The user leaves the selection: the tool writes nothing.
    tool->behaviour = [](const std::filesystem::path&, std::stop_token) { return ScreencaptureExit {}; };
    EXPECT_EQ(errorKind(errorOf(capture.captureInteractiveAreaSelection(std::nullopt))), ScreenshotError::Kind::cancelled);
    EXPECT_TRUE(temporaryFolderIsEmpty());

    // Called off once the tool has finished: the file it wrote goes too.
    std::stop_source stop;
    tool->behaviour = [&](const std::filesystem::path& output, std::stop_token) {
        writeFile(output, pngBytes(8, 8, 72));
        // Runs on the pool's one thread right after this run has handed over its result.
        workers.submit([&] { stop.request_stop(); });
        return ScreencaptureExit {};
    };
    EXPECT_TRUE(CancellationError::isCancellation(errorOf(capture.captureInteractiveAreaSelection(std::nullopt, stop.get_token()))));
    EXPECT_TRUE(temporaryFolderIsEmpty());

    // A file that is no picture.
    tool->behaviour = [](const std::filesystem::path& output, std::stop_token) {
        writeFile(output, "not a png");
        return ScreencaptureExit {};
    };
    EXPECT_EQ(errorKind(errorOf(capture.captureInteractiveAreaSelection(std::nullopt))), ScreenshotError::Kind::captureFailed);
    EXPECT_TRUE(temporaryFolderIsEmpty());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(history()), std::filesystem::directory_iterator()), 1);
}

}
