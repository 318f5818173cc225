#include "app/state/hotkeys/AppHotkeys.h"
#include "app/state/selection/AreaSelectionPresentationBridge.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "app/ui/home/view/tests/HomeViewFixture.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "app/ui/home/selection/HomeAreaSelectionSession.h"
#include "app/ui/home/pills/HomeToolbarPills.h"
#include "app/ui/home/view/HomeView.h"
#include "app/ui/home/view/HomeRecordingUnavailableNoticeView.h"
#include "app/ui/home/view/HomeViewRules.h"
#include "app/ui/home/overlay/OverlayPanel.h"
#include "app/ui/home/view/HomeHotkeyFailureNoticeView.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/support/ScreenshotFolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrovane::homeViewTests {

using namespace kestrovane::test;
using Mode = AppState::CaptureMode;
using Screen = ScreenCoordinateHelpers::Screen;
using Display = ScreenRecorderControl::AvailableDisplay;

const Screen left { 11, { 0, 0, 1000, 800 }, { 0, 0, 1000, 800 }, 1, true };
const Screen right { 12, { 1000, 0, 1000, 800 }, { 1000, 0, 1000, 800 }, 1, false };

TEST(HomeViewRules, TheScreenTileCapturesTheDisplayItLiesOnElseTheToolbarsElseTheMainOne)
{
    struct Row {
        const char* name;
        HomeViewRules::ToolbarPlace place;
        std::optional<std::uint32_t> display;
        std::optional<std::uint32_t> screenshotDisplay;
    };
    Screen unnumberedLeft = left;
    unnumberedLeft.displayID = 0;
    Screen unnumberedRight = right;
    unnumberedRight.displayID = 0;
    const Row rows[] = {
        { "the tile's centre on a screen", { { 1400, 20, 62, 50 }, Rect { 100, 10, 660, 66 }, 11, { left, right } }, 12, 12 },
        // The centre lies below both screens; the rectangle still reaches into the right one.
        { "the tile overlapping a screen", { { 1400, -40, 62, 50 }, std::nullopt, std::nullopt, { left, right } }, 12, 12 },
        { "no tile, the toolbar window's centre", { {}, Rect { 1200, 10, 660, 66 }, std::nullopt, { left, right } }, 12, 12 },
        { "no tile, the toolbar window's own screen", { {}, Rect { 5000, 10, 660, 66 }, 12, { left, right } }, 12, 12 },
        { "nothing known, the main screen", { {}, std::nullopt, std::nullopt, { right, left } }, 11, 11 },
        { "no screen number, one screen", { {}, std::nullopt, std::nullopt, { unnumberedLeft } }, std::nullopt, std::nullopt },
        { "no screen number, two screens", { {}, std::nullopt, std::nullopt, { unnumberedLeft, unnumberedRight } }, std::nullopt, std::nullopt },
        { "no screens", { { 1400, 20, 62, 50 }, Rect { 1200, 10, 660, 66 }, 12, {} }, std::nullopt, std::nullopt },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HomeViewRules::toolbarDisplayID(row.place), row.display);
        EXPECT_EQ(HomeViewRules::screenshotToolbarDisplayID(row.place), row.screenshotDisplay);
    }
    // With exactly one screen the screenshot takes its number even where the chain finds none.
    Screen only = left;
    EXPECT_EQ(HomeViewRules::screenshotToolbarDisplayID({ {}, std::nullopt, std::nullopt, { only } }), 11u);

    const HomeViewRules::ToolbarPlace onRight { { 1400, 20, 62, 50 }, std::nullopt, std::nullopt, { left, right } };
    const std::vector<Display> list { { 0, "Zero", false, {} }, { 12, "Right", false, {} }, { 12, "Right again", false, {} } };
    EXPECT_EQ(HomeViewRules::resolvedToolbarDisplay(list, onRight)->name, "Right");
    EXPECT_FALSE(HomeViewRules::resolvedToolbarDisplay(list, { {}, std::nullopt, std::nullopt, { unnumberedLeft } }));
    EXPECT_FALSE(HomeViewRules::resolvedToolbarDisplay({}, onRight));
}

TEST(HomeView, TheCancelKeysOfThePickersAreEscapeAndWWithTheCommandKey)
{
    struct Row {
        const char* name;
        OverlayKeyPress press;
        bool cancels;
    };
    const Row rows[] = {
        { "Escape", { Qt::Key_Escape, {}, "\x1b" }, true },
        { "Escape with Shift", { Qt::Key_Escape, Qt::ShiftModifier, "" }, true },
        { "Ctrl+W", { Qt::Key_W, Qt::ControlModifier, "\x17" }, true },
        { "Ctrl+Shift+W", { Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier, "" }, true },
        { "W alone", { Qt::Key_W, {}, "w" }, false },
        { "Ctrl+Q", { Qt::Key_Q, Qt::ControlModifier, "" }, false },
        { "no text", { Qt::Key_Shift, Qt::ShiftModifier, "" }, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HomeView::isOverlayCancelKeyEvent(row.press), row.cancels);
    }
}

struct HomeViewTest : ::testing::Test, HomeViewFixture {
    // The recorder's settings, as the view keeps them in step.
    Signal<> recorderWillChange;
    PublishedProperty<bool> recorderSystemAudio { recorderWillChange, false };
    PublishedProperty<bool> recorderKeystrokes { recorderWillChange, false };
    PublishedProperty<std::optional<std::string>> recorderError { recorderWillChange };
    PublishedProperty<bool> recorderNeedsArea { recorderWillChange, false };
    PublishedProperty<std::optional<std::string>> recorderWindowUnavailable { recorderWillChange };
    PublishedProperty<std::optional<std::string>> recorderScreenUnavailable { recorderWillChange };
    PublishedProperty<std::optional<std::string>> recorderScreenshotUnavailable { recorderWillChange };
    int desktopWindowRecordings = 0;
    std::vector<std::string> desktopWindowScreenshots;
    // The area picker the view opens, with no panels on screen and no pointer or key handling.
    std::shared_ptr<HomeAreaSelectionSession> areaSelection = [this] {
        HomeAreaSelectionSession::Services services;
        services.screens = [this] { return screens; };
        services.mouseLocation = [] { return Point { 500, 400 }; };
        services.snapCandidates = [](const std::vector<Screen>&) { return std::vector<AreaSelectionSnapCandidate> {}; };
        services.defaults = defaults;
        services.makePanel = [](const Screen&) { return std::unique_ptr<OverlayPanel> {}; };
        services.installMonitors = [](const HomeAreaSelectionSession::MonitorRequest&) { return HomeAreaSelectionSession::Monitors {}; };
        services.setArrowCursor = [] {};
        return HomeAreaSelectionSession::make(std::move(services));
    }();
    std::vector<Screen> screens { left, right };
    std::shared_ptr<TestWindow> toolbar = std::make_shared<TestWindow>(std::string(KestrovaneWindowID::main));
    std::vector<std::pair<std::uint32_t, std::string>> displayScreenshots;
    std::vector<std::pair<std::uint32_t, std::optional<std::string>>> displayRecordings;
    std::unique_ptr<HomeView> view;
    // Reduced motion, as the standard preference "ReduceMotion" of the view's defaults says.
    std::unique_ptr<MotionPreferences> motion = [this] {
        std::vector<std::unique_ptr<MotionPreferences::Source>> sources;
        sources.push_back(MotionPreferences::applicationPreference(defaults));
        return std::make_unique<MotionPreferences>(std::move(sources));
    }();

    void SetUp() override
    {
        lease.start([] {}).wait();
        preferences.defaults->set("hasCompletedOnboarding", true);
        state = makeState(hooks());
        toolbar->windowFrame = { 170, 40, 660, 66 };
        state->toolbarPresentationState.homeToolbarWindow = toolbar;
    }
    void TearDown() override
    {
        view.reset();
        areaSelection.reset();
        AreaSelectionPresentationBridge::activeAreaSelectionID.reset();
        AreaSelectionPresentationBridge::registrationID.reset();
        AreaSelectionPresentationBridge::presentAreaSelection = nullptr;
        AreaSelectionPresentationBridge::transferSelectionToPreviewTransition = nullptr;
        AreaSelectionPresentationBridge::dismissSelectionForOwnershipTransition = nullptr;
        AreaSelectionPresentationBridge::toolbarBootstrapVisibility = ToolbarBootstrapVisibility::none;
        AreaSelectionPresentationBridge::isCaptureFiring = false;
        AreaSelectionPresentationBridge::suppressToolbarRestore = false;
    }
    AppStateHooks hooks()
    {
        auto& log = flowSteps;
        AppStateHooks hooks;
        hooks.suspendScreenshotPreviewForCapture = [&log] {
            log.add("suspend preview");
            return true;
        };
        hooks.restoreSuspendedScreenshotPreview = [&log] { log.add("restore preview"); };
        hooks.dismissScreenshotPreview = [&log] { log.add("dismiss preview"); };
        return hooks;
    }
    void makeView(bool withCaptures = true)
    {
        HomeView::Services services;
        services.defaults = defaults;
        services.recorder = { &recorderSystemAudio, &recorderKeystrokes, &recorderError, nullptr };
        services.recorder.needsAreaSelection = &recorderNeedsArea;
        services.recorder.windowCaptureUnavailable = &recorderWindowUnavailable;
        services.recorder.screenCaptureUnavailable = &recorderScreenUnavailable;
        services.recorder.screenshotUnavailable = &recorderScreenshotUnavailable;
        services.areaSelection = areaSelection;
        services.screens = [this] { return screens; };
        services.tile.executor = &executor;
        services.motion = motion.get();
        if (withCaptures) {
            services.capture.captureDisplayScreenshot = [this](std::uint32_t display, ScreenshotLatencyTrace trace) {
                displayScreenshots.push_back({ display, std::string(rawValue(trace.kind)) + ":" + std::to_string(trace.id.size()) });
            };
            services.capture.startDisplayRecording = [this](std::uint32_t display, std::optional<std::string> name) {
                displayRecordings.push_back({ display, name });
            };
            services.capture.startWindowRecordingChosenByDesktop = [this] { ++desktopWindowRecordings; };
            services.capture.captureWindowChosenByDesktop = [this](ScreenshotLatencyTrace trace) { desktopWindowScreenshots.emplace_back(rawValue(trace.kind)); };
        }
        view = std::make_unique<HomeView>(state, std::move(services));
        view->show();
        executor.runUntilIdle();
    }
    std::optional<std::int64_t> stored(const char* key) const { return defaults->integerValue(key); }
    // A state like the fixture's on another recovery lease.
    std::shared_ptr<AppState> stateWithLease(SharedRecoveryProcessLease& lease)
    {
        AppState::Environment withLease { executor, workers, clock, lease, alerts, editorWindows, revealer, launchRecord, preferences.defaults,
            rescue, hooks() };
        withLease.recoveryReviewStore = environment().recoveryReviewStore;
        withLease.makeScreenRecorder = [this] { return screenRecorder; };
        withLease.makeCaptureFlowCoordinator = [this](std::weak_ptr<AppState>) { return std::make_shared<LoggingCaptureFlow>(flowSteps); };
        return AppState::make(std::move(withLease));
    }
    // The recorder's area request, as the recorder publishes it and as the state's gates read it.
    void requestArea(bool needed)
    {
        screenRecorder->areaSelectionNeeded = needed;
        recorderNeedsArea.set(needed);
        executor.runUntilIdle();
    }
    // The toolbar shown and hidden through its controller, on the step log.
    std::shared_ptr<RecordingHomeWindowController> toolbarController()
    {
        auto controller = std::make_shared<RecordingHomeWindowController>(toolbar, &flowSteps);
        state->toolbarPresentationState.homeWindowController = controller;
        return controller;
    }
};

TEST_F(HomeViewTest, TheCaptureSettingsKeepTheRecorderInStepAlsoWhenAnotherWriterChangesThem)
{
    makeView();
    // On showing, the recorder takes the stored settings.
    EXPECT_FALSE(recorderSystemAudio.get());
    EXPECT_TRUE(recorderKeystrokes.get());
    view->pillsInputs().onToggleSystemAudio();
    EXPECT_EQ(defaults->boolValue("capturesSystemAudio"), true);
    EXPECT_TRUE(recorderSystemAudio.get());
    // The settings window writes.
    defaults->set("recording.keystrokes.enabled", false);
    defaults->set("capturesSystemAudio", false);
    executor.runUntilIdle();
    EXPECT_FALSE(recorderKeystrokes.get());
    EXPECT_FALSE(recorderSystemAudio.get());
    EXPECT_FALSE(view->pills().inputs().capturesSystemAudio);
    // A microphone input stored as something other than text counts as none.
    defaults->set("recording.microphone.deviceUniqueID", std::int64_t { 4 });
    EXPECT_EQ(view->pillsInputs().selectedMicrophoneDeviceID, "");
    view->pillsInputs().onSelectMicrophoneDevice("alsa_input.usb");
    EXPECT_EQ(view->pillsInputs().selectedMicrophoneDeviceID, "alsa_input.usb");
}

TEST_F(HomeViewTest, CountdownsOutsideTheOptionsBecomeZeroOnShowingAndWheneverTheyAreWritten)
{
    struct Row {
        const char* name;
        std::optional<DefaultsValue> stored;
        std::int64_t shown;
    };
    const Row rows[] = {
        { "none stored", std::nullopt, 0 },
        { "3", DefaultsValue(std::int64_t { 3 }), 3 },
        { "5", DefaultsValue(std::int64_t { 5 }), 5 },
        { "10", DefaultsValue(std::int64_t { 10 }), 0 },
        { "negative", DefaultsValue(std::int64_t { -3 }), 0 },
        { "huge", DefaultsValue(std::numeric_limits<std::int64_t>::max()), 0 },
        { "a fraction", DefaultsValue(3.5), 0 },
        { "text", DefaultsValue("3"), 0 },
        { "a Boolean", DefaultsValue(true), 0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        view.reset();
        for (const char* key : { "recordingStartDelaySeconds", "screenshotStartDelaySeconds" }) {
            defaults->remove(key);
            if (row.stored)
                defaults->set(key, *row.stored);
        }
        makeView();
        EXPECT_EQ(stored("recordingStartDelaySeconds"), row.shown);
        EXPECT_EQ(stored("screenshotStartDelaySeconds"), row.shown);
    }
    // While shown: another writer's 10 is reset at once; a choice outside the options stores 0.
    defaults->set("recordingStartDelaySeconds", std::int64_t { 10 });
    executor.runUntilIdle();
    EXPECT_EQ(stored("recordingStartDelaySeconds"), 0);
    view->pillsInputs().onSelectScreenshotStartDelay(3);
    EXPECT_EQ(stored("screenshotStartDelaySeconds"), 3);
    view->pillsInputs().onSelectScreenshotStartDelay(4);
    EXPECT_EQ(stored("screenshotStartDelaySeconds"), 0);
    view->pillsInputs().onSelectRecordingStartDelay(5);
    executor.runUntilIdle();
    EXPECT_EQ(view->pills().inputs().recordingStartDelaySeconds, 5);
}

TEST_F(HomeViewTest, AModeSwitchPinsTheToolbarUntilItsOwnResetAndIsRefusedWhileACaptureIsUnderWay)
{
    makeView();
    auto& placement = state->toolbarPresentationState;
    EXPECT_EQ(view->homeToolbarWidth(), 660);
    view->pills().inputs().onSelectVideoMode();
    EXPECT_EQ(state->captureMode.get(), Mode::video);
    EXPECT_EQ(placement.homeToolbarOriginXAnchor, 170);
    EXPECT_EQ(placement.homeToolbarPositionAnchor, (HomeToolbarPlacement::PositionAnchor { 170, 40 }));
    EXPECT_EQ(view->homeToolbarWidth(), 802);
    clock.advance(0.2);
    executor.runUntilIdle();
    toolbar->windowFrame = { 100, 40, 802, 66 };
    view->selectCaptureMode(Mode::screenshot);
    EXPECT_EQ(placement.homeToolbarOriginXAnchor, 100);
    // The first switch's reset comes and does nothing; the second's clears the anchors.
    clock.advance(0.2);
    executor.runUntilIdle();
    EXPECT_EQ(placement.homeToolbarOriginXAnchor, 100);
    clock.advance(0.2);
    executor.runUntilIdle();
    EXPECT_FALSE(placement.homeToolbarOriginXAnchor);
    EXPECT_FALSE(placement.homeToolbarPositionAnchor);

    // Refused: the mode already chosen, an open selection, a recording waiting for its area.
    placement.homeToolbarOriginXAnchor = 7;
    view->selectCaptureMode(Mode::screenshot);
    AreaSelectionPresentationBridge::activeAreaSelectionID = Uuid::random();
    view->selectCaptureMode(Mode::video);
    AreaSelectionPresentationBridge::activeAreaSelectionID.reset();
    screenRecorder->areaSelectionNeeded = true;
    view->selectCaptureMode(Mode::video);
    EXPECT_EQ(state->captureMode.get(), Mode::screenshot);
    EXPECT_EQ(placement.homeToolbarOriginXAnchor, 7);
    screenRecorder->areaSelectionNeeded = false;

    state->betaUpdateAvailable.set(true);
    EXPECT_EQ(view->homeToolbarWidth(), 736);
    view->selectCaptureMode(Mode::video);
    EXPECT_EQ(view->homeToolbarWidth(), 878);
    executor.runUntilIdle();
    EXPECT_FALSE(view->pills().inputs().isScreenshotMode);
    EXPECT_TRUE(view->pills().inputs().betaUpdateAvailable);
}

TEST_F(HomeViewTest, WhereThePortalCastsNoSingleWindowTheWindowTileIsUnavailableAndSaysWhy)
{
    const std::string reason = "This desktop\u2019s screen sharing portal can\u2019t share a single window: choose Screen or Area instead.";
    makeView();
    auto* window = view->findChild<QAbstractButton*>("home_capture_window");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(window->toolTip().isEmpty());
    recorderWindowUnavailable.set(reason);
    executor.runUntilIdle();
    EXPECT_FALSE(window->isEnabled());
    EXPECT_EQ(window->toolTip().toStdString(), reason);
    EXPECT_EQ(window->accessibleDescription().toStdString(), reason);
    // Screen and Area stay.
    EXPECT_TRUE(view->findChild<QAbstractButton*>("home_capture_display")->isEnabled());
    EXPECT_TRUE(view->findChild<QAbstractButton*>("home_capture_area")->isEnabled());
    recorderWindowUnavailable.set(std::nullopt);
    executor.runUntilIdle();
    EXPECT_TRUE(window->isEnabled());
}

TEST_F(HomeViewTest, WhereNothingCanBeRecordedTheToolbarSaysWhyInOneLineAndOffersItsScreenshots)
{
    const std::string reason
        = "This desktop\u2019s xdg-desktop-portal offers no screen sharing: install xdg-desktop-portal-wlr, then reopen Kestrovane to record the screen.";
    makeView();
    view->selectCaptureMode(Mode::video);
    executor.runUntilIdle();
    ASSERT_FALSE(view->pills().inputs().isScreenshotMode);
    auto* notice = view->recordingUnavailableNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible());
    const int pillsTop = view->pills().y();

    recorderScreenUnavailable.set(reason);
    executor.runUntilIdle();
    // The toolbar takes screenshots; Record stays in its place, unavailable, saying why.
    EXPECT_TRUE(view->pills().inputs().isScreenshotMode);
    auto* record = view->findChild<QAbstractButton*>("home_mode_record");
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->isVisible());
    EXPECT_FALSE(record->isEnabled());
    EXPECT_EQ(record->toolTip().toStdString(), reason);
    EXPECT_EQ(record->accessibleDescription().toStdString(), reason);
    view->selectCaptureMode(Mode::video);
    executor.runUntilIdle();
    EXPECT_TRUE(view->pills().inputs().isScreenshotMode);
    // The one line above the controls.
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->objectName(), "home_recordingUnavailableNotice");
    auto* line = view->findChild<QLabel*>("home_recordingUnavailable_reason");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text().toStdString(), reason);
    EXPECT_GT(view->pills().y(), pillsTop);
    EXPECT_GE(view->pills().y(), notice->geometry().bottom());
    // No window can be cast without the portal; Screen and Area shots go through its Screenshot portal.
    EXPECT_FALSE(view->findChild<QAbstractButton*>("home_capture_window")->isEnabled());
    EXPECT_TRUE(view->findChild<QAbstractButton*>("home_capture_display")->isEnabled());
    EXPECT_TRUE(view->findChild<QAbstractButton*>("home_capture_area")->isEnabled());
    QTest::mouseClick(view->findChild<QAbstractButton*>("home_capture_display"), Qt::LeftButton);
    executor.runUntilIdle();
    EXPECT_EQ(displayScreenshots.size(), 1u);
    view->grab().save(QString::fromStdString((test::screenshotFolder() / "home-recording-unavailable.png").string()));

    // Where the desktop can record again, the line goes and Record comes back.
    recorderScreenUnavailable.set(std::nullopt);
    executor.runUntilIdle();
    EXPECT_FALSE(notice->isVisible());
    EXPECT_TRUE(record->isEnabled());
    EXPECT_EQ(view->pills().y(), pillsTop);
}

TEST_F(HomeViewTest, WhereNeitherRecordingNorScreenshotsCanBeMadeTheShotsAreUnavailableAndTheLineSaysWhy)
{
    const std::string reason = "No xdg-desktop-portal answers on this desktop\u2019s session bus: install xdg-desktop-portal and your "
                               "desktop\u2019s portal backend, then reopen Kestrovane to record the screen or take screenshots.";
    makeView();
    executor.runUntilIdle();
    recorderScreenUnavailable.set(reason);
    recorderScreenshotUnavailable.set(reason);
    executor.runUntilIdle();
    ASSERT_TRUE(view->pills().inputs().isScreenshotMode);
    auto* line = view->findChild<QLabel*>("home_recordingUnavailable_reason");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(view->recordingUnavailableNotice()->isVisible());
    EXPECT_EQ(line->text().toStdString(), reason);
    // Every Shot entry is there, unavailable, and says why; a click takes nothing.
    for (const char* name : { "home_capture_display", "home_capture_window", "home_capture_area", "home_mode_record" }) {
        SCOPED_TRACE(name);
        auto* entry = view->findChild<QAbstractButton*>(name);
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->isVisible());
        EXPECT_FALSE(entry->isEnabled());
        EXPECT_EQ(entry->toolTip().toStdString(), reason);
        EXPECT_EQ(entry->accessibleDescription().toStdString(), reason);
        QTest::mouseClick(entry, Qt::LeftButton);
    }
    executor.runUntilIdle();
    EXPECT_TRUE(displayScreenshots.empty());
    EXPECT_FALSE(recorderNeedsArea.get());
    view->grab().save(QString::fromStdString((test::screenshotFolder() / "home-screenshots-unavailable.png").string()));

    // Where a Screenshot portal comes, Screen and Area take their pictures again and say nothing.
    recorderScreenshotUnavailable.set(std::nullopt);
    executor.runUntilIdle();
    for (const char* name : { "home_capture_display", "home_capture_area" }) {
        SCOPED_TRACE(name);
        auto* entry = view->findChild<QAbstractButton*>(name);
        EXPECT_TRUE(entry->isEnabled());
        EXPECT_EQ(entry->toolTip().toStdString(), "");
    }
    EXPECT_FALSE(view->findChild<QAbstractButton*>("home_capture_window")->isEnabled());
}

TEST_F(HomeViewTest, WhereTheDesktopChoosesWindowsAWindowCaptureGoesToItsDialogNotToOurPicker)
{
    struct Case {
        const char* name;
        Mode mode;
        bool desktopChooses;
        int desktopRecordings;
        std::vector<std::string> desktopScreenshots;
        bool pickerRuns;
    };
    const std::vector<Case> cases {
        { "a recording on a Wayland desktop's portal", Mode::video, true, 1, {}, false },
        { "a screenshot on a Wayland desktop's portal", Mode::screenshot, true, 0, { "window" }, false },
        { "a recording on X11: our picker", Mode::video, false, 0, {}, true },
        { "a screenshot on X11: our picker", Mode::screenshot, false, 0, {}, true },
    };
    makeView();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        state->captureMode.set(testCase.mode);
        executor.runUntilIdle();
        desktopWindowRecordings = 0;
        desktopWindowScreenshots.clear();
        screenRecorder->choosesWindowsThroughDesktop = testCase.desktopChooses;
        QTest::mouseClick(view->findChild<QAbstractButton*>("home_capture_window"), Qt::LeftButton);
        executor.runUntilIdle();
        EXPECT_EQ(desktopWindowRecordings, testCase.desktopRecordings);
        EXPECT_EQ(desktopWindowScreenshots, testCase.desktopScreenshots);
        EXPECT_EQ(view->windowSelection().selectionID().has_value(), testCase.pickerRuns);
        view->windowSelection().handleHomeExit(*state);
        // The picker's panels and monitors go on the next turn of the toolkit's loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(HomeViewTest, AScreenshotOfTheScreenTakesTheToolbarsDisplayOrSaysTheScreenIsNotFound)
{
    makeView();
    view->pills().inputs().onDisplayButtonFrameChange({ 1400.4, 20, 62, 50 });
    EXPECT_EQ(view->displayButtonScreenFrame(), (Rect { 1400, 20, 63, 50 }));
    flowSteps.take();
    view->selectDisplay();
    ASSERT_EQ(displayScreenshots.size(), 1u);
    EXPECT_EQ(displayScreenshots[0], (std::pair<std::uint32_t, std::string> { 12, "display:8" }));
    EXPECT_EQ(flowSteps.take(), std::vector<std::string> { "suspend preview" });
    EXPECT_EQ(state->screenshotSelectionTrigger, AppState::ScreenshotTrigger::toolbar);

    // No screen tells its number: the preview comes back and the user is told.
    for (auto& screen : screens)
        screen.displayID = 0;
    view->selectDisplay();
    EXPECT_EQ(displayScreenshots.size(), 1u);
    EXPECT_EQ(flowSteps.take(), (std::vector<std::string> { "suspend preview", "restore preview" }));
    EXPECT_EQ(takeQueuedErrors(), std::vector<std::string> { "Screen not found" });
}

TEST_F(HomeViewTest, ARecordingOfTheScreenLoadsTheDisplaysWhenTheToolbarsCannotBeReadAndIgnoresClicksMeanwhile)
{
    for (auto& screen : screens)
        screen.displayID = 0;
    state->captureMode.set(Mode::video);
    makeView();
    screenRecorder->holdsDisplays = true;
    struct Row {
        const char* name;
        std::vector<Display> displays;
        std::exception_ptr error;
        bool gateClosesMeanwhile;
        std::vector<std::pair<std::uint32_t, std::optional<std::string>>> recorded;
        std::vector<std::string> errors;
    };
    const Row rows[] = {
        { "one display", { { 21, "Studio", true, {} } }, nullptr, false, { { 21, std::string("Studio") } }, {} },
        { "two displays", { { 21, "A", true, {} }, { 22, "B", false, {} } }, nullptr, false, {}, { "Screen not found" } },
        { "an empty list", {}, nullptr, false, {}, { "Screen not found" } },
        { "a failure", {}, std::make_exception_ptr(std::runtime_error("The displays could not be listed.")), false, {},
            { "The displays could not be listed." } },
        { "a gate closing during the wait", { { 21, "Studio", true, {} } }, nullptr, true, {}, {} },
        { "a failure after the gate closed", {}, std::make_exception_ptr(std::runtime_error("Gone")), true, {}, {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        displayRecordings.clear();
        screenRecorder->heldDisplays.clear();
        view->selectDisplay();
        ASSERT_EQ(screenRecorder->heldDisplays.size(), 1u);
        EXPECT_TRUE(view->isLoadingContent());
        executor.runUntilIdle();
        EXPECT_TRUE(view->pills().inputs().isLoadingContent);
        // Screen, Window and Area do nothing while the list loads.
        view->selectDisplay();
        view->selectArea();
        view->selectWindow();
        EXPECT_EQ(screenRecorder->heldDisplays.size(), 1u);
        EXPECT_FALSE(view->windowSelection().selectionID());
        if (row.gateClosesMeanwhile)
            screenRecorder->areaSelectionNeeded = true;
        auto answer = std::move(screenRecorder->heldDisplays.front());
        row.error ? answer(std::nullopt, row.error) : answer(row.displays, nullptr);
        EXPECT_FALSE(view->isLoadingContent());
        EXPECT_EQ(displayRecordings, row.recorded);
        EXPECT_EQ(takeQueuedErrors(), row.errors);
        screenRecorder->areaSelectionNeeded = false;
    }
}

TEST_F(HomeViewTest, WithoutCapturesGivenARecordClickOnTheScreenStartsTheToolbarsDisplayThroughTheStartSlot)
{
    makeView(false);
    state->captureMode.set(Mode::video);
    executor.runUntilIdle();
    view->selectDisplay();
    // Admitted at once: the slot held for a screen recording, the toolbar's display asked for next.
    EXPECT_EQ(state->recordingGates().pendingRecordingStartSource.get(), AppState::RecordingStartSource::screen);
    EXPECT_TRUE(screenRecorder->calls.empty());
    executor.runUntilIdle();
    // No countdown stored: the recorder prepares, then starts the display the toolbar lies on, with no
    // keystroke override.
    const std::vector<std::string> started { "begin preparing", "start display 11 name=none keystrokes=none" };
    EXPECT_EQ(screenRecorder->calls, started);
    EXPECT_TRUE(takeQueuedErrors().empty());
    // A second click while the first start holds the slot starts nothing more.
    view->selectDisplay();
    executor.runUntilIdle();
    EXPECT_EQ(screenRecorder->calls, started);
}

TEST_F(HomeViewTest, WithoutCapturesGivenTheTargetsUseTheViewsOwnAndAnAreaClickAsksForTheAreaPicker)
{
    makeView(false);
    view->selectDisplay();
    executor.runUntilIdle();
    // The view's own display screenshot owns the pending screenshot and counts down.
    EXPECT_TRUE(takeQueuedErrors().empty());
    EXPECT_TRUE(state->screenshotCaptureSession().delayedScreenshotSessionID.has_value());
    EXPECT_EQ(countdown->runs.size(), 1u);
    state->screenshotCaptureSession().cancelDelayedScreenshot(DelayedScreenshotCancellationContext::ownershipTransition);
    flowSteps.take();
    view->selectArea();
    EXPECT_EQ(flowSteps.take(), std::vector<std::string> { "trigger area ui" });

    // A lease that is not ready stops every target with its message.
    SharedRecoveryProcessLease unstarted { storageRoot() / "other", SharedRecoveryProcessLease::sharedLockFilename };
    view.reset();
    state = stateWithLease(unstarted);
    makeView(false);
    flowSteps.take();
    view->selectArea();
    EXPECT_TRUE(flowSteps.take().empty());
    EXPECT_EQ(takeQueuedErrors().size(), 1u);
}

TEST_F(HomeViewTest, TheRecordersErrorIsShownOnceFromTheTimeTheViewShows)
{
    recorderError.set(std::string("The recorder stopped."));
    makeView();
    EXPECT_EQ(takeQueuedErrors(), std::vector<std::string> { "The recorder stopped." });
    recorderError.set(std::string("The recorder stopped."));
    executor.runUntilIdle();
    EXPECT_TRUE(takeQueuedErrors().empty());
    recorderError.set(std::string("No sound server."));
    executor.runUntilIdle();
    EXPECT_EQ(takeQueuedErrors(), std::vector<std::string> { "No sound server." });
    recorderError.set(std::string());
    executor.runUntilIdle();
    EXPECT_TRUE(takeQueuedErrors().empty());
}

TEST_F(HomeViewTest, RemovingTheViewEndsWhatItStartedAndDismissesThePreviewAtHome)
{
    namespace Bridge = AreaSelectionPresentationBridge;
    makeView();
    requestArea(true);
    ASSERT_TRUE(Bridge::activeAreaSelectionID);
    // A newer view registered meanwhile: its hooks are its own and stay.
    int newerSettles = 0;
    const Uuid newer = Uuid::random();
    Bridge::registrationID = newer;
    Bridge::dismissSelectionForOwnershipTransition = [&newerSettles] { ++newerSettles; };
    flowSteps.take();
    view.reset();
    // The view's own pick is discarded: the preview it suspended is dismissed, the request withdrawn.
    EXPECT_FALSE(Bridge::activeAreaSelectionID);
    EXPECT_FALSE(screenRecorder->areaSelectionNeeded);
    EXPECT_EQ(newerSettles, 0);
    EXPECT_EQ(Bridge::registrationID, newer);
    EXPECT_TRUE(Bridge::dismissSelectionForOwnershipTransition);
    const auto steps = flowSteps.take();
    EXPECT_NE(std::find(steps.begin(), steps.end(), "cancel hot-key, hidden"), steps.end());
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "dismiss preview"), 2);
    EXPECT_EQ(steps.back(), "dismiss preview");
}

TEST_F(HomeViewTest, OnceShownTheViewInstallsItsAreaPickerInTheRegistryAndRemovesItWhenItGoes)
{
    namespace Bridge = AreaSelectionPresentationBridge;
    HomeView::Services services;
    services.defaults = defaults;
    services.areaSelection = areaSelection;
    services.screens = [this] { return screens; };
    services.recorder.needsAreaSelection = &recorderNeedsArea;
    view = std::make_unique<HomeView>(state, std::move(services));
    // Not yet on screen: not registered, and deaf to the recorder's request.
    requestArea(true);
    EXPECT_FALSE(Bridge::registrationID);
    EXPECT_FALSE(Bridge::presentAreaSelection);
    EXPECT_FALSE(Bridge::activeAreaSelectionID);
    screenRecorder->areaSelectionNeeded = false;
    view->show();
    EXPECT_EQ(Bridge::registrationID, view->selectionBridgeRegistrationID());
    ASSERT_TRUE(Bridge::presentAreaSelection);
    EXPECT_TRUE(Bridge::transferSelectionToPreviewTransition);
    EXPECT_TRUE(Bridge::dismissSelectionForOwnershipTransition);

    // The hook opens the picker only for a pending request.
    Bridge::presentAreaSelection();
    EXPECT_FALSE(Bridge::activeAreaSelectionID);
    screenRecorder->areaSelectionNeeded = true;
    Bridge::presentAreaSelection();
    EXPECT_EQ(Bridge::activeAreaSelectionID, areaSelection->selectionID());
    EXPECT_TRUE(Bridge::activeAreaSelectionID);

    view.reset();
    EXPECT_FALSE(Bridge::registrationID);
    EXPECT_FALSE(Bridge::presentAreaSelection);
    EXPECT_FALSE(Bridge::transferSelectionToPreviewTransition);
    EXPECT_FALSE(Bridge::dismissSelectionForOwnershipTransition);
    EXPECT_FALSE(Bridge::activeAreaSelectionID);
}

TEST_F(HomeViewTest, TheRecordersAreaRequestOpensOnePickerForTheModeAndALeaseNotReadyShowsItsError)
{
    namespace Bridge = AreaSelectionPresentationBridge;
    makeView();
    const auto controller = toolbarController();
    flowSteps.take();
    // Screenshot mode: the preview is suspended and the toolbar hidden for the pick.
    requestArea(true);
    const auto first = Bridge::activeAreaSelectionID;
    ASSERT_TRUE(first);
    EXPECT_EQ(flowSteps.take(), (std::vector<std::string> { "cancel countdown", "suspend preview", "hide toolbar" }));
    // A second request while it is on screen opens no second picker.
    requestArea(true);
    EXPECT_EQ(Bridge::activeAreaSelectionID, first);
    EXPECT_TRUE(flowSteps.take().empty());
    Bridge::dismissSelectionForOwnershipTransition();
    EXPECT_FALSE(Bridge::activeAreaSelectionID);
    EXPECT_EQ(flowSteps.take(), std::vector<std::string> { "dismiss preview" });

    // Recording mode: the pick owns a preview transition until it ends.
    state->captureMode.set(Mode::video);
    requestArea(true);
    EXPECT_TRUE(Bridge::activeAreaSelectionID);
    EXPECT_TRUE(state->screenshotCaptureSession().screenshotPreviewTransitionID);
    EXPECT_TRUE(areaSelection->ownsPreview());
    Bridge::dismissSelectionForOwnershipTransition();
    EXPECT_FALSE(areaSelection->ownsPreview());

    // A request with the lease not ready opens nothing and shows the lease's error.
    SharedRecoveryProcessLease unstarted { storageRoot() / "other", SharedRecoveryProcessLease::sharedLockFilename };
    view.reset();
    requestArea(false);
    state = stateWithLease(unstarted);
    makeView();
    takeQueuedErrors();
    requestArea(true);
    EXPECT_FALSE(Bridge::activeAreaSelectionID);
    EXPECT_EQ(takeQueuedErrors().size(), 1u);
}

// How the end of the recorder's request settles a pick on screen.
TEST_F(HomeViewTest, TheEndOfTheAreaRequestSettlesThePickAndShowsTheToolbarOnlyWhenThePickHadHiddenIt)
{
    namespace Bridge = AreaSelectionPresentationBridge;
    struct Case {
        const char* name;
        bool toolbarVisible;
        bool suppressToolbarRestore;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        { "visible toolbar", true, false, { "restore preview", "present toolbar" } },
        { "hidden toolbar", false, false, { "restore preview" } },
        { "restore suppressed", true, true, { "restore preview" } },
    };
    makeView();
    const auto controller = toolbarController();
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        toolbar->visible = row.toolbarVisible;
        requestArea(true);
        ASSERT_TRUE(Bridge::activeAreaSelectionID);
        flowSteps.take();
        controller->shows.clear();
        Bridge::suppressToolbarRestore = row.suppressToolbarRestore;
        requestArea(false);
        EXPECT_FALSE(Bridge::activeAreaSelectionID);
        EXPECT_FALSE(Bridge::suppressToolbarRestore);
        EXPECT_EQ(flowSteps.take(), row.steps);
        if (!controller->shows.empty()) {
            EXPECT_EQ(controller->shows.back(), (std::pair { false, HomeToolbarDisplayIntent::current() }));
        }
    }
    // The end of a request with nothing on screen settles nothing.
    requestArea(false);
    EXPECT_TRUE(flowSteps.take().empty());
}

TEST_F(HomeViewTest, AHandOverToAPreviewTransitionRestoresWhatThePickHidAndADismissalDiscardsIt)
{
    namespace Bridge = AreaSelectionPresentationBridge;
    makeView();
    const auto controller = toolbarController();
    requestArea(true);
    flowSteps.take();
    Bridge::transferSelectionToPreviewTransition();
    EXPECT_FALSE(Bridge::activeAreaSelectionID);
    EXPECT_EQ(flowSteps.take(), (std::vector<std::string> { "restore preview", "present toolbar" }));

    toolbar->visible = true;
    screenRecorder->areaSelectionNeeded = true;
    Bridge::presentAreaSelection();
    ASSERT_TRUE(Bridge::activeAreaSelectionID);
    flowSteps.take();
    Bridge::dismissSelectionForOwnershipTransition();
    EXPECT_FALSE(Bridge::activeAreaSelectionID);
    EXPECT_FALSE(screenRecorder->areaSelectionNeeded);
    EXPECT_EQ(flowSteps.take(), std::vector<std::string> { "dismiss preview" });
}

TEST_F(HomeViewTest, TheShortcutFailureNoticeShowsAboveThePillsWhileAShortcutIsMissing)
{
    defaults->set("ReduceMotion", true);
    makeView();
    auto* notice = view->hotkeyFailureNotice();
    auto* fade = static_cast<QGraphicsOpacityEffect*>(notice->graphicsEffect());
    EXPECT_FALSE(notice->isVisible());
    EXPECT_EQ(view->pills().y(), 0);
    state->hotkeys().failedActions().set({ HotkeyManager::Action::areaScreenshot });
    executor.runUntilIdle();
    // Under reduced motion it is there at once, over the toolbar's width, the pills below it.
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(fade->opacity(), 1);
    EXPECT_EQ(notice->geometry(), QRect(0, 0, 660, HomeHotkeyFailureNoticeView::noticeHeight));
    EXPECT_EQ(view->pills().y(), HomeView::hotkeyNoticeInset);
    state->hotkeys().failedActions().set({});
    executor.runUntilIdle();
    EXPECT_FALSE(notice->isVisible());
    EXPECT_EQ(view->pills().y(), 0);

    // With motion it fades in from a little above its place.
    defaults->set("ReduceMotion", false);
    state->hotkeys().failedActions().set({ HotkeyManager::Action::showToolbar });
    executor.runUntilIdle();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_LT(fade->opacity(), 1);
    EXPECT_LT(notice->y(), 0);
}

}
