#include "app/ui/home/welcome/WelcomeKeyEventTap.h"

#include "app/model/project/AppPreferences.h"
#include "app/state/recorders/HotkeyRegistering.h"
#include "app/state/welcome/WelcomeShortcutRecorder.h"
#include "app/ui/home/welcome/tests/WelcomeX11Application.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "tests/support/QtEventWait.h"
#include "tests/support/TemporaryDirectory.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// After gtest and Qt: Xlib's macros would break their headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace kestrovane::welcomeKeyEventTapX11Tests {
namespace {

using Kind = KeyEventMonitoring::Kind;
using Target = WelcomeShortcutRecorder::RecordingTarget;

test::X11ApplicationEnvironment* const application = test::welcomeX11Application;

// The focused widget: notes the key presses that reach it.
class KeyTarget final : public QWidget {
public:
    std::vector<int> pressedKeys;

    KeyTarget() { setFocusPolicy(Qt::StrongFocus); }

protected:
    void keyPressEvent(QKeyEvent* event) override { pressedKeys.push_back(event->key()); }
};

// Registers nothing; notes the suspensions and resumptions.
class NotedHotkeys final : public HotkeyRegistering {
public:
    std::vector<std::string> calls;
    void setCallbacks(Callbacks) override { }
    void registerHotkey(Action, Binding) override { }
    void suspend() override { calls.push_back("suspend"); }
    void resume(const std::map<Action, Binding>&) override { calls.push_back("resume"); }
    ReleaseWait waitUntilTriggerKeyReleased(Action, double, double, std::function<void(bool)> done) override
    {
        done(true);
        return {};
    }
};

struct WelcomeKeyEventTapX11Test : ::testing::Test {
    ::Display* display = nullptr;
    QWidget window;
    KeyTarget* target = new KeyTarget;
    QPushButton* slot = new QPushButton("Slot");
    int shortcutActivations = 0;
    WelcomeKeyEventTap tap;
    std::vector<std::string> seen;

    void SetUp() override
    {
        if (!application->application)
            GTEST_SKIP() << application->server->failure();
        display = XOpenDisplay(nullptr);
        ASSERT_TRUE(display);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(target);
        layout->addWidget(slot);
        auto* shortcut = new QShortcut(QKeySequence("Ctrl+Shift+S"), &window);
        QObject::connect(shortcut, &QShortcut::activated, [this] { ++shortcutActivations; });
        window.setGeometry(100, 100, 300, 200);
        window.show();
        ASSERT_TRUE(test::processEventsUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
        // No window manager: the test gives the window the keyboard itself.
        XSetInputFocus(display, static_cast<Window>(window.winId()), RevertToParent, CurrentTime);
        XSync(display, False);
        ASSERT_TRUE(test::processEventsUntil([&] { return window.isActiveWindow(); }));
        target->setFocus();
        ASSERT_TRUE(test::processEventsUntil([&] { return target->hasFocus(); }));
    }
    void TearDown() override
    {
        if (display)
            XCloseDisplay(display);
    }

    // Presses the keys in order and releases them in reverse, as a person types a combination.
    void type(const std::vector<KeySym>& keys)
    {
        for (KeySym key : keys)
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
        for (auto key = keys.rbegin(); key != keys.rend(); ++key)
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, *key), False, CurrentTime);
        XSync(display, False);
    }

    void noteEveryKind(bool consumeKeys)
    {
        const auto note = [this](const char* name, bool consumes) {
            return [this, name, consumes](const KeyEventMonitoring::KeyEvent& event) {
                seen.push_back(std::string(name) + " " + std::to_string(event.keyCode) + " " + std::to_string(event.modifiers));
                return consumes;
            };
        };
        ASSERT_TRUE(tap.addLocalMonitor(Kind::modifierFlagsChanged, note("flags", false)));
        ASSERT_TRUE(tap.addLocalMonitor(Kind::keyDown, note("down", consumeKeys)));
        ASSERT_TRUE(tap.addLocalMonitor(Kind::keyUp, note("up", consumeKeys)));
    }
};

}

TEST_F(WelcomeKeyEventTapX11Test, TypedKeysReachTheMonitorsAsVirtualKeyCodesWithCarbonBitsAndNoShortcutFires)
{
    noteEveryKind(true);
    type({ XK_Control_L, XK_Shift_L, XK_s });
    type({ XK_Super_L, XK_Alt_L, XK_k });
    type({ XK_F1 });
    ASSERT_TRUE(test::processEventsUntil([&] { return !seen.empty() && seen.back() == "up 122 0"; }));
    EXPECT_EQ(seen,
        (std::vector<std::string> {
            "flags 59 4096", "flags 56 4608", "down 1 4608", "up 1 4608", "flags 56 4096", "flags 59 0",
            "flags 55 256", "flags 58 2304", "down 40 2304", "up 40 2304", "flags 58 256", "flags 55 0",
            "down 122 0", "up 122 0" }));
    EXPECT_EQ(shortcutActivations, 0);
    // The modifier keys pass on; the consumed keys do not.
    EXPECT_EQ(target->pressedKeys, (std::vector<int> { Qt::Key_Control, Qt::Key_Shift, Qt::Key_Meta, Qt::Key_Alt }));
}

TEST_F(WelcomeKeyEventTapX11Test, WithoutMonitorsTheApplicationGetsItsKeysAndShortcutsBack)
{
    std::vector<KeyEventMonitoring::Token> tokens;
    for (Kind kind : { Kind::modifierFlagsChanged, Kind::keyDown, Kind::keyUp })
        tokens.push_back(*tap.addLocalMonitor(kind, [this](const KeyEventMonitoring::KeyEvent&) {
            seen.push_back("monitor");
            return true;
        }));
    for (auto token : tokens)
        tap.removeMonitor(token);
    type({ XK_Control_L, XK_Shift_L, XK_s });
    type({ XK_F1 });
    ASSERT_TRUE(test::processEventsUntil([&] { return !target->pressedKeys.empty() && target->pressedKeys.back() == Qt::Key_F1; }));
    EXPECT_EQ(shortcutActivations, 1);
    EXPECT_TRUE(seen.empty());
}

TEST_F(WelcomeKeyEventTapX11Test, EventsWithoutAnXKeycodePassByUntouched)
{
    noteEveryKind(true);
    QTest::keyClick(window.windowHandle(), Qt::Key_A);
    QTest::keyClick(window.windowHandle(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(seen.empty());
    // The application's shortcut took its combination, as it does while nothing listens.
    EXPECT_EQ(target->pressedKeys, (std::vector<int> { Qt::Key_A, Qt::Key_Shift, Qt::Key_Control }));
    EXPECT_EQ(shortcutActivations, 1);
}

TEST_F(WelcomeKeyEventTapX11Test, ASlotTakesATypedCombinationAndTheKeyThatActivatedItIsNoCombination)
{
    struct Case {
        const char* name;
        KeySym activation;
    };
    const std::vector<Case> cases { { "Return, which clicks on its press", XK_Return }, { "Space, which clicks on its release", XK_space } };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::TemporaryDirectory folder;
        ManualClock clock;
        MainExecutor executor(clock);
        UserDefaults preferences(folder / "standard.json", executor);
        auto hotkeys = std::make_shared<NotedHotkeys>();
        auto monitors = std::make_shared<WelcomeKeyEventTap>();
        WelcomeShortcutRecorder recorder(preferences, hotkeys, monitors, executor);
        slot->setAutoDefault(true);
        const auto connection = QObject::connect(slot, &QPushButton::clicked, [&] { recorder.toggleRecording(Target::area); });
        slot->setFocus();
        ASSERT_TRUE(test::processEventsUntil([&] { return slot->hasFocus(); }));

        type({ testCase.activation });
        ASSERT_TRUE(test::processEventsUntil([&] { return recorder.isRecording(Target::area); }));
        // Its release has come and gone once a later key arrives.
        bool controlReleased = false;
        const auto sentinel = monitors->addLocalMonitor(Kind::modifierFlagsChanged, [&](const KeyEventMonitoring::KeyEvent& event) {
            controlReleased = event.keyCode == 59 && event.modifiers == 0;
            return false;
        });
        type({ XK_Control_L });
        ASSERT_TRUE(test::processEventsUntil([&] { return controlReleased; }));
        monitors->removeMonitor(*sentinel);
        EXPECT_EQ(recorder.errorMessage(Target::area), std::nullopt);
        EXPECT_TRUE(recorder.isRecording(Target::area));

        type({ XK_Control_L, XK_Alt_L, XK_k });
        ASSERT_TRUE(test::processEventsUntil([&] { return !recorder.isRecording(Target::area); }));
        EXPECT_EQ(AppPreferences::hotkeyBinding(AppPreferences::HotkeySlot::area, preferences), (HotkeyBinding { 40, 0x1800 }));
        EXPECT_EQ(recorder.keyCapsDisplay(Target::area), (std::vector<std::string> { "Ctrl", "Alt", "K" }));
        EXPECT_EQ(hotkeys->calls, (std::vector<std::string> { "resume", "suspend", "resume" }));
        QObject::disconnect(connection);
    }
}

}
