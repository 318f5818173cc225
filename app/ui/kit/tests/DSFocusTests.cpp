#include "app/ui/kit/DesignSystem/Components/DSFocusRingVisibility.h"
#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/Components/DSOverlay.h"
#include "app/ui/kit/DesignSystem/Components/HoverHighlight.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/tests/KitTestApplication.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrovane::dSFocusTests {
namespace {

// A window with a plain focusable control, a text field and a push button, shown and active.
struct FocusWindow {
    QWidget window;
    QWidget* control = new QWidget;
    QLineEdit* field = new QLineEdit;
    QPushButton* button = new QPushButton("Push");

    FocusWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        control->setFocusPolicy(Qt::StrongFocus);
        control->setFixedSize(80, 30);
        for (auto* widget : { control, static_cast<QWidget*>(field), static_cast<QWidget*>(button) })
            layout->addWidget(widget);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

// Records the keys and presses that reach it.
class Recorder final : public QWidget {
public:
    std::vector<int> keys;
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

using FocusTest = test::KitTest;

void sendWheel(QWidget* widget)
{
    QWheelEvent wheel(QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
        false);
    QApplication::sendEvent(widget, &wheel);
}

TEST_F(FocusTest, RingsShowAfterNavigationKeysOutsideTextAndHideOnPressesAndScrolls)
{
    FocusWindow window;
    DSFocusRingVisibility visibility;
    enum class Target { control, field };
    struct Case {
        std::string name;
        Target target;
        bool before;
        std::function<void(QWidget*)> event;
        bool after;
    };
    const auto key = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        return [=](QWidget* widget) { QTest::keyClick(widget, key, modifiers); };
    };
    const auto press = [](Qt::MouseButton button) { return [=](QWidget* widget) { QTest::mousePress(widget, button); QTest::mouseRelease(widget, button); }; };
    const std::vector<Case> cases {
        { "Tab in a text field", Target::field, false, key(Qt::Key_Tab), true },
        { "Return in a text field", Target::field, false, key(Qt::Key_Return), false },
        { "Space in a text field", Target::field, false, key(Qt::Key_Space), false },
        { "an arrow in a text field", Target::field, false, key(Qt::Key_Left), false },
        { "Space", Target::control, false, key(Qt::Key_Space), true },
        { "Return", Target::control, false, key(Qt::Key_Return), true },
        { "keypad Enter", Target::control, false, key(Qt::Key_Enter, Qt::KeypadModifier), true },
        { "Shift-Tab", Target::control, false, key(Qt::Key_Backtab, Qt::ShiftModifier), true },
        { "Shift-Down", Target::control, false, key(Qt::Key_Down, Qt::ShiftModifier), true },
        { "Up", Target::control, false, key(Qt::Key_Up), true },
        { "Ctrl-Tab", Target::control, false, key(Qt::Key_Tab, Qt::ControlModifier), false },
        { "Alt-Space", Target::control, false, key(Qt::Key_Space, Qt::AltModifier), false },
        { "Meta-Right", Target::control, false, key(Qt::Key_Right, Qt::MetaModifier), false },
        { "a letter", Target::control, false, key(Qt::Key_A), false },
        { "Escape leaves them shown", Target::control, true, key(Qt::Key_Escape), true },
        { "Delete leaves them shown", Target::control, true, key(Qt::Key_Delete), true },
        { "a left press", Target::control, true, press(Qt::LeftButton), false },
        { "a right press", Target::control, true, press(Qt::RightButton), false },
        { "a middle press", Target::control, true, press(Qt::MiddleButton), false },
        { "the second press of a double click", Target::control, true,
            [](QWidget* widget) {
                QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
                QApplication::sendEvent(widget, &second);
            },
            false },
        { "a press on the text field", Target::field, true, press(Qt::LeftButton), false },
        { "a wheel turn", Target::control, true, sendWheel, false },
        { "a mouse move", Target::control, true, [](QWidget* widget) { QTest::mouseMove(widget, QPoint(10, 10)); }, true },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        QWidget* target = test.target == Target::field ? static_cast<QWidget*>(window.field) : window.control;
        target->setFocus();
        ASSERT_TRUE(target->hasFocus());
        // Into the state the case starts from.
        if (test.before)
            QTest::keyClick(target, Qt::Key_Tab);
        else
            QTest::mouseClick(target, Qt::LeftButton);
        target->setFocus();
        ASSERT_EQ(visibility.isKeyboardFocusVisible(), test.before);
        test.event(target);
        EXPECT_EQ(visibility.isKeyboardFocusVisible(), test.after);
    }
}

TEST_F(FocusTest, AHeldKeyNotifiesOnceAndEveryKeyGoesOn)
{
    FocusWindow window;
    DSFocusRingVisibility visibility;
    std::vector<bool> changes;
    auto connection = visibility.changed().connect([&](bool visible) { changes.push_back(visible); });
    window.control->setFocus();
    for (const bool repeat : { false, true, true, true }) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(window.control, &down);
    }
    EXPECT_EQ(changes, std::vector<bool> { true });
    QTest::mouseClick(window.control, Qt::LeftButton);
    QTest::mouseClick(window.control, Qt::LeftButton);
    EXPECT_EQ(changes, (std::vector<bool> { true, false }));
    // The click kept the focus where it was.
    EXPECT_TRUE(window.control->hasFocus());

    // Space still presses a focused push button, and Tab still moves focus.
    int clicks = 0;
    QObject::connect(window.button, &QPushButton::clicked, [&] { ++clicks; });
    window.button->setFocus();
    QTest::keyClick(window.button, Qt::Key_Space);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(visibility.isKeyboardFocusVisible());
    window.control->setFocus();
    QTest::keyClick(window.control, Qt::Key_Tab);
    EXPECT_TRUE(window.field->hasFocus());
}

TEST_F(FocusTest, TheSharedFlagFollowsANewApplication)
{
    auto& shared = DSFocusRingVisibility::shared();
    FocusWindow window;
    window.control->setFocus();
    QTest::mouseClick(window.control, Qt::LeftButton);
    EXPECT_FALSE(shared.isKeyboardFocusVisible());
    QTest::keyClick(window.control, Qt::Key_Tab);
    EXPECT_TRUE(shared.isKeyboardFocusVisible());
    EXPECT_EQ(&shared, &DSFocusRingVisibility::shared());
}

// A control with the kit's focus ring in a window with a parent that records the keys that reach it.
struct RingWindow {
    Recorder parent;
    QWidget* control = new QWidget(&parent);
    QLineEdit* other = new QLineEdit(&parent);
    int activations = 0;
    std::vector<bool> focusChanges;
    DSKeyboardFocusModifier* ring = nullptr;

    explicit RingWindow(bool withAction = true)
    {
        parent.resize(200, 120);
        control->setGeometry(20, 20, 100, 40);
        other->setGeometry(20, 70, 100, 30);
        std::function<void()> activate;
        if (withAction)
            activate = [this] { ++activations; };
        ring = dsKeyboardFocus(*control, 10, 0.62, 1.5, activate, [this](bool focused) { focusChanges.push_back(focused); });
        parent.show();
        parent.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&parent));
    }
};

TEST_F(FocusTest, TheRingShowsWhileFocusedEnabledAndShownAndNeverTakesAClick)
{
    RingWindow window;
    EXPECT_EQ(window.control->focusPolicy(), Qt::StrongFocus);
    // The window's first activation gave the control focus: its first state, not a change.
    ASSERT_TRUE(window.control->hasFocus());
    EXPECT_TRUE(window.focusChanges.empty());
    QTest::mouseClick(&window.parent, Qt::LeftButton, Qt::NoModifier, QPoint(150, 10));
    EXPECT_EQ(window.ring->ringOpacity(), 0);

    window.other->setFocus();
    QTest::keyClick(window.other, Qt::Key_Tab);
    ASSERT_TRUE(window.control->hasFocus());
    EXPECT_EQ(window.focusChanges, (std::vector<bool> { false, true }));
    EXPECT_DOUBLE_EQ(window.ring->ringOpacity(), 0.62);
    // The ring is drawn in the active border, inside the control's edge.
    QImage shown = test::transparentCanvas(100, 40);
    window.control->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_GT(shown.pixelColor(50, 0).alpha(), 100);
    EXPECT_EQ(shown.pixelColor(50, 20).alpha(), 0);

    // A click hides it and goes through it to the control, which keeps focus; a key brings it back.
    QTest::mouseClick(&window.parent, Qt::LeftButton, Qt::NoModifier, QPoint(70, 40));
    EXPECT_TRUE(window.control->hasFocus());
    EXPECT_EQ(window.ring->ringOpacity(), 0);
    EXPECT_TRUE(window.ring->ring()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(window.parent.childAt(70, 40), window.control);
    QTest::keyClick(window.control, Qt::Key_Down);
    EXPECT_DOUBLE_EQ(window.ring->ringOpacity(), 0.62);

    // Space and Return activate once each and stop there; a held key repeats without running again.
    QTest::keyClick(window.control, Qt::Key_Space);
    QTest::keyClick(window.control, Qt::Key_Return);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ", true);
    QApplication::sendEvent(window.control, &repeat);
    EXPECT_TRUE(repeat.isAccepted());
    EXPECT_EQ(window.activations, 2);
    EXPECT_EQ(window.parent.keys, std::vector<int> { Qt::Key_Down });

    window.other->setFocus();
    EXPECT_EQ(window.focusChanges, (std::vector<bool> { false, true, false }));
    EXPECT_EQ(window.ring->ringOpacity(), 0);
}

// An overlay stays above every widget its widget gains later, and is not moved for a child that is no
// widget (an animator, a timer): moving it costs a pass over the siblings of every widget above it.
TEST_F(FocusTest, AnOverlayRisesAboveALaterWidgetButNotForAChildThatIsNoWidget)
{
    QWidget widget;
    widget.resize(100, 40);
    auto* overlay = new DSOverlay(widget, "overlay", [](QPainter&, const QRectF&) { });
    auto* animator = new QObject(&widget);
    EXPECT_EQ(widget.children().back(), animator);
    auto* later = new QWidget(&widget);
    later->setGeometry(0, 0, 100, 40);
    later->show();
    EXPECT_EQ(widget.children().back(), overlay);
    EXPECT_EQ(widget.children().indexOf(later), widget.children().indexOf(overlay) - 1);
}

TEST_F(FocusTest, ADisabledControlOrOneWithoutActionLetsSpaceAndReturnGoOn)
{
    {
        SCOPED_TRACE("without an action");
        RingWindow window(false);
        window.control->setFocus();
        QTest::keyClick(window.control, Qt::Key_Space);
        QTest::keyClick(window.control, Qt::Key_Return);
        EXPECT_EQ(window.parent.keys, (std::vector<int> { Qt::Key_Space, Qt::Key_Return }));
    }
    {
        SCOPED_TRACE("disabled");
        RingWindow window;
        window.control->setEnabled(false);
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
        QApplication::sendEvent(window.control, &space);
        EXPECT_EQ(window.activations, 0);
        EXPECT_EQ(window.parent.keys, std::vector<int> { Qt::Key_Space });
        EXPECT_EQ(window.ring->ringOpacity(), 0);
    }
}

TEST_F(FocusTest, ShapesTakeTheirRadiusAndBadNumbersCountAsZero)
{
    QWidget control;
    control.resize(80, 20);
    auto* capsule = dsCapsuleKeyboardFocus(control, 0.55, 1.25);
    EXPECT_EQ(capsule->shape(), DSKeyboardFocusShape::capsule());
    EXPECT_EQ(capsule->lineWidth(), 1.25);
    QWidget other;
    auto* rounded = dsKeyboardFocus(other, -4, 0.62, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(rounded->shape(), DSKeyboardFocusShape::roundedRectangle(0));
    EXPECT_EQ(rounded->lineWidth(), 0);
}

TEST_F(FocusTest, AControlDestroyedWhileFocusedLeavesNothingBehind)
{
    RingWindow window;
    auto* doomed = new QWidget(&window.parent);
    doomed->setGeometry(0, 0, 10, 10);
    doomed->show();
    int calls = 0;
    dsKeyboardFocus(*doomed, 4, 0.62, 1.5, [&] { ++calls; }, [&](bool) { ++calls; });
    hoverHighlight(*doomed, 4);
    doomed->setFocus();
    ASSERT_TRUE(doomed->hasFocus());
    calls = 0;
    delete doomed;
    // Focus-ring changes after it went reach no helper of it.
    QTest::keyClick(window.other, Qt::Key_Tab);
    QTest::mouseClick(window.other, Qt::LeftButton);
    EXPECT_EQ(calls, 0);
}

using HoverTest = test::SteppedKitTest;

TEST_F(HoverTest, TheWashFadesInOverTheContentDisabledOrNotAndTakesNoClick)
{
    Recorder widget;
    widget.resize(60, 30);
    widget.setEnabled(false);
    auto* highlight = hoverHighlight(widget, 8);
    EXPECT_TRUE(widget.testAttribute(Qt::WA_Hover));
    EXPECT_TRUE(highlight->wash()->testAttribute(Qt::WA_TransparentForMouseEvents));
    widget.show();

    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), widget.mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(&widget, &enter);
    EXPECT_TRUE(highlight->isHovering());
    driver.run(40);
    const double partWay = highlight->washAmount();
    EXPECT_GT(partWay, 0);
    EXPECT_LT(partWay, 1);
    driver.run(200);
    EXPECT_EQ(highlight->washAmount(), 1);
    // The wash is the hover overlay over everything the widget draws.
    QImage image = test::transparentCanvas(60, 30);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor centre = image.pixelColor(30, 15);
    EXPECT_NEAR(centre.alphaF(), DS::Overlay::hover.a, 0.01);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&widget, &leave);
    driver.run(200);
    EXPECT_EQ(highlight->washAmount(), 0);
    EXPECT_EQ(hoverHighlight(widget, -3)->cornerRadius(), 0);
}

}
}
