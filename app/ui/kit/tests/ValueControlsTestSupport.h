#pragma once

#include "app/ui/kit/DesignSystem/Components/DSFocusRingVisibility.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidControlServices.h"
#include "app/ui/kit/DesignSystem/DSHaptics.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "app/ui/kit/tests/KitTestApplication.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <memory>
#include <vector>

namespace kestrovane::test {

// A kit test whose value controls run on a manual clock: delays on their own executor, haptics
// counted by pattern, motion as the test sets it, animations stepped by hand.
struct ValueControlTest : SteppedKitTest {
    ManualClock clock;
    MainExecutor executor { clock };
    std::vector<DSHaptics::Pattern> haptics;
    DSHaptics haptic { clock, [this](DSHaptics::Pattern pattern) { haptics.push_back(pattern); } };
    std::unique_ptr<MotionPreferences> motion = fixedMotion(false);

    LiquidControlServices services() { return { .haptics = &haptic, .motion = motion.get(), .executor = &executor }; }

    // Moves the clock on and runs what fell due.
    void advance(double seconds)
    {
        clock.advance(seconds);
        executor.runUntilIdle();
    }
};

// Turns the application's focus rings on (a Tab no widget takes) or off (a wheel turn).
inline void setRingsShown(bool shown)
{
    QWidget outside;
    if (shown) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(&outside, &tab);
    } else {
        QWheelEvent wheel(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&outside, &wheel);
    }
    EXPECT_EQ(DSFocusRingVisibility::shared().isKeyboardFocusVisible(), shown);
}

// A key press sent straight to the widget, repeated or not; what it does not take goes on to its
// parents.
inline void sendKey(QWidget& widget, Qt::Key key, bool autoRepeat = false)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? QString(" ") : QString(), autoRepeat);
    QApplication::sendEvent(&widget, &press);
}

// Shows the window in the kit's dark appearance, active.
inline void showActive(QWidget& window)
{
    KestrovaneAppearance::hostingView(&window);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
}

// Records the keys that reach it, as a parent that gets what its children pass on.
class KeyRecorder final : public QWidget {
public:
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

}
