#include "app/state/tests/AppStateTestSupport.h"
#include "app/ui/home/chrome/FloatingBarChromeController.h"
#include "app/ui/home/chrome/FloatingBarShadowWindow.h"
#include "app/ui/home/chrome/FloatingBarTooltipWindow.h"
#include "app/ui/home/recordingbar/RecordingOverlayFrontGuard.h"
#include "app/ui/home/recordingbar/RecordingOverlayWindowController.h"
#include "app/ui/kit/tests/KitTestApplication.h"

#include <QVariantAnimation>
#include <QWidget>
#include <QApplication>
#include <QEvent>
#include <gtest/gtest.h>

#include <unistd.h>

namespace kestrovane::recordingOverlayWindowControllerTests {
namespace {

constexpr std::uint32_t recordingDisplay = 7;
constexpr std::uint32_t otherDisplay = 8;

// The bar's window as the state sees it: a scripted window whose alpha, frame, showing and hiding are
// the widget's, and whose display the test names.
class BarWindow final : public test::TestWindow {
public:
    explicit BarWindow(QWidget& widget)
        : TestWindow("KestrovaneRecordingOverlayWindow", false)
        , m_widget(widget)
    {
    }
    bool isVisible() const override { return m_widget.isVisible(); }
    void setAlphaValue(double value) override
    {
        TestWindow::setAlphaValue(value);
        m_widget.setWindowOpacity(value);
    }
    void orderFrontRegardless() override
    {
        TestWindow::orderFrontRegardless();
        m_widget.show();
    }
    void orderOut() override
    {
        TestWindow::orderOut();
        m_widget.hide();
    }
    void setFrame(const Rect& frame) override
    {
        TestWindow::setFrame(frame);
        m_widget.move(int(frame.x), int(frame.y));
    }

private:
    QWidget& m_widget;
};

struct OverlayController : test::KitTest, test::AppStateFixture {
    std::shared_ptr<BarWindow> bar;
    std::shared_ptr<RecordingOverlayWindowController> controller;
    bool compositing = true;

    OverlayController()
    {
        windowSystem = std::make_shared<test::ScriptedWindowSystem>();
        windowSystem->displays = { DisplayScreen { .displayID = recordingDisplay, .frame = { 0, 0, 1440, 900 }, .visibleFrame = { 0, 0, 1440, 875 } } };
        state = makeState();
        controller = RecordingOverlayWindowController::make(state,
            { .appWindow = [this](QWidget& widget) {
                 if (!bar)
                     bar = std::make_shared<BarWindow>(widget);
                 return bar;
             },
                .bars = {},
                .hasCompositingManager = [this] { return compositing; } });
    }

    QVariantAnimation* reveal() const { return controller->window().findChild<QVariantAnimation*>("recordingOverlayReveal"); }
    FloatingBarShadowWindow& shadow() const { return *controller->chrome().shadowWindow(); }
    // Shown once, on the recording's display, with the fade done.
    void shown()
    {
        controller->show({ recordingDisplay, { 100, 200 } }, "test");
        bar->onScreen = windowSystem->displays[0];
        if (auto* running = reveal())
            running->setCurrentTime(running->duration());
        executor.runUntilIdle();
        bar->actions.clear();
    }
};

TEST_F(OverlayController, TheWindowIsBuiltHiddenAtTheMainScreensBottomRightWithItsChromeFollowingOne312By60Pill)
{
    const QWidget& window = controller->window();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.objectName(), "KestrovaneRecordingOverlayWindow");
    // 24 in from the right and the bottom of the visible frame (0, 0, 1440, 875).
    EXPECT_EQ(bar->windowFrame, (Rect { 1440 - 312 - 24, 24, 312, 60 }));
    EXPECT_EQ(window.minimumSize(), QSize(312, 60));
    EXPECT_EQ(window.maximumSize(), QSize(312, 60));
    EXPECT_EQ(controller->windowLevel(), RecordingOverlayWindowController::mainMenuLevel);
    EXPECT_EQ(state->toolbarPresentationState.recordingOverlayWindow.lock(), bar);
    EXPECT_FALSE(state->toolbarPresentationState.isApplyingRecordingOverlayPlacement);
    const auto& chrome = controller->chrome();
    EXPECT_EQ(chrome.barWindow(), &window);
    EXPECT_EQ(chrome.lastPillHeight(), 60);
    EXPECT_EQ(chrome.lastPillWidth(), 312);
    EXPECT_EQ(chrome.lastBottomInset(), 0);
    EXPECT_EQ(chrome.lastPillSegments(), (std::vector<FloatingBarPillSegment> { { 0, 312 } }));
    EXPECT_EQ(controller->frontGuard(), nullptr);
}

TEST_F(OverlayController, ABarShownWhereItIsMovesAtOnceAndAHiddenOrFarBarFadesInWithItsShadow)
{
    EXPECT_FALSE(controller->window().isVisible()) << "made, not shown";
    struct Row {
        const char* name;
        bool wasShown;
        std::optional<std::uint32_t> currentDisplay;
        bool compositing;
        bool fades;
    };
    const Row rows[] = {
        { "on the same display", true, recordingDisplay, true, false },
        { "hidden", false, std::nullopt, true, true },
        { "on another display", true, otherDisplay, true, true },
        { "on a screen without a number", true, std::nullopt, true, true },
        { "hidden, without a compositor", false, std::nullopt, false, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        compositing = row.compositing;
        controller->hide();
        if (row.wasShown)
            shown();
        bar->onScreen = row.currentDisplay ? std::optional(DisplayScreen { .displayID = row.currentDisplay }) : std::nullopt;
        bar->actions.clear();
        controller->show({ recordingDisplay, { 300, 40 } }, "test");
        EXPECT_TRUE(controller->window().isVisible());
        EXPECT_EQ(bar->windowFrame, (Rect { 300, 40, 312, 60 }));
        EXPECT_FALSE(state->toolbarPresentationState.isApplyingRecordingOverlayPlacement);
        QVariantAnimation* fade = reveal();
        ASSERT_EQ(fade != nullptr, row.fades);
        if (!row.fades) {
            EXPECT_EQ(bar->alpha, 1);
            EXPECT_EQ(shadow().alpha(), 1);
            if (row.wasShown) {
                EXPECT_EQ(bar->actions.front(), "alpha 1.0") << "no frame of the bar is transparent";
            }
            continue;
        }
        EXPECT_EQ(bar->actions.front(), "alpha 0.0") << "moved while transparent";
        EXPECT_EQ(fade->duration(), 180);
        EXPECT_EQ(bar->alpha, 0);
        EXPECT_EQ(shadow().alpha(), 0);
        fade->setCurrentTime(90);
        EXPECT_DOUBLE_EQ(bar->alpha, 0.5);
        EXPECT_NEAR(shadow().alpha(), 0.5, 0.01) << "the shadow comes in with the bar";
        fade->setCurrentTime(180);
        EXPECT_EQ(bar->alpha, 1);
        EXPECT_EQ(shadow().alpha(), 1);
    }
}

TEST_F(OverlayController, ARefreshedPlacementMovesTheBarInFrontAndFadesItInOnlyWhenItWasHiddenOrOnAnotherDisplay)
{
    struct Row {
        const char* name;
        bool wasShown;
        std::optional<std::uint32_t> currentDisplay;
        bool fades;
    };
    const Row rows[] = {
        { "on the stored display", true, recordingDisplay, false },
        { "hidden", false, std::nullopt, true },
        { "on another display", true, otherDisplay, true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        controller->hide();
        state->setCurrentScreen(AppScreen::home);
        if (row.wasShown) {
            shown();
            // Bumped by another application during the recording.
            state->setCurrentScreen(AppScreen::recording);
            windowSystem->activate(std::int32_t(::getpid()) + 1);
            executor.runUntilIdle();
            ASSERT_EQ(controller->windowLevel(), RecordingOverlayWindowController::statusLevel);
        }
        bar->onScreen = row.currentDisplay ? std::optional(DisplayScreen { .displayID = row.currentDisplay }) : std::nullopt;
        state->toolbarPresentationState.recordingOverlayPlacement = RecordingOverlayPlacement { recordingDisplay, { 300, 40 } };
        bar->actions.clear();
        controller->refreshPlacement("test", nullptr);
        EXPECT_EQ(controller->windowLevel(), RecordingOverlayWindowController::mainMenuLevel) << "the bar's style puts it back on its level";

        EXPECT_TRUE(controller->window().isVisible());
        EXPECT_EQ(bar->windowFrame, (Rect { 300, 40, 312, 60 }));
        EXPECT_EQ(std::count(bar->actions.begin(), bar->actions.end(), "order front"), 1);
        EXPECT_EQ(std::count(bar->actions.begin(), bar->actions.end(), "make key"), 0) << "never takes the keyboard";
        QVariantAnimation* fade = reveal();
        ASSERT_EQ(fade != nullptr, row.fades);
        if (!row.fades) {
            EXPECT_EQ(bar->actions.front(), "alpha 1.0") << "no frame of the bar is transparent";
            EXPECT_EQ(bar->alpha, 1);
            EXPECT_EQ(shadow().alpha(), 1);
            continue;
        }
        EXPECT_EQ(bar->actions.front(), "alpha 0.0") << "moved while transparent";
        EXPECT_EQ(bar->alpha, 0);
        EXPECT_EQ(shadow().alpha(), 0);
        fade->setCurrentTime(180);
        EXPECT_EQ(bar->alpha, 1);
        EXPECT_EQ(shadow().alpha(), 1) << "the shadow comes in with the bar";
    }
}

TEST_F(OverlayController, ShowingBringsTheBarFrontNowAndATurnLaterWithTheKeyboardOnlyWhileWeAreActive)
{
    for (const bool active : { true, false }) {
        SCOPED_TRACE(active ? "active" : "another application active");
        windowSystem->applicationActive = active;
        controller->hide();
        bar->miniaturized = true;
        bar->actions.clear();
        controller->show({ recordingDisplay, { 100, 200 } }, "test");
        const std::vector<std::string> once = active ? std::vector<std::string> { "order front", "make key" } : std::vector<std::string> { "order front" };
        std::vector<std::string> expected { "alpha 0.0", "set frame", "deminiaturize" };
        expected.insert(expected.end(), once.begin(), once.end());
        EXPECT_EQ(bar->actions, expected);
        EXPECT_FALSE(bar->miniaturized);
        executor.runUntilIdle();
        expected.insert(expected.end(), once.begin(), once.end());
        EXPECT_EQ(bar->actions, expected);
    }
    // Brought back in front without the keyboard, also when it was minimised.
    bar->miniaturized = true;
    bar->actions.clear();
    controller->restoreFrontmostWithoutActivation("test");
    EXPECT_EQ(bar->actions, (std::vector<std::string> { "deminiaturize", "order front" }));
}

TEST_F(OverlayController, EachShowLeavesOneGuardAndHidingDropsItAndTheTooltipAndLeavesTheBarOpaque)
{
    EXPECT_EQ(controller->frontGuard(), nullptr);
    shown();
    shown();
    ASSERT_NE(controller->frontGuard(), nullptr);
    EXPECT_EQ(controller->frontGuard()->observerCount(), 2);
    controller->chrome().updateTooltip("Stop", 100);
    EXPECT_EQ(controller->chrome().tooltipWindow()->title(), "Stop");
    controller->show({ recordingDisplay, { 100, 200 } }, "test");
    controller->hide();
    EXPECT_EQ(controller->frontGuard(), nullptr);
    EXPECT_FALSE(controller->chrome().tooltipWindow()->title());
    EXPECT_EQ(controller->chrome().tooltipWindow()->alpha(), 0);
    EXPECT_FALSE(controller->window().isVisible());
    EXPECT_EQ(bar->alpha, 1);
    EXPECT_EQ(reveal(), nullptr) << "a fade that was running is stopped";
    // Nothing reaches the bar after the hide.
    state->setCurrentScreen(AppScreen::recording);
    windowSystem->activate(std::int32_t(::getpid()) + 1);
    executor.runUntilIdle();
    EXPECT_EQ(controller->windowLevel(), RecordingOverlayWindowController::mainMenuLevel);
}

TEST_F(OverlayController, DuringARecordingAnotherApplicationOrACoveringWindowRaisesTheBarAndOurOwnActivationLowersIt)
{
    const std::int32_t ours = ::getpid();
    const std::int32_t other = ours + 1;
    struct Step {
        const char* name;
        AppScreen screen;
        std::function<void(test::ScriptedWindowSystem&, const AppWindow&)> happen;
        int level;
        bool raised;
    };
    const auto activate = [](std::optional<std::int32_t> pid) {
        return [pid](test::ScriptedWindowSystem& windows, const AppWindow&) { windows.activate(pid); };
    };
    const auto cover = [](bool covered) {
        return [covered](test::ScriptedWindowSystem& windows, const AppWindow& bar) {
            if (covered)
                windows.covered.insert(&bar);
            else
                windows.covered.clear();
            windows.restack();
        };
    };
    const Step steps[] = {
        { "another application at home", AppScreen::home, activate(other), 24, false },
        { "another application", AppScreen::recording, activate(other), 25, true },
        { "ours", AppScreen::recording, activate(ours), 24, false },
        { "an application the system cannot name", AppScreen::recording, activate(std::nullopt), 25, true },
        { "ours again", AppScreen::recording, activate(ours), 24, false },
        { "a restack that leaves the bar clear", AppScreen::recording, cover(false), 24, false },
        { "a covering window at home", AppScreen::home, cover(true), 24, false },
        { "a covering window", AppScreen::recording, cover(true), 25, true },
    };
    shown();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        state->setCurrentScreen(step.screen);
        bar->actions.clear();
        step.happen(*windowSystem, *bar);
        EXPECT_TRUE(bar->actions.empty()) << "handled a turn later";
        executor.runUntilIdle();
        EXPECT_EQ(controller->windowLevel(), step.level);
        EXPECT_EQ(bar->actions, step.raised ? std::vector<std::string> { "order front" } : std::vector<std::string> {});
        EXPECT_EQ(std::count(bar->actions.begin(), bar->actions.end(), "make key"), 0) << "never takes the keyboard";
    }
}

TEST_F(OverlayController, TheDevicePreviewRaisesTheTooltipLevelAndTheBarKeepsItsOwn)
{
    shown();
    controller->setWindowLevel(RecordingOverlayWindowControlling::aboveDevicePreviewLevel);
    EXPECT_EQ(controller->tooltipLevel(), 26);
    EXPECT_EQ(controller->windowLevel(), 24);
    controller->setWindowLevel(RecordingOverlayWindowControlling::floatingLevel);
    EXPECT_EQ(controller->tooltipLevel(), 3);
}

}
}

namespace kestrovane::recordingOverlayWindowControllerTests {

TEST_F(OverlayController, AConcealedBarStaysOffTheScreenUntilBroughtForwardAndGoesWhenThePointerThatCameOverItLeaves)
{
    auto& toolbar = state->toolbarPresentationState;
    toolbar.recordingOverlayConcealed = true;
    state->setCurrentScreen(AppScreen::recording);
    // Every way the bar is put up keeps it away.
    controller->show({ recordingDisplay, { 100, 200 } }, "recordingStartEvent");
    controller->refreshPlacement("screen_parameters_changed", nullptr);
    controller->restoreFrontmostWithoutActivation("frontGuard");
    executor.runUntilIdle();
    EXPECT_FALSE(controller->window().isVisible());
    EXPECT_EQ(controller->frontGuard(), nullptr);

    // Brought forward: it shows, and a pointer that only passes elsewhere leaves it.
    toolbar.recordingOverlayRevealed = true;
    controller->show({ recordingDisplay, { 100, 200 } }, "triggerShowToolbar");
    executor.runUntilIdle();
    EXPECT_TRUE(controller->window().isVisible());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&controller->window(), &leave);
    EXPECT_TRUE(controller->window().isVisible()) << "the pointer never came over it";

    // Over it and away again: it goes, until brought forward once more.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&controller->window(), &enter);
    EXPECT_TRUE(controller->window().isVisible());
    QApplication::sendEvent(&controller->window(), &leave);
    EXPECT_FALSE(controller->window().isVisible());
    EXPECT_FALSE(toolbar.recordingOverlayRevealed);
    controller->show({ recordingDisplay, { 100, 200 } }, "currentScreen->recording");
    EXPECT_FALSE(controller->window().isVisible());

    // A bar the recording does not conceal stays as the pointer comes and goes.
    toolbar.recordingOverlayConcealed = false;
    shown();
    QApplication::sendEvent(&controller->window(), &enter);
    QApplication::sendEvent(&controller->window(), &leave);
    EXPECT_TRUE(controller->window().isVisible());
}

}
