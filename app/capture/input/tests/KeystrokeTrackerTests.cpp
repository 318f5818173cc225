#include "app/capture/input/KeystrokeTracker.h"

#include "app/capture/input/X11KeyDownMonitor.h"
#include "app/model/project/AppPreferences.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Log.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <thread>

namespace kestrovane::keystrokeTrackerTests {
namespace {

constexpr std::uint32_t keyA = 0;
constexpr std::uint32_t keyC = 8;
constexpr std::uint32_t key2 = 19;
constexpr std::uint32_t key9 = 25;
constexpr std::uint32_t leftArrow = 123;
constexpr std::uint32_t f5 = 96;
constexpr std::uint32_t escape = 53;
constexpr std::uint32_t leftCommand = 55;
constexpr std::uint32_t leftShift = 56;

KeyDownEvent key(std::uint32_t keyCode, EventModifierFlags flags = {}, std::optional<std::string> characters = std::nullopt)
{
    return { .keyCode = keyCode, .modifierFlags = flags, .isARepeat = false, .baseLayoutCharacters = std::move(characters) };
}

class KeystrokeTrackerTests : public ::testing::Test {
protected:
    KeystrokeTrackerTests()
        : defaults(std::make_shared<UserDefaults>(folder.path() / "defaults.json", executor))
        , tracker(KeystrokeTracker::make({ .mainExecutor = &executor,
              .userDefaults = defaults,
              .clock = &clock,
              .installGlobalMonitor =
                  [this](KeystrokeTracker::KeyDownHandler installed) {
                      handler = std::move(installed);
                      ++installs;
                      return std::make_shared<int>(0);
                  },
              .isSecureEventInputEnabled = [this] { return secureInput; } }))
    {
    }

    // What the monitor delivers, on the main thread, one time unit apart.
    void deliver(const KeyDownEvent& event)
    {
        clock.advance(1);
        ASSERT_TRUE(handler);
        handler(event);
    }

    std::vector<HostTimeKeystroke> recorded() const
    {
        std::vector<HostTimeKeystroke> result;
        for (const auto& keystroke : tracker->sidecarKeystrokes(0).first)
            result.push_back({ keystroke.hostTimeSeconds, keystroke.keyCode, keystroke.modifiers, keystroke.keyLabel });
        return result;
    }

    test::TemporaryDirectory folder;
    ManualClock clock;
    MainExecutor executor { clock };
    std::shared_ptr<UserDefaults> defaults;
    KeystrokeTracker::KeyDownHandler handler;
    int installs = 0;
    bool secureInput = false;
    std::shared_ptr<KeystrokeTracker> tracker;
};

TEST_F(KeystrokeTrackerTests, OnlyShortcutsAreRecorded)
{
    struct Case {
        const char* name;
        KeyDownEvent event;
        std::optional<std::pair<std::uint32_t, std::string>> expected; // modifiers and label
    };
    const std::vector<Case> cases {
        { "Super+C", key(keyC, { .command = true }, "c"), std::pair<std::uint32_t, std::string> { 0x100, "C" } },
        { "plain C", key(keyC, {}, "c"), std::nullopt },
        { "Alt+A", key(keyA, { .option = true }, "a"), std::nullopt },
        { "plain left arrow", key(leftArrow), std::pair<std::uint32_t, std::string> { 0, "\u2190" } },
        { "Fn+F5 without the function bit", key(f5, { .function = true }), std::pair<std::uint32_t, std::string> { 0, "F5" } },
        { "plain Escape", key(escape, {}, "\x1b"), std::pair<std::uint32_t, std::string> { 0, "\u238B" } },
        { "command alone", key(leftCommand, { .command = true }), std::nullopt },
        { "shift held with command", key(leftShift, { .command = true, .shift = true }), std::nullopt },
        { "Control+Shift+2, the stop hot key", key(key2, { .shift = true, .control = true }, "2"), std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        tracker->startTracking();
        const double before = clock.hostNow();
        deliver(testCase.event);
        const auto keystrokes = recorded();
        if (!testCase.expected) {
            EXPECT_TRUE(keystrokes.empty());
        } else {
            ASSERT_EQ(keystrokes.size(), 1u);
            EXPECT_EQ(keystrokes[0],
                (HostTimeKeystroke { before + 1, testCase.event.keyCode, testCase.expected->first, testCase.expected->second }));
        }
        tracker->cancelTracking();
    }
}

TEST_F(KeystrokeTrackerTests, RepeatsSecureInputAndPausesRecordNothing)
{
    tracker->startTracking();
    auto held = key(keyC, { .command = true }, "c");
    deliver(held);
    held.isARepeat = true;
    deliver(held);
    EXPECT_EQ(recorded().size(), 1u);

    secureInput = true;
    deliver(key(9, { .command = true }, "v"));
    secureInput = false;
    tracker->pauseTracking();
    deliver(key(keyA, { .command = true }, "a"));
    EXPECT_EQ(recorded().size(), 1u);
    tracker->resumeTracking();
    deliver(key(keyA, { .command = true }, "a"));
    EXPECT_EQ(recorded().size(), 2u);
}

TEST_F(KeystrokeTrackerTests, TheHotKeysAreReadAfreshOnEveryKey)
{
    tracker->startTracking();
    const EventModifierFlags controlShift { .shift = true, .control = true };
    deliver(key(key2, controlShift, "2"));
    EXPECT_TRUE(recorded().empty());
    AppPreferences::setHotkeyBinding({ key9, 0x1200 }, AppPreferences::HotkeySlot::recordingStop, *defaults);
    deliver(key(key9, controlShift, "9"));
    deliver(key(key2, controlShift, "2"));
    const auto keystrokes = recorded();
    ASSERT_EQ(keystrokes.size(), 1u);
    EXPECT_EQ(keystrokes[0].keyCode, key2);
    EXPECT_EQ(keystrokes[0].keyLabel, "2");
}

TEST_F(KeystrokeTrackerTests, FinishingFiltersAndMapsTheRun)
{
    std::vector<LogRecord> lines;
    ScopedLogCapture capture([&](const LogRecord& record) {
        if (record.category == "KeystrokeTracker")
            lines.push_back(record);
    });
    EXPECT_EQ(tracker->finishTracking({}, std::nullopt), std::nullopt);

    tracker->startTracking();
    EXPECT_EQ(installs, 1);
    EXPECT_EQ(tracker->finishTracking({}, std::nullopt), KeystrokeRecording {});
    EXPECT_FALSE(tracker->isTracking());
    EXPECT_FALSE(tracker->hasCapturedSession());

    // Keystrokes at start+1 ... start+4; the dropped range runs from start+2 to start+4.
    tracker->startTracking();
    const double start = clock.hostNow();
    for (int index = 0; index < 4; ++index)
        deliver(key(keyC, { .command = true }, "c"));
    const RecordedHostTimeFilter filter { .keptStart = start, .keptEnd = start + 10, .droppedRanges = { { start + 2, start + 4 } } };
    const std::vector<CursorVideoSegmentTiming> segments { { start, start + 10, 10, {} } };
    const auto recording = tracker->finishTracking(segments, filter);
    ASSERT_TRUE(recording);
    std::vector<double> timestamps;
    for (const auto& event : recording->events)
        timestamps.push_back(event.timestamp);
    EXPECT_EQ(timestamps, (std::vector<double> { 1, 2, 4 }));
    EXPECT_EQ(tracker->sidecarKeystrokes(0).second, 0);

    std::vector<std::string> messages;
    for (const auto& line : lines)
        messages.push_back(line.message);
    EXPECT_EQ(messages,
        (std::vector<std::string> { "Keystroke tracking started (shortcuts only, global monitor available: true)",
            "Keystroke tracking stopped: 0 shortcuts", "Keystroke tracking started (shortcuts only, global monitor available: true)",
            "Keystroke tracking stopped: captured=3 mapped=3 segments=1" }));
}

TEST_F(KeystrokeTrackerTests, SidecarKeystrokesIndexIntoTheRun)
{
    tracker->startTracking();
    deliver(key(keyC, { .command = true }, "c"));
    deliver(key(leftArrow));
    struct Case {
        const char* name;
        std::int64_t since;
        std::size_t count;
    };
    for (const auto& testCase : std::vector<Case> { { "negative", -5, 2 }, { "from the start", 0, 2 }, { "the last", 1, 1 }, { "beyond", 7, 0 } }) {
        SCOPED_TRACE(testCase.name);
        const auto [keystrokes, next] = tracker->sidecarKeystrokes(testCase.since);
        EXPECT_EQ(keystrokes.size(), testCase.count);
        EXPECT_EQ(next, 2);
    }
    tracker->cancelTracking();
    EXPECT_EQ(tracker->sidecarKeystrokes(0).second, 0);
    EXPECT_EQ(tracker->finishTracking({}, std::nullopt), std::nullopt);
}

TEST_F(KeystrokeTrackerTests, KeysOffTheMainThreadAreRefused)
{
    tracker->startTracking();
    std::vector<LogRecord> lines;
    ScopedLogCapture capture([&](const LogRecord& record) { lines.push_back(record); });
    std::optional<HostTimeKeystroke> made;
    std::thread([&] {
        made = tracker->makeKeystroke(key(keyC, { .command = true }, "c"));
        tracker->recordOnMainThread({ 1, keyC, 0x100, "C" });
    }).join();
    EXPECT_EQ(made, std::nullopt);
    EXPECT_TRUE(recorded().empty());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::error);
    EXPECT_EQ(lines[0].message, "Dropping keystroke: keyDown monitor delivered off the main thread");
}

TEST_F(KeystrokeTrackerTests, WithoutAMonitorTheRunStillStarts)
{
    auto unmonitored = KeystrokeTracker::make({ .mainExecutor = &executor, .userDefaults = defaults, .clock = &clock,
        .installGlobalMonitor = [](KeystrokeTracker::KeyDownHandler) { return std::shared_ptr<void>(); } });
    std::vector<LogRecord> lines;
    ScopedLogCapture capture([&](const LogRecord& record) { lines.push_back(record); });
    unmonitored->startTracking();
    EXPECT_TRUE(unmonitored->isTracking());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, LogLevel::error);
    EXPECT_EQ(lines[0].message, "Global keyDown monitor unavailable \u2014 shortcuts pressed in other apps will not be recorded");
    EXPECT_EQ(lines[1].message, "Keystroke tracking started (shortcuts only, global monitor available: false)");
}

TEST(KeystrokeTrackerX11, XTestShortcutsAreRecordedOnceAndTypingIsNot)
{
    test::PrivateXServer server;
    if (!server.started()) {
        if (test::runningInCI())
            FAIL() << server.failure();
        GTEST_SKIP() << server.failure();
    }
    test::TemporaryDirectory folder;
    MainExecutor executor(Clock::system());
    auto tracker = KeystrokeTracker::make({ .mainExecutor = &executor,
        .userDefaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json", executor),
        .clock = &Clock::system(),
        .installGlobalMonitor = [&](KeystrokeTracker::KeyDownHandler handler) { return installX11KeyDownMonitor(executor, std::move(handler)); },
        .isSecureEventInputEnabled = [] { return false; } });
    tracker->startTracking();

    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    const auto code = [&](KeySym keysym) { return XKeysymToKeycode(display, keysym); };
    auto tap = [&](KeyCode keycode, bool press) { XTestFakeKeyEvent(display, keycode, press ? True : False, CurrentTime); };
    // Plain c, then Super held with c pressed twice (a held key) and a duplicate release, then Left.
    tap(code(XK_c), true);
    tap(code(XK_c), false);
    tap(code(XK_Super_L), true);
    tap(code(XK_c), true);
    tap(code(XK_c), true);
    tap(code(XK_c), false);
    tap(code(XK_c), false);
    tap(code(XK_Super_L), false);
    tap(code(XK_Left), true);
    tap(code(XK_Left), false);
    XSync(display, False);
    ASSERT_TRUE(executor.runUntil([&] { return tracker->sidecarKeystrokes(0).second >= 2; }, 10));
    executor.runUntilIdle();
    const auto keystrokes = tracker->sidecarKeystrokes(0).first;
    ASSERT_EQ(keystrokes.size(), 2u);
    EXPECT_EQ(keystrokes[0].keyCode, keyC);
    EXPECT_EQ(keystrokes[0].modifiers, 0x100u);
    EXPECT_EQ(keystrokes[0].keyLabel, "C");
    EXPECT_EQ(keystrokes[1].keyCode, leftArrow);
    EXPECT_EQ(keystrokes[1].modifiers, 0u);
    tracker->stopTracking();
    XCloseDisplay(display);
}

}
}
