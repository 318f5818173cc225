#include "app/ui/editor/timeline/TimelineZoomControls.h"
#include "app/ui/editor/timeline/TimelineZoomValueBubble.h"
#include "tests/support/OwnedApplicationTest.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCompactSlider.h"
#include "app/ui/kit/DesignSystem/Components/PlaybackBarIconButton.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"

#include <QAccessible>
#include <QAccessibleActionInterface>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kestrovane::TimelineZoomControlsTests {

struct ZoomStripTest : test::OwnedApplicationTest {
    std::vector<double> asked;
    int spaces = 0;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    TimelineZoomControls* strip = nullptr;

    void make(double zoomScale, double minimum = 1, double maximum = 4)
    {
        window->resize(300, 60);
        strip = new TimelineZoomControls(zoomScale, minimum, maximum, [this](double scale) { asked.push_back(scale); }, [this] { ++spaces; }, {},
            window.get());
        strip->move(10, 10);
        window->show();
    }
};

TEST_F(ZoomStripTest, TheButtonsStepByATwentiethOfTheRangeAndStopAtTheLimits)
{
    struct Case {
        const char* name;
        double zoom;
        double minimum;
        double maximum;
        bool zoomOutEnabled;
        bool zoomInEnabled;
        double zoomedOut;
        double zoomedIn;
    };
    const Case cases[] = {
        { "the bar's range: 0.15 a step", 2, 1, 4, true, true, 1.85, 2.15 },
        { "at the lower limit", 1, 1, 4, false, true, 1, 1.15 },
        { "near the upper limit: the limit itself", 3.9, 1, 4, true, true, 3.75, 4 },
        { "a narrow range steps by 0.1", 1.5, 1, 2, true, true, 1.4, 1.6 },
        { "at the upper limit", 4, 1, 4, true, false, 3.85, 4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.zoom, c.minimum, c.maximum);
        EXPECT_EQ(strip->zoomOutButton()->isEnabled(), c.zoomOutEnabled);
        EXPECT_EQ(strip->zoomInButton()->isEnabled(), c.zoomInEnabled);
        asked.clear();
        // Pressed through their actions, as the accessibility actions do even while disabled.
        strip->zoomOutButton()->setEnabled(true);
        strip->zoomInButton()->setEnabled(true);
        QTest::mouseClick(strip->zoomOutButton(), Qt::LeftButton);
        QTest::mouseClick(strip->zoomInButton(), Qt::LeftButton);
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_NEAR(asked[0], c.zoomedOut, 1e-9);
        EXPECT_NEAR(asked[1], c.zoomedIn, 1e-9);
        delete strip;
    }
}

TEST_F(ZoomStripTest, TheSliderAsksForTheScaleUnderThePointerAndSpaceOnAButtonRunsOnSpace)
{
    make(1);
    auto& slider = *strip->slider();
    EXPECT_EQ(slider.size(), QSize(72, 22));
    EXPECT_EQ(strip->zoomOutButton()->size(), QSize(20, 28));
    EXPECT_EQ(strip->zoomInButton()->inputs().tooltip, "Zoom In");
    const QPointF at(slider.width() / 2.0, slider.height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, slider.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&slider, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, slider.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&slider, &release);
    ASSERT_FALSE(asked.empty());
    EXPECT_NEAR(asked.back(), 2.5, 0.1);

    strip->setZoomScale(4);
    EXPECT_FALSE(strip->zoomInButton()->isEnabled());
    strip->zoomOutButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(strip->zoomOutButton(), Qt::Key_Space);
    EXPECT_EQ(spaces, 1);
}

// The strip over a manual clock, hosted by a window as the playback bar hosts it.
struct ZoomBubbleTest : ZoomStripTest {
    ManualClock clock;
    MainExecutor executor { clock };
    MotionPreferences motion { {} };

    void makeTimed(double zoomScale)
    {
        window->resize(300, 120);
        strip = new TimelineZoomControls(zoomScale, 1, 4, [this](double scale) {
            asked.push_back(scale);
            strip->setZoomScale(scale);
        }, [this] { ++spaces; }, { .motion = &motion, .executor = &executor }, window.get());
        strip->move(10, 70);
        window->show();
        QCoreApplication::processEvents();
    }
    void turn(double seconds)
    {
        clock.advance(seconds);
        executor.runUntilIdle();
    }
    QAccessibleInterface* sliderAccessible() { return QAccessible::queryAccessibleInterface(strip->slider()); }
};

TEST_F(ZoomBubbleTest, EveryZoomChangeShowsTheValueUntilADelayAfterTheLastOne)
{
    makeTimed(2);
    EXPECT_FALSE(strip->showsZoomValue());
    strip->setZoomScale(2.5);
    ASSERT_TRUE(strip->showsZoomValue());
    ASSERT_TRUE(strip->valueBubble());
    EXPECT_EQ(strip->valueBubble()->text(), "Timeline 2.5x");
    // Above the slider: its capsule's top 28 points above the slider's top.
    const QPoint sliderTop = strip->slider()->mapTo(window.get(), QPoint(0, 0));
    EXPECT_EQ(strip->valueBubble()->y() + int(TimelineZoomValueBubble::margin), sliderTop.y() - 28);
    EXPECT_TRUE(strip->valueBubble()->testAttribute(Qt::WA_TransparentForMouseEvents));

    turn(0.5);
    strip->setZoomScale(3);
    turn(0.5);
    EXPECT_TRUE(strip->showsZoomValue()) << "restarted by the second change";
    EXPECT_EQ(strip->valueBubble()->text(), "Timeline 3.0x");
    turn(0.36);
    EXPECT_FALSE(strip->showsZoomValue());
}

TEST_F(ZoomBubbleTest, TheValueStaysWhileTheSliderIsDraggedAndGoesAfterTheDelay)
{
    makeTimed(1);
    auto& slider = *strip->slider();
    const QPointF at(slider.width() * 0.5, slider.height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, slider.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&slider, &press);
    const QPointF further(slider.width() * 0.7, slider.height() / 2.0);
    QMouseEvent move(QEvent::MouseMove, further, slider.mapToGlobal(further), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&slider, &move);
    ASSERT_TRUE(strip->isEditing());
    turn(5);
    EXPECT_TRUE(strip->showsZoomValue()) << "kept for the whole drag";
    QMouseEvent release(QEvent::MouseButtonRelease, further, slider.mapToGlobal(further), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&slider, &release);
    EXPECT_FALSE(strip->isEditing());
    turn(0.8);
    EXPECT_TRUE(strip->showsZoomValue());
    turn(0.1);
    EXPECT_FALSE(strip->showsZoomValue());

    // Hidden meanwhile, nothing is left pending.
    strip->setZoomScale(2);
    strip->hide();
    EXPECT_FALSE(strip->showsZoomValue());
    EXPECT_TRUE(strip->valueBubble()->isHidden());
}

TEST_F(ZoomBubbleTest, TheSliderReadsAsTimelineZoomAndItsActionsStepAsTheButtonsAlsoAtALimit)
{
    makeTimed(4);
    QAccessibleInterface* accessible = sliderAccessible();
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Timeline Zoom");
    EXPECT_EQ(accessible->text(QAccessible::Value), "Timeline 4.0x");
    EXPECT_EQ(accessible->text(QAccessible::Description), "Use the arrow keys or screen reader adjust gesture to change timeline zoom.");
    EXPECT_EQ(strip->slider()->toolTip(), "Timeline Zoom");
    auto* actions = accessible->actionInterface();
    ASSERT_TRUE(actions);
    EXPECT_FALSE(strip->zoomInButton()->isEnabled());
    actions->doAction(QAccessibleActionInterface::increaseAction());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_DOUBLE_EQ(asked[0], 4) << "at the limit the limit itself";
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NEAR(asked[1], 3.85, 1e-9);
    EXPECT_EQ(accessible->text(QAccessible::Value), "Timeline 3.9x");
}

}
