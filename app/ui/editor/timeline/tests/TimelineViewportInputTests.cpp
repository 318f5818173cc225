#include "app/ui/editor/timeline/TimelineViewportInputBridge.h"
#include "app/ui/editor/timeline/TimelineViewportScrollRules.h"
#include "tests/support/OwnedApplicationTest.h"

#include <QApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace kestrovane::TimelineViewportInputTests {

namespace Rules = TimelineViewportScrollRules;

// What reaches the rows below the bridge.
struct Rows final : QWidget {
    using QWidget::QWidget;
    int presses = 0;
    int wheels = 0;
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseDoubleClickEvent(QMouseEvent*) override { ++presses; }
    void wheelEvent(QWheelEvent*) override { ++wheels; }
};

struct ViewportInputTest : test::OwnedApplicationTest {
    QWidget window;
    Rows* rows = nullptr;
    TimelineViewportInputBridge* bridge = nullptr;
    std::vector<std::pair<double, double>> magnified;
    std::vector<double> panned;
    int fits = 0;
    bool panMoves = true;
    std::uint64_t clock = 10'000;

    ViewportInputTest()
    {
        window.resize(600, 200);
        rows = new Rows(&window);
        rows->setGeometry(0, 0, 600, 200);
        bridge = new TimelineViewportInputBridge({ .onMagnify = [this](double delta, double x) { magnified.emplace_back(delta, x); },
                                                     .onPan = [this](double delta) {
                                                         panned.push_back(delta);
                                                         return panMoves;
                                                     },
                                                     .onDoubleClick = [this] { ++fits; },
                                                     // The lower half is a lane that keeps its double clicks.
                                                     .doubleClickExclusion = [](QPointF point) { return point.y() >= 100; } },
            &window);
        bridge->setGeometry(50, 0, 500, 200);
        window.show();
        QCoreApplication::processEvents();
    }

    // A wheel event sent to the rows at a window point: answers whether the rows received it.
    bool wheel(QPoint pixels, QPoint angle, Qt::KeyboardModifiers modifiers, QPointF at = { 300, 50 })
    {
        const int before = rows->wheels;
        QWheelEvent event(at, rows->mapToGlobal(at), pixels, angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        event.setTimestamp(++clock);
        QApplication::sendEvent(rows, &event);
        return rows->wheels > before;
    }
    // A press (with Qt's double-click type for the second of a pair), answers whether the rows got it.
    bool press(QPointF at, std::uint64_t time, bool asDoubleClick = false)
    {
        const int before = rows->presses;
        QMouseEvent event(asDoubleClick ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, at, rows->mapToGlobal(at), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        event.setTimestamp(time);
        QApplication::sendEvent(rows, &event);
        QMouseEvent release(QEvent::MouseButtonRelease, at, rows->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        release.setTimestamp(time + 1);
        QApplication::sendEvent(rows, &release);
        return rows->presses > before;
    }
};

TEST_F(ViewportInputTest, CtrlScrollZoomsByTheVerticalDeltaWithinItsLimitAndOnlyWithCtrlAlone)
{
    struct Case {
        const char* name;
        Rules::Scroll scroll;
        std::optional<double> delta;
    };
    for (const Case& testCase : std::vector<Case> {
             { "touchpad toward the user zooms in", { .deltaY = -40, .isPrecise = true, .command = true }, 0.14 },
             { "a notch away zooms out", { .deltaY = 1, .command = true }, -0.075 },
             { "three notches are held", { .deltaY = -3, .command = true }, 0.18 },
             { "Shift does not matter", { .deltaY = -40, .isPrecise = true, .command = true, .shift = true }, 0.14 },
             { "with Alt", { .deltaY = -40, .isPrecise = true, .command = true, .option = true }, std::nullopt },
             { "with Super", { .deltaY = -40, .isPrecise = true, .command = true, .control = true }, std::nullopt },
             { "without Ctrl", { .deltaY = -40, .isPrecise = true }, std::nullopt },
             { "no vertical delta", { .deltaX = 30, .isPrecise = true, .command = true }, std::nullopt },
         }) {
        SCOPED_TRACE(testCase.name);
        const auto delta = Rules::commandScrollMagnificationDelta(testCase.scroll);
        ASSERT_EQ(delta.has_value(), testCase.delta.has_value());
        if (delta) {
            EXPECT_NEAR(*delta, *testCase.delta, 1e-12);
        }
    }
}

TEST_F(ViewportInputTest, APanTakesTheDominantHorizontalDeltaOrShiftsAVerticalOne)
{
    struct Case {
        const char* name;
        Rules::Scroll scroll;
        std::optional<double> delta;
    };
    for (const Case& testCase : std::vector<Case> {
             { "touchpad swipe", { .deltaX = 30, .isPrecise = true }, -30 },
             { "wheel tilt", { .deltaX = -1 }, 12 },
             { "Shift with the wheel", { .deltaY = 1, .shift = true }, -12 },
             { "equal parts are horizontal", { .deltaX = 10, .deltaY = 10, .isPrecise = true }, -10 },
             { "mostly vertical", { .deltaX = 3, .deltaY = 10, .isPrecise = true }, std::nullopt },
         }) {
        SCOPED_TRACE(testCase.name);
        const auto delta = Rules::horizontalPanDelta(testCase.scroll);
        ASSERT_EQ(delta.has_value(), testCase.delta.has_value());
        if (delta) {
            EXPECT_DOUBLE_EQ(*delta, *testCase.delta);
        }
    }
}

// A scroll area's content moves the same way as the timeline's for the same event: the offset a pan
// adds has the sign of the scroll bar's change.
TEST_F(ViewportInputTest, APanMovesTheTimelineAsAScrollAreaScrollsForTheSameEvent)
{
    for (const QPoint pixels : { QPoint(30, 0), QPoint(-30, 0) }) {
        SCOPED_TRACE(pixels.x());
        QScrollArea area;
        auto* content = new QWidget;
        content->resize(3000, 50);
        area.setWidget(content);
        area.resize(300, 80);
        area.show();
        area.horizontalScrollBar()->setValue(1000);
        QWheelEvent event(QPointF(100, 20), area.viewport()->mapToGlobal(QPointF(100, 20)), pixels, pixels * 4, Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(area.viewport(), &event);
        const int moved = area.horizontalScrollBar()->value() - 1000;
        ASSERT_NE(moved, 0);
        const auto pan = Rules::horizontalPanDelta(Rules::Scroll::from(event));
        ASSERT_TRUE(pan);
        EXPECT_EQ(*pan > 0, moved > 0);
    }
}

TEST_F(ViewportInputTest, TheBridgeUsesTheEventsOverItsViewportAndPassesEveryOtherOn)
{
    ASSERT_TRUE(bridge->isMonitoring());
    struct Case {
        const char* name;
        QPoint pixels;
        QPoint angle;
        Qt::KeyboardModifiers modifiers;
        bool reachesRows;
        std::optional<std::pair<double, double>> magnify;
        std::optional<double> pan;
    };
    for (const Case& testCase : std::vector<Case> {
             { "Ctrl with a touchpad", { 0, -40 }, { 0, -160 }, Qt::ControlModifier, false, std::pair { 0.14, 250.0 }, std::nullopt },
             { "Ctrl with the wheel", {}, { 0, 120 }, Qt::ControlModifier, false, std::pair { -0.075, 250.0 }, std::nullopt },
             { "Ctrl and Alt", {}, { 0, 120 }, Qt::ControlModifier | Qt::AltModifier, true, std::nullopt, std::nullopt },
             { "a swipe", { 30, 0 }, { 120, 0 }, Qt::NoModifier, false, std::nullopt, -30 },
             { "Shift with the wheel", {}, { 0, 120 }, Qt::ShiftModifier, false, std::nullopt, -12 },
             { "mostly vertical", { 3, 10 }, { 12, 40 }, Qt::NoModifier, true, std::nullopt, std::nullopt },
         }) {
        SCOPED_TRACE(testCase.name);
        magnified.clear();
        panned.clear();
        EXPECT_EQ(wheel(testCase.pixels, testCase.angle, testCase.modifiers), testCase.reachesRows);
        ASSERT_EQ(magnified.size(), testCase.magnify ? 1u : 0u);
        if (testCase.magnify) {
            EXPECT_NEAR(magnified[0].first, testCase.magnify->first, 1e-12);
            EXPECT_DOUBLE_EQ(magnified[0].second, testCase.magnify->second);
        }
        ASSERT_EQ(panned.size(), testCase.pan ? 1u : 0u);
        if (testCase.pan) {
            EXPECT_DOUBLE_EQ(panned[0], *testCase.pan);
        }
    }

    // A pan that moves nothing goes on to the rows; one beside the viewport is not the bridge's.
    panned.clear();
    panMoves = false;
    EXPECT_TRUE(wheel({ 30, 0 }, { 120, 0 }, Qt::NoModifier));
    EXPECT_EQ(panned.size(), 1u);
    panMoves = true;
    EXPECT_TRUE(wheel({ 30, 0 }, { 120, 0 }, Qt::NoModifier, { 20, 50 }));
    EXPECT_EQ(panned.size(), 1u);
}

TEST_F(ViewportInputTest, APinchZoomsAboutThePointerAndATinyOneIsSwallowedWithoutZooming)
{
    struct Case {
        const char* name;
        double value;
        QPointF at;
        std::optional<std::pair<double, double>> magnify;
    };
    for (const Case& testCase : std::vector<Case> { { "a pinch", 0.2, { 300, 50 }, std::pair { 0.2, 250.0 } },
             { "inside the dead zone", 0.00005, { 300, 50 }, std::nullopt },
             { "no number", std::numeric_limits<double>::quiet_NaN(), { 300, 50 }, std::nullopt } }) {
        SCOPED_TRACE(testCase.name);
        magnified.clear();
        QNativeGestureEvent event(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, testCase.at, testCase.at,
            rows->mapToGlobal(testCase.at), testCase.value, {});
        event.setTimestamp(++clock);
        const bool used = bridge->handle(*rows, event);
        EXPECT_TRUE(used) << "swallowed either way";
        ASSERT_EQ(magnified.size(), testCase.magnify ? 1u : 0u);
        if (testCase.magnify) {
            EXPECT_DOUBLE_EQ(magnified[0].first, testCase.magnify->first);
            EXPECT_DOUBLE_EQ(magnified[0].second, testCase.magnify->second);
        }
    }
}

TEST_F(ViewportInputTest, EventsOfAnotherWindowOrWhileHiddenOrFadedOutPass)
{
    QWidget other;
    other.resize(600, 200);
    other.show();
    QWheelEvent elsewhere(QPointF(300, 50), window.mapToGlobal(QPointF(300, 50)), QPoint(0, -40), QPoint(0, -160), Qt::NoButton,
        Qt::ControlModifier, Qt::NoScrollPhase, false);
    elsewhere.setTimestamp(++clock);
    EXPECT_FALSE(bridge->handle(other, elsewhere));

    window.setWindowOpacity(0);
    EXPECT_TRUE(wheel({ 0, -40 }, { 0, -160 }, Qt::ControlModifier));
    window.setWindowOpacity(1);

    bridge->hide();
    EXPECT_FALSE(bridge->isMonitoring());
    EXPECT_TRUE(wheel({ 0, -40 }, { 0, -160 }, Qt::ControlModifier));
    EXPECT_TRUE(magnified.empty());
    bridge->show();
    EXPECT_TRUE(bridge->isMonitoring());
}

TEST_F(ViewportInputTest, APressCountingTwoOrMoreFitsOutsideTheExclusionAndOtherPressesReachTheRows)
{
    // Upper half: the viewport's own space.
    EXPECT_TRUE(press({ 300, 50 }, 1000)) << "a single click";
    EXPECT_FALSE(press({ 300, 50 }, 1200, true)) << "the second of a double click fits";
    EXPECT_EQ(fits, 1);
    EXPECT_FALSE(press({ 300, 50 }, 1400)) << "a third press fits as well";
    EXPECT_EQ(fits, 2);

    // Lower half: a lane that keeps its double clicks.
    EXPECT_TRUE(press({ 300, 150 }, 5000));
    EXPECT_TRUE(press({ 300, 150 }, 5200, true));
    EXPECT_EQ(fits, 2);

    // Beside the viewport: not the bridge's.
    EXPECT_TRUE(press({ 20, 50 }, 9000));
    EXPECT_TRUE(press({ 20, 50 }, 9200, true));
    EXPECT_EQ(fits, 2);
}

}
