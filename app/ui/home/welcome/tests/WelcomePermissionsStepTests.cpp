#include "app/ui/home/welcome/OnboardingPrimaryButton.h"
#include "app/ui/home/welcome/OnboardingTextBlock.h"
#include "app/ui/home/welcome/WelcomePermissionActionButton.h"
#include "app/ui/home/welcome/WelcomePermissionRow.h"
#include "app/ui/home/welcome/WelcomePermissionStatusBadge.h"
#include "app/ui/home/welcome/WelcomePermissionsStep.h"
#include "app/ui/home/welcome/WelcomeStepFrame.h"
#include "app/ui/home/welcome/WelcomeStepStagger.h"
#include "app/ui/home/welcome/tests/WelcomeTestSupport.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::welcomePermissionsStepTests {

using namespace kestrovane::test;
using Status = PermissionDisplayStatus;

const std::string screenStem = "welcome_permissions_screenRecording";
const std::string accessibilityStem = "welcome_permissions_accessibility";

struct Calls {
    int screenRecording = 0;
    int accessibility = 0;
    int continued = 0;
};

struct WelcomePermissionsStepTest : WelcomeStepTest {
    Calls calls;
    std::unique_ptr<WelcomePermissionsStep> step;

    ~WelcomePermissionsStepTest() override { step.reset(); }

    WelcomePermissionsStep& make(WelcomePermissionsStep::Inputs inputs)
    {
        step = std::make_unique<WelcomePermissionsStep>(std::move(inputs),
            WelcomePermissionsStep::Actions { .onRequestScreenRecordingAccess = [this] { ++calls.screenRecording; },
                .onRequestAccessibilityAccess = [this] { ++calls.accessibility; },
                .onContinue = [this] { ++calls.continued; } },
            *preferences, executor, &body);
        return *step;
    }
    void showStep() { WelcomeStepTest::showStep(*step); }
    template <typename T = QWidget> T* find(const std::string& name) const { return findNamed<T>(*step, name); }
};

struct TrailingCase {
    Status status;
    std::optional<std::string> actionTitle;
    // What stands on the row's trailing side.
    enum class Kind { checkmark, button, badge } kind;
    QString text;
    std::string valueText;
};

TEST_F(WelcomePermissionsStepTest, TheTrailingSideShowsTheCheckmarkOnceAllowedElseTheActionElseTheStatus)
{
    using Kind = TrailingCase::Kind;
    const std::vector<TrailingCase> cases {
        { Status::allowed, std::nullopt, Kind::checkmark, "Allowed", "Allowed" },
        { Status::allowed, "Allow", Kind::checkmark, "Allowed", "Allowed" },
        { Status::notAllowed, std::nullopt, Kind::badge, "Not Allowed", "Not Allowed" },
        { Status::notAllowed, "Open Settings", Kind::button, "Open Settings", "Not Allowed" },
        { Status::needsAccess, std::nullopt, Kind::badge, "Needs Access", "Needs Access" },
        { Status::needsAccess, "Allow", Kind::button, "Allow", "Needs Access" },
        { Status::unavailable, std::nullopt, Kind::badge, "Unavailable", "Unavailable" },
        { Status::unavailable, "Open Settings", Kind::button, "Open Settings", "Unavailable" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text.toStdString() + " / " + testCase.valueText);
        // The same status in both rows, each under its own stem.
        make({ testCase.status, testCase.status, testCase.actionTitle, testCase.actionTitle, false });
        showStep();
        for (const auto& stem : { screenStem, accessibilityStem }) {
            SCOPED_TRACE(stem);
            auto* row = find<WelcomePermissionRow>(stem + "_row");
            ASSERT_NE(row, nullptr);
            EXPECT_NE(find(stem + "_title"), nullptr);
            EXPECT_NE(find(stem + "_message"), nullptr);
            QAccessibleInterface* rowAccessible = QAccessible::queryAccessibleInterface(row);
            ASSERT_NE(rowAccessible, nullptr);
            EXPECT_EQ(rowAccessible->text(QAccessible::Value).toStdString(), testCase.valueText);
            auto* badge = find<WelcomePermissionStatusBadge>(stem + "_status");
            auto* button = find<WelcomePermissionActionButton>(stem + "_action");
            if (testCase.kind == Kind::button) {
                ASSERT_NE(button, nullptr);
                EXPECT_EQ(badge, nullptr);
                EXPECT_EQ(button->text(), testCase.text);
                EXPECT_TRUE(button->isVisible());
                QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
                ASSERT_NE(accessible, nullptr);
                EXPECT_EQ(accessible->text(QAccessible::Value).toStdString(), testCase.valueText);
                EXPECT_EQ(accessible->text(QAccessible::Name), testCase.text);
            } else {
                ASSERT_NE(badge, nullptr);
                EXPECT_EQ(button, nullptr);
                EXPECT_EQ(badge->title(), testCase.text);
                EXPECT_TRUE(badge->isVisible());
                EXPECT_EQ(badge->systemImage(), testCase.kind == Kind::checkmark ? std::optional<std::string>("checkmark") : std::nullopt);
                EXPECT_EQ(badge->height(), WelcomePermissionStatusBadge::badgeHeight);
                // Never squeezed below the room its title needs.
                EXPECT_GE(badge->width(), badge->sizeHint().width());
            }
        }
        saveWelcomeScreenshot(frame(), "permissions-" + testCase.valueText + (testCase.actionTitle ? "-" + *testCase.actionTitle : ""));
    }
}

TEST_F(WelcomePermissionsStepTest, TheRowsTitlesMessagesAndSymbolsAreTheirOwn)
{
    make({});
    EXPECT_EQ(find<QLabel>(screenStem + "_title")->text(), "Screen Recording");
    EXPECT_EQ(find<QLabel>(screenStem + "_message")->text(), "Capture screenshots and recordings");
    EXPECT_EQ(find<QLabel>(accessibilityStem + "_title")->text(), "Accessibility");
    EXPECT_EQ(find<QLabel>(accessibilityStem + "_message")->text(), "Detect cursor movement and clicks");
    EXPECT_EQ(step->screenRecordingRow().content().kind, WelcomePermissionKind::screen);
    EXPECT_STREQ(WelcomePermissionRow::symbolName(WelcomePermissionKind::screen), "rectangle.on.rectangle");
    EXPECT_STREQ(WelcomePermissionRow::symbolName(WelcomePermissionKind::accessibility), "cursorarrow.motionlines");
    EXPECT_NE(find("welcome_permissions_panel"), nullptr);
    EXPECT_NE(find("welcome_permissions_actions"), nullptr);
    EXPECT_EQ(step->frame().objectName(), "welcome_permissions_actions");
}

TEST_F(WelcomePermissionsStepTest, EachActionButtonCallsOnlyItsOwnRequest)
{
    make({ Status::needsAccess, Status::notAllowed, "Allow", "Open Settings", false });
    showStep();
    QTest::mouseClick(find(screenStem + "_action"), Qt::LeftButton);
    EXPECT_EQ(calls.screenRecording, 1);
    EXPECT_EQ(calls.accessibility, 0);
    EXPECT_EQ(calls.continued, 0);
    QTest::mouseClick(find(accessibilityStem + "_action"), Qt::LeftButton);
    EXPECT_EQ(calls.screenRecording, 1);
    EXPECT_EQ(calls.accessibility, 1);
    // By the keyboard too.
    auto* button = find<WelcomePermissionActionButton>(screenStem + "_action");
    button->setFocus(Qt::TabFocusReason);
    sendKey(*button, Qt::Key_Space);
    EXPECT_EQ(calls.screenRecording, 2);
    EXPECT_EQ(calls.continued, 0);
}

struct ContinueCase {
    Status screenRecording;
    Status accessibility;
    bool enabled;
};

TEST_F(WelcomePermissionsStepTest, ContinueIsEnabledAndCallsOnlyWhileBothAreAllowedOrUnavailable)
{
    const std::vector<ContinueCase> cases {
        { Status::allowed, Status::allowed, true },
        { Status::allowed, Status::notAllowed, false },
        { Status::needsAccess, Status::allowed, false },
        // Nothing can be granted on this desktop: the person goes on to what works.
        { Status::unavailable, Status::unavailable, true },
        { Status::unavailable, Status::notAllowed, false },
        { Status::allowed, Status::needsAccess, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(testCase.screenRecording)) + " " + std::to_string(static_cast<int>(testCase.accessibility)));
        calls = {};
        make({ testCase.screenRecording, testCase.accessibility, std::nullopt, std::nullopt, false });
        showStep();
        auto* button = find<OnboardingPrimaryButton>("welcome_permissions_continue");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), "Continue");
        EXPECT_GE(button->width(), 200);
        EXPECT_EQ(button->isEnabled(), testCase.enabled);
        EXPECT_DOUBLE_EQ(button->currentPresentation().opacity, testCase.enabled ? 1.0 : OnboardingPrimaryButton::disabledOpacity);
        QTest::mouseClick(button, Qt::LeftButton);
        button->setFocus(Qt::TabFocusReason);
        sendKey(*button, Qt::Key_Return);
        EXPECT_EQ(calls.continued, testCase.enabled ? 2 : 0);
    }
}

TEST_F(WelcomePermissionsStepTest, TheRelaunchNoteShowsOnlyWhileARelaunchIsNeeded)
{
    auto& shown = make({ Status::allowed, Status::needsAccess, std::nullopt, "Allow", false });
    showStep();
    auto* note = find<OnboardingTextBlock>("welcome_permissions_relaunchNote");
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isVisible());
    const int buttonTopWithout = find("welcome_permissions_continue")->mapTo(&body, QPoint()).y();

    auto inputs = shown.inputs();
    inputs.requiresScreenRecordingRelaunch = true;
    shown.setInputs(inputs);
    play(100);
    QCoreApplication::processEvents();
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QString::fromUtf8("If capture doesn\u2019t start, quit and reopen Kestrovane after setup."));
    EXPECT_LE(note->width(), WelcomePermissionsStep::relaunchNoteMaximumWidth);
    // Under the button, which the action lane lifts to make room for it.
    const QWidget* button = find("welcome_permissions_continue");
    EXPECT_GE(note->mapTo(&body, QPoint()).y(), button->mapTo(&body, QPoint(0, button->height())).y());
    EXPECT_LT(button->mapTo(&body, QPoint()).y(), buttonTopWithout);
    saveWelcomeScreenshot(frame(), "permissions-relaunch-note");

    inputs.requiresScreenRecordingRelaunch = false;
    shown.setInputs(inputs);
    EXPECT_FALSE(note->isVisible());
}

TEST_F(WelcomePermissionsStepTest, ANewStatusSwitchesTheRowBetweenButtonAndBadge)
{
    auto& shown = make({ Status::needsAccess, Status::notAllowed, "Allow", "Allow", false });
    showStep();
    ASSERT_NE(find(screenStem + "_action"), nullptr);
    shown.setInputs({ Status::allowed, Status::notAllowed, std::nullopt, "Allow", true });
    QCoreApplication::processEvents();
    EXPECT_EQ(find(screenStem + "_action"), nullptr);
    auto* badge = find<WelcomePermissionStatusBadge>(screenStem + "_status");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->title(), "Allowed");
    EXPECT_NE(find(accessibilityStem + "_action"), nullptr);
    EXPECT_FALSE(find("welcome_permissions_continue")->isEnabled());
    shown.setInputs({ Status::allowed, Status::allowed, std::nullopt, std::nullopt, true });
    QCoreApplication::processEvents();
    EXPECT_TRUE(find("welcome_permissions_continue")->isEnabled());
    saveWelcomeScreenshot(frame(), "permissions-both-allowed");
}

TEST_F(WelcomePermissionsStepTest, TheActionButtonBrightensOnHoverAndMoreWhilePressed)
{
    const auto rest = WelcomePermissionActionButton::atRest();
    const auto hovered = WelcomePermissionActionButton::hovered();
    const auto pressed = WelcomePermissionActionButton::pressed();
    EXPECT_LT(rest.fill.a, hovered.fill.a);
    EXPECT_LT(hovered.fill.a, pressed.fill.a);
    EXPECT_EQ(WelcomePermissionActionButton::look(1, 1), pressed);
    EXPECT_EQ(WelcomePermissionActionButton::look(0, 1), hovered);

    make({ Status::needsAccess, Status::allowed, "Allow", std::nullopt, false });
    showStep();
    auto* button = find<WelcomePermissionActionButton>(screenStem + "_action");
    const QPoint centre = button->mapTo(&body, QPoint(3, button->height() / 2));
    const QImage atRest = frame();
    sendEnter(*button);
    play(900);
    EXPECT_TRUE(button->isHovering());
    EXPECT_EQ(button->currentLook(), hovered);
    const QImage whileHovered = frame();
    EXPECT_GT(whileHovered.pixelColor(centre).lightness(), atRest.pixelColor(centre).lightness());
    saveWelcomeScreenshot(whileHovered, "permissions-action-hovered");
    sendLeave(*button);
    play(900);
    EXPECT_EQ(button->currentLook(), rest);
}

TEST_F(WelcomePermissionsStepTest, LongTextsWrapInsideTheirRow)
{
    body.resize(560, 532);
    auto& shown = make({ Status::needsAccess, Status::notAllowed, "Open the desktop's privacy settings", "Allow", false });
    showStep();
    auto* row = find<WelcomePermissionRow>(screenStem + "_row");
    auto* action = find(screenStem + "_action");
    auto* message = find<QLabel>(screenStem + "_message");
    ASSERT_NE(row, nullptr);
    ASSERT_NE(action, nullptr);
    // The button keeps its whole title and the texts keep to the room left of it.
    EXPECT_GE(action->width(), action->sizeHint().width());
    EXPECT_LE(message->geometry().right(), action->geometry().left());
    EXPECT_LE(row->mapTo(&body, QPoint(row->width(), 0)).x(), shown.width());
    saveWelcomeScreenshot(frame(), "permissions-narrow");
}

}

namespace kestrovane::welcomePermissionsStepTests {

TEST_F(WelcomePermissionsStepTest, OnAWaylandDesktopTheRowsSayWhatCannotBeGrantedAndWithheldInputDoesNotHoldContinueBack)
{
    const std::string withheld = "Clicks and keystrokes can\u2019t be recorded on this desktop (Wayland)";
    const std::string noPortal = "This desktop offers no screen sharing portal, so Kestrovane can\u2019t record the screen or take screenshots here.";
    const std::string refused = "The desktop\u2019s screen sharing was refused. Allow it to record the screen.";
    struct Case {
        const char* name;
        Status screen;
        std::optional<std::string> screenTitle;
        std::optional<std::string> screenNote;
        std::string screenMessage;
        // The screen row's status badge beside or in place of its button; none where it stands alone.
        std::optional<QString> screenBadge;
        bool enabled;
    };
    const std::vector<Case> cases {
        { "the portal asks", Status::needsAccess, "Allow", std::nullopt, "Capture screenshots and recordings", std::nullopt, false },
        { "granted in the portal", Status::allowed, std::nullopt, std::nullopt, "Capture screenshots and recordings", "Allowed", true },
        // Read as refused, with the button that asks again.
        { "refused in the portal", Status::notAllowed, "Allow", refused, refused, "Not Allowed", false },
        { "no screen cast portal", Status::unavailable, std::nullopt, noPortal, noPortal, "Unavailable", true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        calls = {};
        make({ .screenRecordingPermissionStatus = testCase.screen,
            .accessibilityPermissionStatus = Status::unavailable,
            .screenRecordingActionTitle = testCase.screenTitle,
            .screenRecordingNote = testCase.screenNote,
            .accessibilityNote = withheld });
        showStep();
        EXPECT_EQ(find<QLabel>(screenStem + "_message")->text().toStdString(), testCase.screenMessage);
        EXPECT_EQ(find<QLabel>(accessibilityStem + "_message")->text().toStdString(), withheld);
        // The input row offers nothing to click: a badge, never "Allowed".
        EXPECT_EQ(find(accessibilityStem + "_action"), nullptr);
        auto* badge = find<WelcomePermissionStatusBadge>(accessibilityStem + "_status");
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(WelcomePermissionStatusBadge::statusText(step->accessibilityRow().content().status), "Unavailable");
        auto* screenAction = find<WelcomePermissionActionButton>(screenStem + "_action");
        EXPECT_EQ(screenAction != nullptr, testCase.screenTitle.has_value());
        if (screenAction) {
            EXPECT_EQ(screenAction->text().toStdString(), *testCase.screenTitle);
            EXPECT_TRUE(screenAction->isVisible());
            QTest::mouseClick(screenAction, Qt::LeftButton);
            EXPECT_EQ(calls.screenRecording, 1);
        }
        auto* screenBadge = find<WelcomePermissionStatusBadge>(screenStem + "_status");
        EXPECT_EQ(screenBadge ? std::optional(screenBadge->title()) : std::nullopt, testCase.screenBadge);
        if (screenBadge) {
            EXPECT_TRUE(screenBadge->isVisible());
        }
        auto* button = find<OnboardingPrimaryButton>("welcome_permissions_continue");
        EXPECT_EQ(button->isEnabled(), testCase.enabled);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(calls.continued, testCase.enabled ? 1 : 0);
        saveWelcomeScreenshot(frame(), std::string("permissions-wayland-") + testCase.name);
    }
    // A note gone, the explanation comes back.
    step->setInputs({ .screenRecordingPermissionStatus = Status::allowed, .accessibilityPermissionStatus = Status::allowed });
    EXPECT_EQ(find<QLabel>(accessibilityStem + "_message")->text(), "Detect cursor movement and clicks");
}

}
