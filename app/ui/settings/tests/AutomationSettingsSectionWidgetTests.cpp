#include "app/ui/settings/AutomationSettingsSectionWidget.h"

#include "app/automation/server/AutomationServerStatus.h"
#include "app/setup/settings/tests/AutomationSettingsSectionScene.h"
#include "app/ui/kit/DesignSystem/Components/DSInlineMessage.h"
#include "app/ui/kit/DesignSystem/Components/DSSpinner.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidToggle.h"
#include "app/ui/kit/DesignSystem/Components/SettingsNotice.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/tests/KitTestApplication.h"
#include "app/setup/settings/AutomationSettingsSectionMessages.h"
#include "app/ui/kit/DesignSystem/Components/SettingsRowLabel.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "app/ui/settings/AutomationRemovalConfirmationDialog.h"
#include "app/ui/settings/AutomationSettingsView.h"
#include "app/ui/settings/AutomationSetupStatusView.h"
#include "tests/support/ScreenshotFolder.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrovane::test {
namespace {

namespace Section = AutomationSettingsSection;
using AutomationMCPRegistration::Agent;
using AutomationMCPRegistration::ProbeStatus;
using RuntimeKind = AutomationServerRuntimeState::Kind;
using DS::Colors::System;

constexpr auto serverEnabledKey = AutomationCodingAgentSetupRemoval::serverEnabledKey;

// The section over the scripted installer and agents, a removal through the real start, defaults in a
// temporary file and a server status the test publishes to.
struct AutomationSectionTest : KitTest {
    Section::scene::RemovalScene scene;
    std::shared_ptr<AutomationServerStatus> serverStatus = std::make_shared<AutomationServerStatus>(scene.executor);
    std::shared_ptr<Section::Model> model;

    std::unique_ptr<AutomationSettingsSectionWidget> makeSection()
    {
        auto environment = scene.removalEnvironment();
        auto setEnabled = environment.setEnabled;
        model = Section::Model::make(std::move(environment));
        // The scene owns the defaults.
        std::shared_ptr<UserDefaults> defaults(std::shared_ptr<void>(), &scene.defaults);
        return std::make_unique<AutomationSettingsSectionWidget>(
            AutomationSettingsSectionWidget::Services { model, defaults, *serverStatus, std::move(setEnabled) });
    }

    // Shown, with the start-up check answered: Claude Code registered, Codex not installed.
    std::unique_ptr<AutomationSettingsSectionWidget> registeredSection()
    {
        scene.current = Section::scene::installed;
        auto section = makeSection();
        section->show();
        EXPECT_EQ(scene.probes.size(), 1u);
        scene.probes.at(0)({ { { Agent::claudeCode, std::nullopt, { ProbeStatus::ExactlyConnected {} } },
            { Agent::codex, std::nullopt, { ProbeStatus::Unavailable {} } } } });
        scene.executor.runUntilIdle();
        return section;
    }

    void publish(AutomationServerRuntimeState state)
    {
        serverStatus->publish(state);
        scene.executor.runUntilIdle();
    }
};

// A picture of the view on the application's dark appearance, for a person to look at.
void saveAutomationScreenshot(QWidget& view, const char* name)
{
    KestrovaneAppearance::hostingView(&view);
    view.resize(640, view.heightForWidth(640) > 0 ? view.heightForWidth(640) : view.sizeHint().height());
    std::filesystem::create_directories(screenshotFolder());
    EXPECT_TRUE(view.grab().save(QString::fromStdString((screenshotFolder() / name).string()))) << name;
}

void clickButton(QAbstractButton& button) { QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center()); }

TEST_F(AutomationSectionTest, TheSwitchShowsTheKeyCallsNothingUntilFlippedAndThenWritesItDurably)
{
    auto section = makeSection();
    section->show();
    scene.executor.runUntilIdle();
    ASSERT_EQ(section->toggle()->objectName().toStdString(), "settingsAutomation_toggle");
    EXPECT_FALSE(section->toggle()->isOn());
    EXPECT_TRUE(scene.events.empty()) << "showing the section sends nothing to the server";
    EXPECT_FALSE(scene.defaults.value(serverEnabledKey));

    clickButton(*section->toggle());
    EXPECT_EQ(scene.events, std::vector<std::string> { "on" });
    EXPECT_EQ(UserDefaults(scene.defaults.file(), scene.executor).boolValue(serverEnabledKey), true) << "on disk before the handler returned";
    EXPECT_TRUE(section->toggle()->isOn());

    scene.defaults.set(std::string(serverEnabledKey), false);
    scene.executor.runUntilIdle();
    EXPECT_FALSE(section->toggle()->isOn()) << "the switch follows the key";
    EXPECT_EQ(scene.events, std::vector<std::string> { "on" }) << "following the key calls nothing";
}

TEST_F(AutomationSectionTest, TheRuntimeRowFollowsThePublishedStateWithANoticeOnlyWhenThereIsADetail)
{
    struct Case {
        const char* name;
        AutomationServerRuntimeState state;
        std::string title;
        System tint;
        std::optional<std::string> notice;
        DS::Tone tone;
    };
    const std::vector<Case> cases {
        { "starting", AutomationServerRuntimeState::of(RuntimeKind::starting), "Starting…", System::secondaryLabel, std::nullopt, DS::Tone::neutral },
        { "waiting for recovery", AutomationServerRuntimeState::of(RuntimeKind::waitingForRecovery), "Waiting…", System::orange,
            "Automation will start automatically after Kestrovane finishes checking recovered work.", DS::Tone::warning },
        { "listening", AutomationServerRuntimeState::of(RuntimeKind::listening), "Ready", System::secondaryLabel, std::nullopt, DS::Tone::neutral },
        { "failed", AutomationServerRuntimeState::failed(AutomationServerRuntimeFailure::socketPathTooLong), "Couldn’t start", System::red,
            "The Automation socket path is too long. Turn Automation off and on to retry.", DS::Tone::danger },
        { "disabled", AutomationServerRuntimeState::of(RuntimeKind::disabled), "Off", System::tertiaryLabel, std::nullopt, DS::Tone::neutral },
    };
    auto section = makeSection();
    section->show();
    EXPECT_EQ(section->runtimeTitle()->text().toStdString(), "Off");
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        publish(testCase.state);
        EXPECT_EQ(section->runtimeTitle()->text().toStdString(), testCase.title);
        EXPECT_EQ(section->runtimeTitle()->palette().color(QPalette::WindowText), DS::Colors::resolved(testCase.tint));
        const auto notices = section->findChildren<SettingsNotice*>("settingsAutomation_runtimeStatus");
        ASSERT_EQ(notices.size(), testCase.notice ? 1 : 0);
        if (!testCase.notice)
            continue;
        EXPECT_TRUE(notices[0]->isVisibleTo(section.get()));
        EXPECT_EQ(notices[0]->message()->message().toStdString(), *testCase.notice);
        EXPECT_EQ(notices[0]->message()->colors().fill, DS::colors(testCase.tone).fill);
        if (testCase.tone == DS::Tone::warning)
            saveAutomationScreenshot(*section, "automation-section-waiting.png");
    }
}

TEST_F(AutomationSectionTest, WhileAnOperationRunsTheRowShowsProgressAndOffersNeitherButton)
{
    scene.current = Section::scene::installed;
    scene.installAnswer = [] { return AutomationSetupInstaller::LockedInstall { Section::scene::installed, nullptr }; };
    auto section = makeSection();
    struct Look {
        const char* name;
        std::string state;
        bool checkMark;
        bool progress;
        std::string setupTitle;
        bool setupEnabled;
        bool remove;
    };
    const auto expect = [&](const Look& look) {
        SCOPED_TRACE(look.name);
        EXPECT_EQ(section->setupStateText()->text().toStdString(), look.state);
        EXPECT_EQ(section->checkMark()->isVisibleTo(section.get()), look.checkMark);
        EXPECT_EQ(section->progress()->isVisibleTo(section.get()), look.progress);
        EXPECT_EQ(section->setupButton()->text().toStdString(), look.setupTitle);
        EXPECT_EQ(section->setupButton()->isEnabled(), look.setupEnabled);
        EXPECT_EQ(section->removeButton()->isVisibleTo(section.get()), look.remove);
    };
    expect({ "before it is shown", "Not set up", false, false, "Set up", true, false });
    EXPECT_EQ(scene.currentCalls, 0) << "nothing is checked before the section is shown";
    section->show();
    EXPECT_EQ(scene.currentCalls, 1);
    expect({ "checking", "Checking…", false, true, "Working…", false, false });
    clickButton(*section->setupButton());
    EXPECT_EQ(scene.installs, 0) << "a disabled button starts nothing";
    scene.probes.at(0)({ { { Agent::claudeCode, std::nullopt, { ProbeStatus::ExactlyConnected {} } } } });
    scene.executor.runUntilIdle();
    expect({ "registered", "Registered", true, false, "Check again", true, true });
    EXPECT_EQ(section->setupState()->palette().color(QPalette::WindowText), DS::Colors::resolved(System::secondaryLabel));
    saveAutomationScreenshot(*section, "automation-section-registered.png");
    clickButton(*section->setupButton());
    clickButton(*section->setupButton());
    EXPECT_EQ(scene.installs, 1);
    expect({ "registering", "Registering…", false, true, "Working…", false, false });
}

TEST_F(AutomationSectionTest, RemovalAsksFirstCancelKeepsEverythingAndConfirmingRemovesOnceAndTurnsTheSwitchOff)
{
    scene.prompt.commandPaths = { "~/.local/bin/kestrovane" };
    auto section = registeredSection();
    clickButton(*section->toggle());
    ASSERT_EQ(scene.events, std::vector<std::string> { "on" });
    const auto registered = model->status().get();

    clickButton(*section->removeButton());
    ASSERT_TRUE(section->removalConfirmation());
    auto* dialog = section->removalConfirmation();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Remove Kestrovane plugin?");
    EXPECT_EQ(dialog->heading()->text().toStdString(), "Remove Kestrovane plugin?");
    EXPECT_EQ(dialog->message()->text().toStdString(),
        "Local automation will turn off and current agent sessions will lose access. Kestrovane will remove its plugin, earlier connections, "
        "and setup files. Modified files and settings will be kept.");
    EXPECT_EQ(dialog->confirmButton()->text().toStdString(), "Turn off and remove");
    std::filesystem::create_directories(screenshotFolder());
    EXPECT_TRUE(dialog->grab().save(QString::fromStdString((screenshotFolder() / "automation-remove-confirmation.png").string())));
    clickButton(*dialog->cancelButton());
    QCoreApplication::processEvents();
    EXPECT_FALSE(section->removalConfirmation());
    EXPECT_FALSE(model->pendingRemovalPrompt().get());
    EXPECT_FALSE(model->isShowingRemovalConfirmation().get());
    EXPECT_EQ(model->status().get(), registered);
    EXPECT_EQ(scene.starts, 0);

    clickButton(*section->removeButton());
    ASSERT_TRUE(section->removalConfirmation());
    auto* confirm = section->removalConfirmation()->confirmButton();
    EXPECT_EQ(confirm->objectName().toStdString(), "settingsAutomation_removeConfirm");
    clickButton(*confirm);
    clickButton(*confirm);
    EXPECT_EQ(scene.starts, 1);
    EXPECT_EQ(section->setupStateText()->text().toStdString(), "Removing…");
    scene.executor.runUntilIdle();
    EXPECT_EQ(scene.events, (std::vector<std::string> { "on", "off", "disconnect", "artifacts" }));
    EXPECT_FALSE(section->toggle()->isOn()) << "the removal's write turned the switch off";
}

TEST_F(AutomationSectionTest, EscapeDismissesTheConfirmationLikeCancel)
{
    auto section = registeredSection();
    clickButton(*section->removeButton());
    ASSERT_TRUE(section->removalConfirmation());
    QTest::keyClick(section->removalConfirmation(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(section->removalConfirmation());
    EXPECT_FALSE(model->isShowingRemovalConfirmation().get());
    EXPECT_FALSE(model->pendingRemovalPrompt().get());
}

TEST_F(AutomationSectionTest, AnAgentThatNeedsAttentionTintsTheStateAndItsMessagesOrange)
{
    scene.current = Section::scene::installed;
    auto section = makeSection();
    section->show();
    scene.probes.at(0)({ { { Agent::claudeCode, std::nullopt, { ProbeStatus::ExactlyConnected {} } },
        { Agent::codex, std::nullopt, { ProbeStatus::Missing {} } } } });
    scene.executor.runUntilIdle();
    EXPECT_EQ(section->setupStateText()->text().toStdString(), "Needs attention");
    EXPECT_FALSE(section->checkMark()->isVisibleTo(section.get()));
    const QColor orange = DS::Colors::resolved(System::orange);
    EXPECT_EQ(section->setupState()->palette().color(QPalette::WindowText), orange);
    const auto shown = section->statusView()->findChildren<QLabel*>("settingsAutomation_attention");
    const auto expected = Section::statusMessages(model->status().get()).attention;
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(static_cast<std::size_t>(shown.size()), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        EXPECT_EQ(shown[index]->text().toStdString(), expected[index]);
        EXPECT_EQ(shown[index]->palette().color(QPalette::WindowText), orange);
    }
    saveAutomationScreenshot(*section, "automation-section-needs-attention.png");
}

TEST_F(AutomationSectionTest, ThePaneExplainsHowItWorksAboveTheSection)
{
    auto environment = scene.removalEnvironment();
    model = Section::Model::make(environment);
    std::shared_ptr<UserDefaults> defaults(std::shared_ptr<void>(), &scene.defaults);
    AutomationSettingsView pane({ model, defaults, *serverStatus, environment.setEnabled });
    struct Row {
        const char* name;
        std::string title;
        std::string detail;
    };
    const std::vector<Row> rows {
        { "settingsAutomation_howSetUp", "Set up the plugin once", "Registers Kestrovane with the Claude Code and Codex apps on this computer." },
        { "settingsAutomation_howTurnOn", "Turn on local automation", "Off by default. Nothing can connect while it is off." },
        { "settingsAutomation_howApprove", "Approve each agent session",
            "Asked once per session and kept for up to 8 hours. Turning the switch off revokes every session." },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto* widget = pane.findChild<QWidget*>(row.name);
        ASSERT_TRUE(widget);
        auto* label = widget->findChild<SettingsRowLabel*>();
        ASSERT_TRUE(label);
        EXPECT_EQ(label->titleLabel()->text().toStdString(), row.title);
        ASSERT_TRUE(qobject_cast<QLabel*>(label->detail()));
        EXPECT_EQ(qobject_cast<QLabel*>(label->detail())->text().toStdString(), row.detail);
        EXPECT_TRUE(label->symbol());
    }
    saveAutomationScreenshot(pane, "automation-pane.png");
    auto* howItWorks = pane.findChild<QWidget*>("settingsAutomation_howItWorks");
    ASSERT_TRUE(howItWorks);
    EXPECT_EQ(pane.section()->geometry().top() - howItWorks->geometry().bottom() - 1, AutomationSettingsView::spacing);
}

TEST_F(AutomationSectionTest, TheStartUpCheckIsStoppedWhenTheSectionGoesAway)
{
    scene.current = Section::scene::installed;
    auto section = makeSection();
    section->show();
    section->hide();
    section->show();
    EXPECT_EQ(scene.currentCalls, 1) << "once per section";
    section.reset();
    ASSERT_EQ(scene.probes.size(), 1u);
    scene.probes[0]({ { { Agent::claudeCode, std::nullopt, { ProbeStatus::ExactlyConnected {} } } } });
    scene.executor.runUntilIdle();
    EXPECT_EQ(model->status().get(), Section::SetupStatus(Section::SetupCase::Checking {})) << "a stopped check writes nothing";
}

}
}
