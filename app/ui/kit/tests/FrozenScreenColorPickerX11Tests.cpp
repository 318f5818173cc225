#include "app/ui/kit/DesignSystem/Components/ColorPicker/FrozenScreenColorPicker.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/HSBColorPickerView.h"
#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/tests/KitX11Application.h"
#include "tests/support/QtEventWait.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

// After gtest and Qt: Xlib's macros would break their headers.
#include "tests/support/X11TestClient.h"
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace kestrovane::frozenScreenColorPickerX11Tests {
namespace {

using X11Application = test::KitX11Application;

// A window of one known colour, made by another client, and the input a person gives through XTest.
struct FrozenScreenColorPickerX11Test : ::testing::Test {
    std::optional<test::X11TestClient> client;
    Window painted = None;
    static constexpr unsigned long paintedPixel = 0x3366CC;

    void SetUp() override
    {
        if (!X11Application::instance->application)
            GTEST_SKIP() << X11Application::instance->server->failure();
        client.emplace();
        painted = XCreateSimpleWindow(client->display(), client->root(), 300, 200, 100, 80, 0, 0, paintedPixel);
        XMapRaised(client->display(), painted);
        XSync(client->display(), False);
    }
    void TearDown() override
    {
        if (painted != None)
            client->destroy(painted);
    }

    static bool processEventsUntil(const std::function<bool()>& condition) { return test::processEventsUntil(condition, std::chrono::seconds(5)); }
    // A few turns for what the X server has sent.
    static void settle()
    {
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    void move(QPoint at)
    {
        XTestFakeMotionEvent(client->display(), 0, at.x(), at.y(), CurrentTime);
        XSync(client->display(), False);
        settle();
    }
    void click(QPoint at, unsigned button = 1)
    {
        move(at);
        XTestFakeButtonEvent(client->display(), button, True, CurrentTime);
        XTestFakeButtonEvent(client->display(), button, False, CurrentTime);
        XSync(client->display(), False);
    }
    void pressKey(KeySym symbol)
    {
        const KeyCode code = XKeysymToKeycode(client->display(), symbol);
        XTestFakeKeyEvent(client->display(), code, True, CurrentTime);
        XTestFakeKeyEvent(client->display(), code, False, CurrentTime);
        XSync(client->display(), False);
    }

    // Starts a pick and waits until its frozen screen is up.
    void startPick(FrozenScreenColorPicker& picker, std::optional<ScreenColorPick>& result)
    {
        picker.pick(nullptr, [&result](ScreenColorPick pick) { result = pick; });
        ASSERT_TRUE(processEventsUntil([&] { return picker.overlay() && picker.overlay()->isVisible(); }));
        settle();
    }
};

TEST_F(FrozenScreenColorPickerX11Test, ALeftClickTakesTheFrozenPixelUnderThePointer)
{
    FrozenScreenColorPicker picker;
    std::optional<ScreenColorPick> result;
    ASSERT_NO_FATAL_FAILURE(startPick(picker, result));
    EXPECT_EQ(picker.overlay()->geometry(), QRect(0, 0, 1280, 800));
    // The window goes away underneath: the picture is the screen as it was when the pick began.
    XUnmapWindow(client->display(), painted);
    XSync(client->display(), False);
    click({ 350, 240 });
    ASSERT_TRUE(processEventsUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->outcome, ScreenColorPick::Outcome::picked);
    EXPECT_EQ(result->color.hexString(), "#3366CC");
    EXPECT_EQ(result->color.a, 1);
    EXPECT_EQ(picker.overlay(), nullptr);
}

TEST_F(FrozenScreenColorPickerX11Test, EscapeOrARightClickCancels)
{
    for (const bool withEscape : { true, false }) {
        SCOPED_TRACE(withEscape ? "Escape" : "right click");
        FrozenScreenColorPicker picker;
        std::optional<ScreenColorPick> result;
        ASSERT_NO_FATAL_FAILURE(startPick(picker, result));
        if (withEscape)
            pressKey(XK_Escape);
        else
            click({ 350, 240 }, 3);
        ASSERT_TRUE(processEventsUntil([&] { return result.has_value(); }));
        EXPECT_EQ(result->outcome, ScreenColorPick::Outcome::cancelled);
    }
}

TEST_F(FrozenScreenColorPickerX11Test, TheEyedropperOfAPickerWithoutAPortalPicksFromTheFrozenScreen)
{
    RGBAColor color { 1, 1, 1, 1 };
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* picker = new HSBColorPickerView({ [&color] { return color; }, [&color](RGBAColor written) { color = written; } }, "x11Picker");
    picker->setFixedWidth(240);
    layout->addWidget(picker);
    window.move(600, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();
    DSButton& eyedropper = *picker->eyedropper();
    click(eyedropper.mapToGlobal(eyedropper.rect().center()));
    QWidget* overlay = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        overlay = QApplication::topLevelWidgets().size() > 1 ? [] {
            for (auto* widget : QApplication::topLevelWidgets())
                if (widget->objectName() == "screenColorSampler" && widget->isVisible())
                    return widget;
            return static_cast<QWidget*>(nullptr);
        }() : nullptr;
        return overlay != nullptr;
    }));
    settle();
    click({ 320, 210 });
    ASSERT_TRUE(processEventsUntil([&] { return color.hexString() == "#3366CC"; }));
    EXPECT_EQ(picker->hexField()->text(), "#3366CC");
}

}
}
