#include "app/shell/ScreenshotCapturingBinding.h"

#include "app/screenshots/tests/ScriptedScreencaptureTool.h"
#include "app/screenshots/tests/ScriptedStillCapture.h"
#include "app/storage/history/tests/HistoryFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kestrovane::screenshotCapturingBindingTests {

using namespace kestrovane::test;

namespace {

class CapturingBindingTest : public ::testing::Test, protected HistoryFixture {
protected:
    CapturingBindingTest() { std::filesystem::create_directories(folder / "tmp"); }

    std::shared_ptr<ScreenshotCapturingBinding> binding(SharedRecoveryProcessLease& withLease)
    {
        const auto screens = [] { return std::vector<ScreenCoordinateHelpers::Screen> { { 7, { 0, 0, 640, 480 }, { 0, 0, 640, 480 }, 1, true } }; };
        return std::make_shared<ScreenshotCapturingBinding>(
            ScreenshotCaptureService({
                ScreenshotServiceSystemBackend({ tool, service, executor, workers, withLease, screens, folder / "tmp" }),
                ScreenshotServiceScreenCaptureKit({ stills, service, executor, workers, withLease, screens, nullptr, 1, "kestrovane" }),
                service,
                executor,
                workers,
                withLease,
                screens,
            }),
            executor);
    }

    std::shared_ptr<ScriptedScreencaptureTool> tool = std::make_shared<ScriptedScreencaptureTool>();
    std::shared_ptr<ScriptedStillCapture> stills = std::make_shared<ScriptedStillCapture>();
};

}

TEST(ScreenshotCapturingBindingScreens, TheToolkitsScreensBecomeCaptureScreensWithTopLeftBounds)
{
    const DisplayScreen main { 7, { 0, 0, 1440, 900 }, { 0, 0, 1440, 870 }, 2 };
    const DisplayScreen above { 9, { 200, 900, 1280, 800 }, { 200, 900, 1280, 800 }, 1 };
    const DisplayScreen unnumbered { std::nullopt, { -800, 0, 800, 600 }, {}, 1 };
    const auto screens = ScreenshotCapturingBinding::captureScreens({ above, main, unnumbered }, main);
    const std::vector<ScreenCoordinateHelpers::Screen> expected = {
        { 9, { 200, 900, 1280, 800 }, { 200, -800, 1280, 800 }, 1, false },
        { 7, { 0, 0, 1440, 900 }, { 0, 0, 1440, 900 }, 2, true },
    };
    EXPECT_EQ(screens, expected);
    // Without a main screen the first one is flipped against: 800 − (900 + 800).
    EXPECT_EQ(ScreenshotCapturingBinding::captureScreens({ above }, std::nullopt).front().displayBounds, (Rect { 200, -900, 1280, 800 }));
}

TEST_F(CapturingBindingTest, EveryAnswerComesOnceAfterTheCallReturnsWithTheResultOrTheError)
{
    struct Answers {
        int count = 0;
        std::optional<ScreenshotCaptureResult> result;
        std::exception_ptr error;
    };
    const auto answerInto = [](Answers& answers) {
        return [&answers](std::optional<ScreenshotCaptureResult> result, std::exception_ptr error) {
            ++answers.count;
            answers.result = std::move(result);
            answers.error = std::move(error);
        };
    };

    Answers refused;
    binding(unstartedLease)->captureDisplayPreview({ 7, { 0, 0, 640, 480 }, { 0, 0, 640, 480 }, 1 }, answerInto(refused));
    EXPECT_EQ(refused.count, 0) << "not before the call returned";
    executor.runUntilIdle();
    EXPECT_EQ(refused.count, 1);
    EXPECT_FALSE(refused.result);
    EXPECT_TRUE(refused.error);

    Answers taken;
    binding(lease)->captureDisplayPreview({ 7, { 0, 0, 640, 480 }, { 0, 0, 640, 480 }, 1 }, answerInto(taken));
    ASSERT_TRUE(runUntil([&] { return taken.count > 0; }));
    executor.runUntilIdle();
    EXPECT_EQ(taken.count, 1);
    ASSERT_TRUE(taken.result);
    EXPECT_FALSE(taken.error);
    EXPECT_EQ(taken.result->url.parent_path(), history());
    EXPECT_FALSE(taken.result->persistence) << "the tool's file is complete";

    Answers window;
    binding(lease)->captureWindowWithSystemScreenshot(
        { { "number", 12 }, { "bounds", { { "X", 10 }, { "Y", 10 }, { "Width", 100 }, { "Height", 80 } } } }, answerInto(window));
    ASSERT_TRUE(runUntil([&] { return window.count > 0; }));
    ASSERT_TRUE(window.result);
    EXPECT_EQ(tool->recorded().back()[3], "-l12");
    EXPECT_TRUE(stills->requests().empty());
}

}
