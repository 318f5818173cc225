
#include "app/state/placement/FloatingWindowReposition.h"
#include "app/state/placement/HomeToolbarPlacement.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "app/state/windows/KestrovaneWindowID.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrovane::appStateOverlayPlacementTests {

using namespace kestrovane;

namespace {

// Two displays side by side: 1 is the main one, with a panel of 25 points along its bottom; 2 lies
// to its right.
const DisplayScreen left { 1, { 0, 0, 1440, 900 }, { 0, 25, 1440, 875 } };
const DisplayScreen right { 2, { 1440, 0, 1920, 1080 }, { 1440, 0, 1920, 1080 } };

struct OverlayPlacementTest : ::testing::Test, test::AppStateFixture {
    OverlayPlacementTest()
    {
        windowSystem = std::make_shared<test::ScriptedWindowSystem>();
        windowSystem->displays = { left, right };
        state = makeState();
    }
};

}

TEST(RecordingOverlayPlacementGeometry, TheBoxSitsInTheLowerRightCornerAndFitsOnlyInside)
{
    EXPECT_EQ(RecordingOverlayPlacement::anchoredOrigin(left.visibleFrame), (Point { 1440 - 312 - 24, 25 + 24 }));
    EXPECT_TRUE(RecordingOverlayPlacement::fits({ 1104, 49 }, left.visibleFrame));
    EXPECT_TRUE(RecordingOverlayPlacement::fits({ 0, 25 }, left.visibleFrame));
    EXPECT_FALSE(RecordingOverlayPlacement::fits({ 1129, 49 }, left.visibleFrame));
    EXPECT_FALSE(RecordingOverlayPlacement::fits({ 1104, 24 }, left.visibleFrame));
    // A frame that is not a frame holds nothing and anchors at the origin.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(RecordingOverlayPlacement::anchoredOrigin({ nan, 0, 100, 100 }), (Point { -336, 24 }));
    EXPECT_FALSE(RecordingOverlayPlacement::fits({ 0, 0 }, { 0, 0, 0, 0 }));
}

TEST(FloatingWindowRepositionGeometry, OnlyAWindowOffEveryScreenIsSnappedOntoTheFirst)
{
    EXPECT_FALSE(FloatingWindowReposition::snapTargetFrame({ 1400, 10, 200, 100 }, { left, right }));
    EXPECT_FALSE(FloatingWindowReposition::snapTargetFrame({ 5000, 10, 200, 100 }, std::vector<DisplayScreen> {}));
    EXPECT_EQ(FloatingWindowReposition::snapTargetFrame({ 5000, 10, 200, 100 }, { left, right }), (Rect { 620, 412.5, 200, 100 }));
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(HomeToolbarPlacement::usableRect({ 0, 0, infinity, 10 }, { 1, 2, 3, 4 }), (Rect { 1, 2, 3, 4 }));
    EXPECT_EQ(HomeToolbarPlacement::usableRect({ 0, 0, 0, 10 }, { 1, 2, 3, 4 }), (Rect { 1, 2, 3, 4 }));
    EXPECT_EQ(HomeToolbarPlacement::usableRect({ 5, 6, 7, 8 }, { 1, 2, 3, 4 }), (Rect { 5, 6, 7, 8 }));
}

TEST_F(OverlayPlacementTest, PrimingAnchorsOnTheDisplayOrTheFallbackScreen)
{
    auto window = std::make_shared<test::TestWindow>("anchor");
    window->onScreen = right;
    struct Case {
        const char* name;
        std::uint32_t requested;
        std::shared_ptr<AppWindow> fallbackWindow;
        bool screens;
        RecordingOverlayPlacement expected;
    };
    const Case cases[] = {
        { "the display asked for", 2, nullptr, true, { 2, { 1440 + 1920 - 336, 24 } } },
        { "a display that is gone, the fallback window's screen", 9, window, true, { 2, { 1440 + 1920 - 336, 24 } } },
        { "a display that is gone, the main screen", 9, nullptr, true, { 1, { 1104, 49 } } },
        { "no screens at all", 9, nullptr, false, { 9, { 0, 0 } } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        windowSystem->displays = testCase.screens ? std::vector<DisplayScreen> { left, right } : std::vector<DisplayScreen> {};
        EXPECT_EQ(state->primeRecordingOverlayPlacement(testCase.requested, testCase.fallbackWindow), testCase.expected);
        EXPECT_EQ(state->toolbarPresentationState.recordingOverlayPlacement, testCase.expected);
    }
}

TEST_F(OverlayPlacementTest, ResolvingKeepsRepairsOrStandsInForTheStoredPlacement)
{
    auto& stored = state->toolbarPresentationState.recordingOverlayPlacement;
    const RecordingOverlayPlacement inside { 1, { 600, 300 } };
    struct Case {
        const char* name;
        std::vector<DisplayScreen> screens;
        RecordingOverlayPlacement stored;
        RecordingOverlayPlacement resolved;
        RecordingOverlayPlacement storedAfter;
    };
    DisplayScreen shrunk = left;
    shrunk.visibleFrame = { 0, 320, 1440, 580 };
    const Case cases[] = {
        { "still inside its display", { left, right }, inside, inside, inside },
        { "the visible frame shrank under it", { shrunk, right }, inside, { 1, { 1104, 344 } }, { 1, { 1104, 344 } } },
        { "its display unplugged: the main screen's corner, the display still named", { right }, inside, { 1, { 3024, 24 } }, inside },
        { "its display back", { left, right }, inside, inside, inside },
        { "no screens: as stored", {}, inside, inside, inside },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        windowSystem->displays = testCase.screens;
        stored = testCase.stored;
        EXPECT_EQ(state->resolvedRecordingOverlayPlacement(nullptr), testCase.resolved);
        EXPECT_EQ(stored, testCase.storedAfter);
    }

    // Without a stored placement the fallback screen's display is primed.
    stored.reset();
    windowSystem->displays = { left, right };
    windowSystem->mainIndex = 1;
    EXPECT_EQ(state->resolvedRecordingOverlayPlacement(nullptr), (RecordingOverlayPlacement { 2, { 3024, 24 } }));
    EXPECT_TRUE(stored);
}

TEST_F(OverlayPlacementTest, AScreenChangeWhileRecordingPlacesTheOverlayAndThePreviewAgain)
{
    auto overlay = std::make_shared<test::LoggingOverlayController>();
    auto preview = std::make_shared<test::LoggingPreviewWindowController>();
    auto overlayWindow = windowSystem->add(std::string(KestrovaneWindowID::recordingOverlay));
    overlayWindow->onScreen = right;
    auto panel = std::make_shared<test::TestWindow>("panel");
    panel->windowFrame = { 100, 100, 300, 200 };
    state->hooks().screenshotPreviewPanel = [&] { return panel; };
    auto& toolbar = state->toolbarPresentationState;
    toolbar.recordingOverlayWindowController = overlay;
    toolbar.deviceRecordingPreviewWindowController = preview;
    toolbar.recordingOverlayWindow = overlayWindow;
    preview->visible = true;
    preview->currentFrame = { 5, 5, 240, 320 };

    // On home nothing of the recording moves; a panel still on a screen stays too.
    state->handleScreenParametersDidChange();
    EXPECT_TRUE(overlay->refreshes.empty());
    EXPECT_TRUE(preview->steps.empty());
    EXPECT_EQ(panel->windowFrame, (Rect { 100, 100, 300, 200 }));

    state->setCurrentScreen(AppScreen::recording);
    state->handleScreenParametersDidChange();
    EXPECT_EQ(overlay->refreshes, std::vector<std::string> { "screen_parameters_changed" });
    EXPECT_EQ(preview->lastAnchor, overlayWindow);
    EXPECT_EQ(preview->lastDisplay, 2u);
    EXPECT_EQ(preview->currentFrame, (Rect { 10, 20, 240, 320 }));

    // Without its anchor the preview follows the placement's display, else the main screen.
    overlayWindow->close();
    toolbar.recordingOverlayPlacement = RecordingOverlayPlacement { 2, {} };
    state->handleScreenParametersDidChange();
    EXPECT_EQ(preview->lastAnchor, nullptr);
    EXPECT_EQ(preview->lastDisplay, 2u);
    toolbar.recordingOverlayPlacement = RecordingOverlayPlacement { 7, {} };
    state->handleScreenParametersDidChange();
    EXPECT_EQ(preview->lastDisplay, 1u);

    // A hidden preview is not moved.
    preview->visible = false;
    preview->steps.clear();
    state->handleScreenParametersDidChange();
    EXPECT_TRUE(preview->steps.empty());
}

}
