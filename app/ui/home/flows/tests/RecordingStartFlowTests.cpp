#include "app/state/flows/screenshots/ScreenshotFlow.h"
#include "app/ui/home/flows/RecordingStartFlow.h"

#include "app/state/hotkeys/AppHotkeys.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "app/state/windows/KestrovaneWindowID.h"

#include <gtest/gtest.h>

namespace kestrovane::recordingStartFlowTests {
namespace {

using Source = AppState::RecordingStartSource;
using Steps = std::vector<std::string>;

constexpr std::uint32_t mainDisplay = 1;
constexpr std::uint32_t sideDisplay = 2;

// The real state over scripted recorders, windows and preview; every step the start asks of them goes
// into one log, in order. The toolbar window sits on the side display, so the fallback display is
// that one; the pointer rests on the main display.
struct RecordingStart : ::testing::Test, test::AppStateFixture {
    std::shared_ptr<test::ScriptedWindowSystem> windows = std::make_shared<test::ScriptedWindowSystem>();
    std::shared_ptr<test::ScriptedWindowSystem::Window> toolbar;
    std::shared_ptr<test::RecordingHomeWindowController> controller;
    std::shared_ptr<test::LoggingOverlayController> overlay = std::make_shared<test::LoggingOverlayController>();
    struct Countdown {
        int seconds;
        std::uint32_t display;
        std::string note;
        std::function<void(bool)> done;
    };
    bool desktopHasTray = false;
    std::vector<Countdown> countdowns;
    // A visible preview that a display or device start hides.
    bool previewShown = true;
    std::vector<ScreenCoordinateHelpers::Screen> screens {
        { mainDisplay, { 0, 0, 1600, 1000 }, { 0, 0, 1600, 1000 }, 1, true },
        { sideDisplay, { 1600, 0, 1280, 800 }, { 1600, 200, 1280, 800 }, 1, false },
    };
    Point pointer { 400, 500 };
    std::shared_ptr<RecordingStartFlow> flow;

    RecordingStart()
    {
        lease.start([] {}).wait();
        preferences.defaults->set("hasCompletedOnboarding", true);
        windowSystem = windows;
        windows->displays = { { mainDisplay, screens[0].frame, screens[0].frame, 1 }, { sideDisplay, screens[1].frame, screens[1].frame, 1 } };
        reset();
    }

    // A new state, flow and toolbar, nothing logged yet.
    void reset()
    {
        if (toolbar)
            toolbar->close();
        countdowns.clear();
        previewShown = true;
        screenRecorder = std::make_shared<test::RecordingScreenRecorder>();
        deviceRecorder = std::make_shared<test::RecordingDeviceRecorder>();
        overlay->shown.clear();
        toolbar = windows->add(std::string(KestrovaneWindowID::main));
        toolbar->onScreen = windows->displays[1];
        controller = std::make_shared<test::RecordingHomeWindowController>(toolbar, &flowSteps);
        state = makeState(hooks());
        state->toolbarPresentationState.homeToolbarWindow = toolbar;
        state->toolbarPresentationState.homeWindowController = controller;
        flow = RecordingStartFlow::make(state,
            {
                .runCountdown = [this](int seconds, std::uint32_t display, const std::string& note, std::function<void(bool)> done) {
                    flowSteps.add("countdown " + std::to_string(seconds) + " on " + std::to_string(display));
                    countdowns.push_back({ seconds, display, note, std::move(done) });
                },
                .screens = [this] { return screens; },
                .mouseLocation = [this] { return pointer; },
                .desktopHasTray = [this] { return desktopHasTray; },
            });
        flowSteps.take();
    }

    AppStateHooks hooks()
    {
        AppStateHooks hooks;
        auto& log = flowSteps;
        hooks.suspendScreenshotPreviewForCapture = [this, &log] {
            if (!std::exchange(previewShown, false))
                return false;
            log.add("suspend preview");
            return true;
        };
        hooks.restoreSuspendedScreenshotPreview = [this, &log] {
            previewShown = true;
            log.add("restore preview");
        };
        // Whether the start still holds its slot as the preview goes tells the order of the two.
        hooks.dismissScreenshotPreview = [this, &log] {
            log.add(state->recordingGates().pendingRecordingStartSource.get() ? "dismiss preview, slot held" : "dismiss preview");
        };
        hooks.finishScreenshotSelection = [&log](bool hidden) { log.add(hidden ? "finish selection, toolbar hidden" : "finish selection"); };
        hooks.makeRecordingOverlayWindowController = [this, &log] {
            log.add("make overlay");
            return overlay;
        };
        hooks.currentScreenChanged = [this, &log](AppScreen previous) {
            if (previous != state->currentScreen())
                log.add(state->currentScreen() == AppScreen::home ? "screen home" : "screen recording");
        };
        return hooks;
    }

    StaticScreenshotWindowSnapshot pickerSnapshot()
    {
        toolbar->visible = false;
        return { toolbar, true, { 41 }, std::make_shared<test::LoggingSuppression>(flowSteps) };
    }

    // The area picker's preview transition, as it opens it: the preview hidden meanwhile.
    Uuid areaTransition()
    {
        const Uuid id = state->screenshotFlow().beginScreenshotPreviewTransition(false);
        previewShown = false;
        toolbar->visible = false;
        flowSteps.take();
        return id;
    }

    void setDelay(std::int64_t seconds) { preferences.defaults->set("recordingStartDelaySeconds", seconds); }
    bool slotHeld() const { return state->recordingGates().pendingRecordingStartSource.get().has_value(); }
};

std::exception_ptr failure(const std::string& message) { return std::make_exception_ptr(std::runtime_error(message)); }

TEST_F(RecordingStart, EveryStartCleansUpAsItsWayOutAsks)
{
    enum class Exit { refused, cancelled, threw, started };
    enum class Kind { display, window, area, device, desktopWindow };
    struct Case {
        const char* name;
        Kind kind;
        Exit exit;
        // From the click to the end, the countdown and the recorder's answer included.
        Steps steps;
        std::vector<std::string> recorderCalls;
        std::vector<std::string> errors;
        AppScreen screen;
    };
    const Steps displayAdmission { "suspend preview", "cancel countdown", "hide toolbar" };
    // The recording screen ends any hot-key or delayed screenshot.
    const Steps overlayUp { "make overlay", "cancel hot-key, hidden", "cancel countdown", "screen recording" };
    const Steps display { "begin preparing", "start display 2 name=Studio keystrokes=none" };
    const Steps window { "begin preparing", "start window 9001 crop=none keystrokes=none" };
    const Steps area { "begin preparing", "start area 100,200 640x480 display=none refresh=false keystrokes=none" };
    const Steps device { "start device card" };
    const Steps desktopWindow { "begin preparing", "start window chosen by the desktop keystrokes=none" };
    // No picker ran: the start hides the toolbar itself, and brings it back on the way home.
    const Steps desktopAdmission { "cancel countdown", "hide toolbar" };
    auto join = [](std::initializer_list<Steps> parts) {
        Steps all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const Steps shown = overlayUp;
    const std::vector<Case> cases {
        { "display refused", Kind::display, Exit::refused, { "suspend preview", "restore preview" }, {}, {}, AppScreen::home },
        { "display cancelled", Kind::display, Exit::cancelled, join({ displayAdmission, { "countdown 3 on 2", "restore preview", "present toolbar" } }),
            {}, {}, AppScreen::home },
        { "display threw", Kind::display, Exit::threw,
            join({ displayAdmission, shown, { "restore preview", "screen home", "present toolbar" } }), display, { "Display not found" },
            AppScreen::home },
        { "display started", Kind::display, Exit::started, join({ displayAdmission, shown, { "dismiss preview" } }), display, {},
            AppScreen::recording },

        { "device refused", Kind::device, Exit::refused, { "suspend preview", "restore preview" }, {}, {}, AppScreen::home },
        { "device cancelled", Kind::device, Exit::cancelled, join({ displayAdmission, { "countdown 3 on 2", "restore preview", "present toolbar" } }),
            {}, {}, AppScreen::home },
        { "device threw", Kind::device, Exit::threw, join({ displayAdmission, shown, { "restore preview", "screen home", "present toolbar" } }),
            device, { "The connected device is no longer available." }, AppScreen::home },
        { "device started", Kind::device, Exit::started, join({ displayAdmission, shown, { "dismiss preview" } }), device, {},
            AppScreen::recording },

        // The picker hid the toolbar and the preview; what it hid comes back, the toolbar with it.
        { "window refused", Kind::window, Exit::refused,
            { "present toolbar", "restore preview", "end suppression", "finish selection", "present toolbar" }, {}, {}, AppScreen::home },
        { "window cancelled", Kind::window, Exit::cancelled,
            { "cancel countdown", "countdown 3 on 1", "present toolbar", "restore preview", "end suppression", "finish selection", "present toolbar" },
            {}, {}, AppScreen::home },
        { "window threw", Kind::window, Exit::threw,
            join({ { "cancel countdown" }, shown,
                { "present toolbar", "restore preview", "end suppression", "finish selection", "screen home", "present toolbar" } }),
            window, { "Window not found" }, AppScreen::home },
        { "window started", Kind::window, Exit::started,
            join({ { "cancel countdown" }, shown, { "dismiss preview", "end suppression", "finish selection, toolbar hidden" } }), window, {},
            AppScreen::recording },

        { "desktop's window refused", Kind::desktopWindow, Exit::refused, {}, {}, {}, AppScreen::home },
        { "desktop's window cancelled", Kind::desktopWindow, Exit::cancelled, join({ desktopAdmission, { "countdown 3 on 1", "present toolbar" } }), {},
            {}, AppScreen::home },
        { "desktop's window threw", Kind::desktopWindow, Exit::threw, join({ desktopAdmission, shown, { "screen home", "present toolbar" } }),
            desktopWindow, { "The screen cast was refused." }, AppScreen::home },
        { "desktop's window started", Kind::desktopWindow, Exit::started, join({ desktopAdmission, shown }), desktopWindow, {}, AppScreen::recording },

        // The picker's preview transition: restored on the way home, dropped for the recording.
        { "area refused", Kind::area, Exit::refused, { "restore preview", "present toolbar" }, {}, {}, AppScreen::home },
        { "area cancelled", Kind::area, Exit::cancelled, { "cancel countdown", "countdown 3 on 1", "restore preview", "present toolbar" }, {}, {},
            AppScreen::home },
        { "area threw", Kind::area, Exit::threw, join({ { "cancel countdown" }, shown, { "restore preview", "screen home", "present toolbar" } }), area,
            { "The area is off every screen." }, AppScreen::home },
        { "area started", Kind::area, Exit::started, join({ { "cancel countdown" }, shown, { "dismiss preview, slot held" } }), area, {},
            AppScreen::recording },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        reset();
        setDelay(entry.exit == Exit::cancelled ? 3 : 0);
        state->screenshotSelectionTrigger = AppState::ScreenshotTrigger::hotkey;
        std::optional<Uuid> transition;
        if (entry.kind == Kind::area)
            transition = areaTransition();
        if (entry.exit == Exit::refused)
            state->recordingGates().isTemporaryRecordingCleanupInProgress.set(true);
        switch (entry.kind) {
        case Kind::display:
            flow->startDisplayRecording(sideDisplay, "Studio");
            break;
        case Kind::window:
            flow->startWindowRecordingByID(9001, pickerSnapshot(), true);
            break;
        case Kind::area:
            flow->startAreaRecording({ 100, 200, 640, 480 }, std::nullopt, true, *transition);
            break;
        case Kind::device:
            flow->startDeviceRecording("card");
            break;
        case Kind::desktopWindow:
            flow->startWindowRecordingChosenByDesktop();
            break;
        }
        executor.runUntilIdle();
        auto& pendingStarts = entry.kind == Kind::device ? deviceRecorder->pendingStarts : screenRecorder->pendingStarts;
        if (entry.exit == Exit::cancelled) {
            ASSERT_EQ(countdowns.size(), 1u);
            EXPECT_TRUE(slotHeld());
            EXPECT_EQ(state->isDeviceCaptureInFlight.get(), entry.kind == Kind::device);
            EXPECT_TRUE(overlay->shown.empty());
            EXPECT_EQ(state->currentScreen(), AppScreen::home);
            countdowns.back().done(false);
        } else if (entry.exit != Exit::refused) {
            EXPECT_TRUE(countdowns.empty());
            ASSERT_EQ(pendingStarts.size(), 1u);
            EXPECT_TRUE(slotHeld());
            EXPECT_EQ(state->isDeviceCaptureInFlight.get(), entry.kind == Kind::device);
            pendingStarts.back()(entry.exit == Exit::threw ? failure(entry.errors.front()) : nullptr);
        }
        executor.runUntilIdle();
        EXPECT_EQ(flowSteps.take(), entry.steps);
        auto calls = entry.kind == Kind::device ? deviceRecorder->calls : screenRecorder->calls;
        EXPECT_EQ(calls, entry.recorderCalls);
        EXPECT_EQ(takeQueuedErrors(), entry.errors);
        EXPECT_EQ(state->currentScreen(), entry.screen);
        EXPECT_FALSE(slotHeld());
        EXPECT_FALSE(state->isDeviceCaptureInFlight.get());
        EXPECT_EQ(screenRecorder->areaSelectionCancels, entry.kind == Kind::area && entry.exit != Exit::threw && entry.exit != Exit::started ? 1 : 0);
        if (entry.kind == Kind::window || entry.kind == Kind::desktopWindow) {
            EXPECT_EQ(state->screenshotSelectionTrigger, AppState::ScreenshotTrigger::toolbar);
        }
        if (entry.kind == Kind::device && entry.exit != Exit::refused) {
            EXPECT_EQ(state->activeDeviceUniqueID, std::optional<std::string>("card"));
        }
        const bool overlayShown = entry.exit == Exit::threw || entry.exit == Exit::started;
        ASSERT_EQ(overlay->shown.size(), overlayShown ? 1u : 0u);
        if (overlayShown) {
            const char* reasons[] = { "displayRecordingPreparing", "windowRecordingPreparing", "areaRecordingPreparing", "deviceRecordingPreparing",
                "windowRecordingPreparing" };
            EXPECT_EQ(overlay->shown.front().second, reasons[static_cast<int>(entry.kind)]);
            EXPECT_EQ(state->activeRecordingSource.get(), entry.kind == Kind::device ? AppState::RecordingSource::device : AppState::RecordingSource::screen);
        }
    }
}

TEST_F(RecordingStart, ADisplayOrDeviceStartThatMayNotBeginTouchesNothing)
{
    screenRecorder->recording = true;
    flow->startDisplayRecording(sideDisplay, std::nullopt);
    flow->startDeviceRecording("card");
    executor.runUntilIdle();
    // Not even the gate was asked: it would have ended the delayed screenshot's countdown.
    EXPECT_TRUE(flowSteps.take().empty());
    EXPECT_TRUE(previewShown);
    EXPECT_TRUE(toolbar->visible);
    EXPECT_FALSE(slotHeld());
    EXPECT_EQ(state->activeDeviceUniqueID, std::nullopt);
    EXPECT_TRUE(screenRecorder->calls.empty());
    EXPECT_TRUE(deviceRecorder->calls.empty());
}

TEST_F(RecordingStart, OnlyAStoredDelayOfThreeOrFiveCountsDown)
{
    struct Case {
        const char* name;
        std::optional<DefaultsValue> stored;
        std::optional<int> countdown;
    };
    const std::vector<Case> cases {
        { "none", std::nullopt, std::nullopt },
        { "zero", DefaultsValue(std::int64_t(0)), std::nullopt },
        { "three", DefaultsValue(std::int64_t(3)), 3 },
        { "five as a whole double", DefaultsValue(5.0), 5 },
        { "four", DefaultsValue(std::int64_t(4)), std::nullopt },
        { "negative", DefaultsValue(std::int64_t(-3)), std::nullopt },
        { "fraction", DefaultsValue(3.5), std::nullopt },
        { "text", DefaultsValue(std::string("3")), std::nullopt },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        reset();
        if (entry.stored)
            preferences.defaults->set("recordingStartDelaySeconds", *entry.stored);
        flow->startDisplayRecording(mainDisplay, std::nullopt);
        executor.runUntilIdle();
        if (entry.countdown) {
            ASSERT_EQ(countdowns.size(), 1u);
            EXPECT_EQ(countdowns.front().seconds, *entry.countdown);
            EXPECT_EQ(countdowns.front().display, mainDisplay);
            // The overlay and the recorder wait for the countdown.
            EXPECT_TRUE(overlay->shown.empty());
            EXPECT_TRUE(screenRecorder->pendingStarts.empty());
            countdowns.front().done(true);
            executor.runUntilIdle();
        } else {
            EXPECT_TRUE(countdowns.empty());
        }
        ASSERT_EQ(overlay->shown.size(), 1u);
        EXPECT_EQ(overlay->shown.front().first.targetDisplayID, mainDisplay);
        EXPECT_EQ(screenRecorder->pendingStarts.size(), 1u);
    }
}

TEST_F(RecordingStart, AToolbarHiddenBeforeTheClickStaysHiddenWhenTheStartGivesUp)
{
    for (const bool miniaturized : { false, true }) {
        SCOPED_TRACE(miniaturized ? "miniaturized" : "hidden");
        reset();
        setDelay(3);
        toolbar->visible = miniaturized;
        toolbar->miniaturized = miniaturized;
        flow->startDisplayRecording(mainDisplay, std::nullopt);
        executor.runUntilIdle();
        ASSERT_EQ(countdowns.size(), 1u);
        countdowns.back().done(false);
        executor.runUntilIdle();
        const auto steps = flowSteps.take();
        EXPECT_EQ(std::count(steps.begin(), steps.end(), "present toolbar"), 0);
        EXPECT_FALSE(AppWindow::isShown(toolbar));
        EXPECT_EQ(state->currentScreen(), AppScreen::home);
        EXPECT_TRUE(previewShown);
    }
}

TEST_F(RecordingStart, AWindowStartCountsDownAndPutsTheOverlayWhereThePointerIs)
{
    struct Case {
        const char* name;
        Point pointer;
        std::uint32_t display;
    };
    // The window itself may be anywhere; only the pointer counts.
    const std::vector<Case> cases {
        { "on the side display", { 2000, 300 }, sideDisplay },
        { "on the main display", { 10, 10 }, mainDisplay },
        { "off every display: the main one", { -500, -500 }, mainDisplay },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        reset();
        setDelay(5);
        pointer = entry.pointer;
        flow->startWindowRecordingByID(9001, std::nullopt, false);
        executor.runUntilIdle();
        ASSERT_EQ(countdowns.size(), 1u);
        EXPECT_EQ(countdowns.front().display, entry.display);
        countdowns.front().done(true);
        executor.runUntilIdle();
        ASSERT_EQ(overlay->shown.size(), 1u);
        EXPECT_EQ(overlay->shown.front().first.targetDisplayID, entry.display);
    }
}

TEST_F(RecordingStart, WhereACastShowsOurWindowsTheBarIsNeverOnTheRecordedScreenUnlessThePersonKeepsIt)
{
    // The shortcut in the desktop's words, as it bound it.
    constexpr const char* withEverything = "To stop, end the sharing with your desktop\u2019s screen-sharing indicator, press Ctrl+Shift+2, choose Stop "
                                           "Recording from the Kestrovane icon in the tray, or bring Kestrovane forward (start kestrovane again) to "
                                           "show the recording bar.";
    constexpr const char* withShortcut = "To stop, end the sharing with your desktop\u2019s screen-sharing indicator, press Ctrl+Shift+2, or bring "
                                         "Kestrovane forward (start kestrovane again) to show the recording bar.";
    constexpr const char* withTray = "To stop, end the sharing with your desktop\u2019s screen-sharing indicator, choose Stop Recording from the "
                                     "Kestrovane icon in the tray, or bring Kestrovane forward (start kestrovane again) to show the recording bar.";
    constexpr const char* withNeither = "To stop, end the sharing with your desktop\u2019s screen-sharing indicator or bring Kestrovane forward "
                                        "(start kestrovane again) to show the recording bar.";
    constexpr const char* barKept = "The recording bar stays on this screen and will be in the recording.";
    struct Case {
        const char* name;
        bool area;
        bool castsOurWindows;
        std::vector<ScreenCoordinateHelpers::Screen> screens;
        std::uint32_t recorded;
        // The chosen delay, and what the person is shown.
        int delay;
        bool keepsBar;
        // The desktop did not bind the Stop shortcut (a desktop without the global shortcuts portal).
        bool stopShortcutUnbound;
        bool tray;
        std::uint32_t barDisplay;
        bool concealed;
        int countdown;
        std::string note;
    };
    const auto both = screens;
    const auto one = std::vector { both[0] };
    const std::vector<Case> cases {
        { "X11 leaves the bar out: it stays on the recorded screen", false, false, both, sideDisplay, 3, false, false, true, sideDisplay, false, 3, "" },
        { "X11, no countdown chosen: none", false, false, one, mainDisplay, 0, false, false, true, mainDisplay, false, 0, "" },
        { "a cast of the side screen: the bar on the main one", false, true, both, sideDisplay, 3, false, false, true, mainDisplay, false, 3, "" },
        { "a cast of the main screen: the bar on the side one", false, true, both, mainDisplay, 3, false, false, true, sideDisplay, false, 3, "" },
        { "an area's cast of the main screen: the bar on the side one", true, true, both, mainDisplay, 3, false, false, false, sideDisplay, false, 3,
            "" },
        { "one screen: the bar stays away, every way to stop told", false, true, one, mainDisplay, 5, false, false, true, mainDisplay, true, 5,
            withEverything },
        { "one screen without a tray", false, true, one, mainDisplay, 3, false, false, false, mainDisplay, true, 3, withShortcut },
        { "one screen, the desktop bound no Stop shortcut", false, true, one, mainDisplay, 3, false, true, true, mainDisplay, true, 3, withTray },
        { "one screen, neither: the indicator and Kestrovane brought forward", false, true, one, mainDisplay, 3, false, true, false, mainDisplay, true,
            3, withNeither },
        { "no countdown chosen: the sentence is read all the same", false, true, one, mainDisplay, 0, false, false, false, mainDisplay, true, 3,
            withShortcut },
        { "an area on the one screen: the bar stays away", true, true, one, mainDisplay, 3, false, true, false, mainDisplay, true, 3, withNeither },
        { "the bar kept by the person: it is in the recording, and the countdown says so", false, true, one, mainDisplay, 3, true, false, true,
            mainDisplay, false, 3, barKept },
        { "the bar kept, no countdown chosen: none", true, true, one, mainDisplay, 0, true, false, true, mainDisplay, false, 0, "" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        reset();
        setDelay(entry.delay);
        preferences.defaults->set("recording.bar.keptVisible", entry.keepsBar);
        desktopHasTray = entry.tray;
        hotkeys->boundTriggers.clear();
        if (!entry.stopShortcutUnbound)
            hotkeys->boundTriggers[HotkeyManager::Action::stopRecording] = "Ctrl+Shift+2";
        screens = entry.screens;
        screenRecorder->castsOurWindows = entry.castsOurWindows;
        if (entry.area)
            flow->startAreaRecording({ 100, 100, 300, 200 }, entry.recorded, true, areaTransition());
        else
            flow->startDisplayRecording(entry.recorded, std::nullopt);
        executor.runUntilIdle();
        if (entry.countdown == 0) {
            EXPECT_TRUE(countdowns.empty());
        } else {
            ASSERT_EQ(countdowns.size(), 1u);
            // The countdown is on the screen that is recorded: it is gone before the recording begins.
            EXPECT_EQ(countdowns.front().display, entry.recorded);
            EXPECT_EQ(countdowns.front().seconds, entry.countdown);
            EXPECT_EQ(countdowns.front().note, entry.note);
            countdowns.front().done(true);
            executor.runUntilIdle();
        }
        // The bar is put up for the recording; a concealed one stays off the screen.
        ASSERT_EQ(overlay->shown.size(), 1u);
        EXPECT_EQ(overlay->shown.front().first.targetDisplayID, entry.barDisplay);
        EXPECT_EQ(state->toolbarPresentationState.recordingOverlayConcealed, entry.concealed);
        EXPECT_FALSE(state->toolbarPresentationState.recordingOverlayRevealed);
        EXPECT_EQ(screenRecorder->calls.back().substr(0, 6), "start ");
    }
    screens = both;
    preferences.defaults->set("recording.bar.keptVisible", false);
}

TEST_F(RecordingStart, KestrovaneBroughtForwardDuringARecordingShowsItsConcealedBarAndTheNextRecordingDecidesAnew)
{
    screens = { screens[0] };
    screenRecorder->castsOurWindows = true;
    setDelay(3);
    // Nothing to bring forward before a recording.
    EXPECT_FALSE(state->bringRecordingOverlayForward());
    flow->startDisplayRecording(mainDisplay, std::nullopt);
    executor.runUntilIdle();
    ASSERT_EQ(countdowns.size(), 1u);
    countdowns.front().done(true);
    executor.runUntilIdle();
    ASSERT_TRUE(state->toolbarPresentationState.recordingOverlayConcealed);
    overlay->shown.clear();
    EXPECT_TRUE(state->bringRecordingOverlayForward());
    EXPECT_TRUE(state->toolbarPresentationState.recordingOverlayRevealed);
    ASSERT_EQ(overlay->shown.size(), 1u);
    // The recording ends: the next one starts unconcealed until its own start says otherwise.
    state->setCurrentScreen(AppScreen::home);
    EXPECT_FALSE(state->toolbarPresentationState.recordingOverlayConcealed);
    EXPECT_FALSE(state->toolbarPresentationState.recordingOverlayRevealed);
    screens = { { mainDisplay, { 0, 0, 1600, 1000 }, { 0, 0, 1600, 1000 }, 1, true }, { sideDisplay, { 1600, 0, 1280, 800 }, { 1600, 200, 1280, 800 }, 1, false } };
}

TEST_F(RecordingStart, AnAreaStartCountsDownOnItsPreferredDisplayElseTheAreasElseTheFallback)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Rect rect;
        std::optional<std::uint32_t> preferred;
        std::uint32_t display;
    };
    const std::vector<Case> cases {
        { "preferred", { 100, 100, 300, 200 }, sideDisplay, sideDisplay },
        { "on the main display", { 100, 100, 300, 200 }, std::nullopt, mainDisplay },
        { "mostly on the side display", { 1500, 100, 900, 200 }, std::nullopt, sideDisplay },
        // The recorder's own checks refuse such an area; the countdown goes to the toolbar's display.
        { "not a number", { nan, 100, 300, 200 }, std::nullopt, sideDisplay },
        { "no size", { 100, 100, 0, 200 }, std::nullopt, sideDisplay },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        reset();
        toolbar->onScreen = windows->displays[entry.display == sideDisplay ? 1 : 0];
        setDelay(3);
        flow->startAreaRecording(entry.rect, entry.preferred, false, areaTransition());
        executor.runUntilIdle();
        ASSERT_EQ(countdowns.size(), 1u);
        EXPECT_EQ(countdowns.front().display, entry.display);
        ASSERT_TRUE(screenRecorder->activeAreaRect);
        EXPECT_EQ(screenRecorder->activeAreaRect->y, entry.rect.y);
        countdowns.front().done(true);
        executor.runUntilIdle();
        ASSERT_EQ(screenRecorder->pendingStarts.size(), 1u);
        screenRecorder->pendingStarts.front()(failure("The area is off every screen."));
        executor.runUntilIdle();
        EXPECT_FALSE(slotHeld());
        EXPECT_EQ(takeQueuedErrors(), Steps { "The area is off every screen." });
    }
}

TEST_F(RecordingStart, AnAreaStartRefusedWhileARecordingRunsOnlyGivesWayToIt)
{
    const Uuid transition = areaTransition();
    screenRecorder->recording = true;
    screenRecorder->areaSelectionNeeded = true;
    flow->startAreaRecording({ 100, 100, 300, 200 }, std::nullopt, true, transition);
    executor.runUntilIdle();
    EXPECT_EQ(flowSteps.take(), Steps { "dismiss preview" });
    EXPECT_FALSE(screenRecorder->areaSelectionNeeded);
    EXPECT_EQ(screenRecorder->areaSelectionWithdrawals, 1);
    EXPECT_EQ(screenRecorder->areaSelectionCancels, 0);
    EXPECT_EQ(state->screenshotCaptureSession().screenshotPreviewTransitionID, std::nullopt);
    EXPECT_FALSE(toolbar->visible);
    EXPECT_TRUE(screenRecorder->pendingStarts.empty());
}

TEST_F(RecordingStart, AWindowStartRefusedPutsBackWhatThePickerHidAsTheLifecycleAllows)
{
    struct Case {
        const char* name;
        bool recording;
        bool snapshot;
        bool restoreToolbarOnFailure;
        Steps steps;
    };
    const std::vector<Case> cases {
        // A recording runs: the preview gives way to it, the toolbar stays hidden and home is not touched.
        { "while recording", true, true, true, { "dismiss preview", "end suppression", "finish selection, toolbar hidden" } },
        { "while recording, no snapshot", true, false, true, { "finish selection, toolbar hidden" } },
        { "no snapshot", false, false, true, { "finish selection", "present toolbar" } },
        { "toolbar kept hidden", false, true, false, { "restore preview", "end suppression", "finish selection, toolbar hidden", "hide toolbar" } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        reset();
        screenRecorder->recording = entry.recording;
        state->recordingGates().isTemporaryRecordingCleanupInProgress.set(true);
        state->screenshotSelectionTrigger = AppState::ScreenshotTrigger::menu;
        std::optional<StaticScreenshotWindowSnapshot> snapshot;
        if (entry.snapshot)
            snapshot = pickerSnapshot();
        flow->startWindowRecordingByID(9001, snapshot, entry.restoreToolbarOnFailure);
        executor.runUntilIdle();
        EXPECT_EQ(flowSteps.take(), entry.steps);
        EXPECT_EQ(state->screenshotSelectionTrigger, AppState::ScreenshotTrigger::toolbar);
        EXPECT_TRUE(screenRecorder->calls.empty());
    }
}

TEST_F(RecordingStart, AWindowStartCancelledWithTheToolbarKeptHiddenGoesHomeWithoutIt)
{
    setDelay(3);
    flow->startWindowRecordingByID(9001, pickerSnapshot(), false);
    executor.runUntilIdle();
    ASSERT_EQ(countdowns.size(), 1u);
    countdowns.back().done(false);
    executor.runUntilIdle();
    EXPECT_EQ(flowSteps.take(),
        (Steps { "cancel countdown", "countdown 3 on 1", "restore preview", "end suppression", "finish selection, toolbar hidden", "hide toolbar" }));
    EXPECT_FALSE(toolbar->visible);
    EXPECT_FALSE(slotHeld());
}

TEST_F(RecordingStart, ASecondStartInTheSameTurnIsRefusedAndLeavesTheFirstAlone)
{
    flow->startDisplayRecording(mainDisplay, std::nullopt);
    flow->startWindowRecordingByID(9001, pickerSnapshot(), true);
    // The window start meets the display start's slot: the picker's leftovers go as for a recording.
    EXPECT_EQ(flowSteps.take(),
        (Steps { "suspend preview", "cancel countdown", "hide toolbar", "dismiss preview, slot held", "end suppression",
            "finish selection, toolbar hidden" }));
    executor.runUntilIdle();
    EXPECT_EQ(screenRecorder->calls, (Steps { "begin preparing", "start display 1 name=none keystrokes=none" }));
    ASSERT_EQ(screenRecorder->pendingStarts.size(), 1u);
    EXPECT_EQ(state->recordingGates().pendingRecordingStartSource.get(), Source::screen);
    screenRecorder->pendingStarts.front()(nullptr);
    executor.runUntilIdle();
    EXPECT_FALSE(slotHeld());
    EXPECT_EQ(state->currentScreen(), AppScreen::recording);
    EXPECT_EQ(overlay->shown.size(), 1u);
}

TEST_F(RecordingStart, AStartThatEndsWithoutItsAnswerStillGivesItsSlotBackOnce)
{
    struct Case {
        const char* name;
        bool device;
        std::function<void(RecordingStart&)> interrupt;
        Steps errors;
    };
    const std::vector<Case> cases {
        { "countdown dropped", true, [](RecordingStart& test) { test.countdowns.clear(); }, {} },
        { "recorder dropped", false,
            [](RecordingStart& test) {
                test.countdowns.back().done(true);
                test.executor.runUntilIdle();
                ASSERT_EQ(test.screenRecorder->pendingStarts.size(), 1u);
                test.countdowns.clear();
                test.screenRecorder->pendingStarts.clear();
            },
            {} },
        { "recorder answered twice", true,
            [](RecordingStart& test) {
                test.countdowns.back().done(true);
                test.executor.runUntilIdle();
                auto done = test.deviceRecorder->pendingStarts.back();
                done(failure("The connected device is no longer available."));
                done(nullptr);
            },
            { "The connected device is no longer available." } },
        { "countdown answered twice", false,
            [](RecordingStart& test) {
                auto done = test.countdowns.back().done;
                done(false);
                done(true);
                test.executor.runUntilIdle();
                EXPECT_TRUE(test.overlay->shown.empty());
                EXPECT_TRUE(test.screenRecorder->calls.empty());
            },
            {} },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        reset();
        setDelay(3);
        entry.device ? flow->startDeviceRecording("card") : flow->startDisplayRecording(mainDisplay, std::nullopt);
        executor.runUntilIdle();
        ASSERT_EQ(countdowns.size(), 1u);
        // Another start takes the slot once it is free; the first must not give it back a second time.
        entry.interrupt(*this);
        executor.runUntilIdle();
        EXPECT_FALSE(slotHeld());
        EXPECT_FALSE(state->isDeviceCaptureInFlight.get());
        EXPECT_EQ(takeQueuedErrors(), entry.errors);
        EXPECT_TRUE(state->recordingGates().acquireRecordingStartGate(Source::screen, std::nullopt, AppState::RecordingStartScreenshotPolicy::cancelDelayedScreenshot, true));
        executor.runUntilIdle();
        EXPECT_EQ(state->recordingGates().pendingRecordingStartSource.get(), Source::screen);
    }
}

TEST_F(RecordingStart, AStepThatThrowsEndsAsAFailedStart)
{
    struct Case {
        const char* name;
        std::function<void()> thrower;
        std::string error;
    };
    const std::vector<Case> cases {
        { "a countdown failure", [] { throw std::runtime_error("The countdown could not be shown."); }, "The countdown could not be shown." },
        { "something else", [] { throw 7; }, "The capture failed." },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        reset();
        setDelay(3);
        flow = RecordingStartFlow::make(state,
            { .runCountdown = [&entry](int, std::uint32_t, const std::string&, std::function<void(bool)>) { entry.thrower(); },
                .screens = [this] { return screens; },
                .mouseLocation = [this] { return pointer; } });
        flow->startDeviceRecording("card");
        executor.runUntilIdle();
        EXPECT_FALSE(slotHeld());
        EXPECT_FALSE(state->isDeviceCaptureInFlight.get());
        EXPECT_EQ(takeQueuedErrors(), Steps { entry.error });
        EXPECT_EQ(state->currentScreen(), AppScreen::home);
        EXPECT_TRUE(previewShown);
        EXPECT_EQ(flowSteps.take().back(), "present toolbar");
    }
}

TEST_F(RecordingStart, AStartWhoseStateIsGoneEndsQuietly)
{
    setDelay(3);
    flow->startDisplayRecording(mainDisplay, std::nullopt);
    executor.runUntilIdle();
    ASSERT_EQ(countdowns.size(), 1u);
    state.reset();
    countdowns.back().done(true);
    executor.runUntilIdle();
    EXPECT_TRUE(overlay->shown.empty());
    EXPECT_TRUE(screenRecorder->pendingStarts.empty());
}

TEST_F(RecordingStart, TheFallbackDisplayIsTheToolbarsScreenElseTheMainScreen)
{
    EXPECT_EQ(flow->fallbackRecordingTargetDisplayID(), sideDisplay);
    toolbar->onScreen.reset();
    EXPECT_EQ(flow->fallbackRecordingTargetDisplayID(), mainDisplay);
    windows->mainIndex = 1;
    EXPECT_EQ(flow->fallbackRecordingTargetDisplayID(), sideDisplay);
    windows->displays.clear();
    EXPECT_EQ(flow->fallbackRecordingTargetDisplayID(), 0u);
}

}
}
