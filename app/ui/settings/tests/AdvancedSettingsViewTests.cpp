#include "app/ui/settings/AdvancedSettingsView.h"

#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/Components/DSSpinner.h"
#include "app/ui/kit/DesignSystem/Components/SettingsFootnote.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "app/ui/kit/tests/KitTestApplication.h"
#include "app/ui/settings/SettingsSwitch.h"
#include "app/ui/settings/tests/AdvancedSettingsFixture.h"
#include "tests/support/ScreenshotFolder.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrovane::test {
namespace {

struct AdvancedSettingsViewTest : KitTest, AdvancedSettingsFixture {
    std::unique_ptr<AdvancedSettingsView> view;

    void makeView()
    {
        view = std::make_unique<AdvancedSettingsView>(model);
        view->resize(640, 820);
    }
};

TEST_F(AdvancedSettingsViewTest, TheCleanupRowFollowsTheModelAndTheButtonDeletes)
{
    put("a.mov", 1'200'000);
    put("b.mov", 800'000);
    makeView();
    view->show();
    EXPECT_TRUE(view->spinner()->isVisibleTo(view.get())) << "the usage is being read";
    EXPECT_FALSE(view->deleteButton()->isEnabled());
    settle();
    EXPECT_EQ(view->summaryLabel()->text().toStdString(), "2 MB across 2 recordings");
    EXPECT_FALSE(view->spinner()->isVisibleTo(view.get()));
    ASSERT_TRUE(view->deleteButton()->isEnabled());
    EXPECT_EQ(view->deleteButton()->text().toStdString(), "Delete temporary recordings now");

    QTest::mouseClick(view->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(view->deleteButton()->text().toStdString(), "Deleting…");
    EXPECT_FALSE(view->deleteButton()->isEnabled());
    EXPECT_TRUE(view->spinner()->isVisibleTo(view.get()));
    settle();
    EXPECT_EQ(view->summaryLabel()->text().toStdString(), "Zero KB across 0 recordings");
    EXPECT_EQ(view->deleteButton()->text().toStdString(), "Delete temporary recordings now");
    EXPECT_FALSE(view->deleteButton()->isEnabled());

    put("c.mov", 10);
    model->reloadUsage();
    settle();
    gate.occupied = true;
    gate.changed.emit();
    EXPECT_FALSE(view->deleteButton()->isEnabled()) << "the button follows the recording state without polling";
    model->deleteTemporaryRecordingsNow();
    ASSERT_NE(view->recordingBlockedNotice(), nullptr);
    gate.occupied = false;
    gate.changed.emit();
    EXPECT_EQ(view->recordingBlockedNotice(), nullptr);
}

TEST_F(AdvancedSettingsViewTest, SwitchesMenuAndNoticesDriveTheModel)
{
    suspended = true;
    preferences->set("screenshotHistoryRetentionDays", std::int64_t(7));
    make(false);
    makeView();
    view->show();
    settle();
    ASSERT_NE(view->textRecognitionNotice(), nullptr);
    EXPECT_EQ(view->historyMenu()->currentText().toStdString(), "7 days");
    EXPECT_EQ(view->findChild<SettingsSwitch*>("settingsAdvanced_textRecognition"), view->textRecognitionSwitch());

    QTest::mouseClick(view->textRecognitionSwitch(), Qt::LeftButton);
    EXPECT_FALSE(view->textRecognitionSwitch()->isChecked());
    EXPECT_EQ(view->textRecognitionNotice(), nullptr);
    QTest::mouseClick(view->textRecognitionSwitch(), Qt::LeftButton);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(view->textRecognitionNotice(), nullptr);

    view->historyMenu()->setCurrentIndex(2);
    Q_EMIT view->historyMenu()->activated(2);
    EXPECT_EQ(preferences->integerValue("screenshotHistoryRetentionDays"), 0);

    SettingsSwitch* reports = view->findChild<SettingsSwitch*>("settingsAdvanced_diagnosticsReportingToggle");
    ASSERT_EQ(reports, view->reportingSwitch());
    EXPECT_FALSE(reports->isEnabled()) << "a build without an endpoint cannot send";
    EXPECT_EQ(view->findChild<SettingsFootnote*>("settingsAdvanced_diagnosticsFootnote")->messageLabel()->text().toStdString(),
        "Helps fix crashes and hangs. Reports contain diagnostics only, never what you capture or edit. Changes take effect at next launch. "
        "This build of Kestrovane sends no reports.");

    suspended = true;
    view->hide();
    view->show();
    settle();
    KestrovaneAppearance::hostingView(view.get());
    view->setAutoFillBackground(true);
    QPalette background = view->palette();
    background.setColor(QPalette::Window, DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(DS::Colors::System::windowBackground)));
    view->setPalette(background);
    QCoreApplication::processEvents();
    const auto shots = screenshotFolder();
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(view->grab().save(QString::fromStdString((shots / "settings-advanced.png").string())));
}

}
}
