#include "app/ui/preview/PreviewShortcutApplicationKeyMonitor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <vector>

namespace kestrovane::previewShortcutApplicationKeyMonitorTests {

namespace {

using Key = PreviewShortcutApplicationKeyMonitor::Key;

// X keycodes of the standard evdev keyboard: evdev code + 8.
constexpr quint32 xKeycodeOfC = 46 + 8;
constexpr quint32 xKeycodeOfS = 31 + 8;

class CountingWidget final : public QWidget {
public:
    int keyPresses = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        ++keyPresses;
        event->accept();
    }
};

struct ApplicationKeyMonitorTest : ::testing::Test {
    int argc = 1;
    char name[24] = "kv_ui_preview_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };
    CountingWidget target;
    PreviewShortcutApplicationKeyMonitor monitor;
    std::vector<Key> seen;
    bool consumes = true;

    PreviewShortcutHandler recording()
    {
        return [this](std::uint16_t keyCode, std::uint32_t modifiers, const std::optional<std::string>& key) {
            seen.push_back({ keyCode, modifiers, key });
            return consumes;
        };
    }
    // Whether the widget received the press.
    bool press(Qt::Key key, Qt::KeyboardModifiers modifiers, quint32 scanCode, quint32 keysym, const QString& text)
    {
        const int before = target.keyPresses;
        QKeyEvent event(QEvent::KeyPress, key, modifiers, scanCode, keysym, 0, text);
        QApplication::sendEvent(&target, &event);
        return target.keyPresses > before;
    }
};

}

TEST_F(ApplicationKeyMonitorTest, PressesReachTheNewestFilterAsPreviewKeysWithCtrlAsTheCommandBit)
{
    const auto first = monitor.install(recording());
    bool newerCalled = false;
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        quint32 scanCode;
        quint32 keysym;
        QString text;
        Key expected;
    };
    const Case cases[] = {
        { "Ctrl+C", Qt::Key_C, Qt::ControlModifier, xKeycodeOfC, 'c', "\x03", { 8, 0x100, "c" } },
        { "Super+C is the control bit", Qt::Key_C, Qt::MetaModifier, xKeycodeOfC, 'c', "c", { 8, 0x1000, "c" } },
        { "Ctrl+Shift+S, its character lower-cased", Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, xKeycodeOfS, 'S', "\x13", { 1, 0x300, "s" } },
        { "Alt+Escape has no character", Qt::Key_Escape, Qt::AltModifier, 9, 0xFF1B, "\x1b", { 53, 0x800, std::nullopt } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        seen.clear();
        EXPECT_FALSE(press(testCase.key, testCase.modifiers, testCase.scanCode, testCase.keysym, testCase.text)) << "consumed";
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen.front(), testCase.expected);
    }

    // A press the filter leaves goes on; a key without a position is not offered.
    consumes = false;
    seen.clear();
    EXPECT_TRUE(press(Qt::Key_C, Qt::NoModifier, xKeycodeOfC, 'c', "c"));
    EXPECT_TRUE(press(Qt::Key_C, Qt::NoModifier, 0, 0, "c"));
    EXPECT_EQ(seen.size(), 1u);

    // The newest filter has the keys; once none is left, nothing is filtered.
    const auto second = monitor.install([&](std::uint16_t, std::uint32_t, const std::optional<std::string>&) { return newerCalled = true; });
    EXPECT_FALSE(press(Qt::Key_C, Qt::ControlModifier, xKeycodeOfC, 'c', "\x03"));
    EXPECT_TRUE(newerCalled);
    monitor.remove(second);
    monitor.remove(first);
    seen.clear();
    EXPECT_TRUE(press(Qt::Key_C, Qt::ControlModifier, xKeycodeOfC, 'c', "\x03"));
    EXPECT_TRUE(seen.empty());
}

}
