#include "app/diagnostics/feedback/FeedbackWindowController.h"

#include "app/diagnostics/tests/FeedbackFormFixture.h"
#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/Components/SheetInlineMessage.h"
#include "app/ui/kit/tests/KitTestApplication.h"
#include "tests/support/ScreenshotFolder.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrovane::test {
namespace {

struct FeedbackWindowTest : KitTest, FeedbackFormFixture {
    std::vector<std::function<void(std::vector<std::filesystem::path>)>> panels;
    std::unique_ptr<FeedbackWindowController> controller = std::make_unique<FeedbackWindowController>(FeedbackWindowController::Services {
        .formServices = [this] { return services(); },
        .chooseImages = [this](QWidget*, std::function<void(std::vector<std::filesystem::path>)> done) { panels.push_back(std::move(done)); },
        .executor = &executor,
        .reduceMotion = [] { return true; },
    });

    void show() { controller->show({}); QCoreApplication::processEvents(); }
    template<typename Widget = QWidget>
    Widget* named(const char* name) const
    {
        return controller->window() ? controller->window()->findChild<Widget*>(QString::fromUtf8(name)) : nullptr;
    }
    void settle()
    {
        executor.runUntilIdle();
        QCoreApplication::processEvents();
    }
    void shoot(const char* fileName)
    {
        const auto shots = screenshotFolder();
        std::filesystem::create_directories(shots);
        settle();
        EXPECT_TRUE(controller->window()->grab().save(QString::fromStdString((shots / fileName).string())));
    }
    void type(const char* text)
    {
        auto* editor = named<QPlainTextEdit>("feedback_message");
        editor->setFocus();
        QTest::keyClicks(editor, QString::fromUtf8(text));
    }
};

TEST_F(FeedbackWindowTest, TheWindowShowsTheEmptyFormWithItsParts)
{
    show();
    QWidget* window = controller->window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Send Feedback");
    EXPECT_EQ(window->width(), 430);
    for (const char* name : { "feedback_category", "feedback_category_problem", "feedback_category_request", "feedback_category_other", "feedback_message",
             "feedback_email", "feedback_includeDiagnostics", "feedback_attachImage", "feedback_emailSupport", "feedback_cancel", "feedback_send" })
        EXPECT_NE(named(name), nullptr) << name;
    EXPECT_FALSE(named("feedback_send")->isEnabled());
    EXPECT_EQ(named("feedback_reportingChannelNotice"), nullptr);
    shoot("feedback-empty.png");

    type("It stops at 80 %");
    EXPECT_TRUE(named("feedback_send")->isEnabled());
    QTest::mouseClick(named<QAbstractButton>("feedback_send"), Qt::LeftButton);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].message, "It stops at 80 %");
    EXPECT_EQ(named<QPlainTextEdit>("feedback_message")->toPlainText(), "");
    ASSERT_NE(named<SheetInlineMessage>("feedback_status"), nullptr);
    EXPECT_EQ(named<SheetInlineMessage>("feedback_status")->message(), "Thanks, got it.");
}

TEST_F(FeedbackWindowTest, TheImageRowGrowsTheWindowAndLateAnswersOfAReplacedFormAreDropped)
{
    attachmentSizes["screen shot.png"] = 120'000;
    show();
    const int emptyHeight = controller->window()->height();
    QTest::mouseClick(named<QAbstractButton>("feedback_attachImage"), Qt::LeftButton);
    ASSERT_EQ(panels.size(), 1u);
    panels[0]({ folder / "screen shot.png" });
    settle();
    EXPECT_NE(named("feedback_removeAttachment"), nullptr);
    EXPECT_FALSE(named("feedback_attachImage")->isVisibleTo(controller->window()));
    EXPECT_GT(controller->window()->height(), emptyHeight);
    shoot("feedback-attachment.png");

    QTest::mouseClick(named<QAbstractButton>("feedback_removeAttachment"), Qt::LeftButton);
    settle();
    EXPECT_EQ(controller->window()->height(), emptyHeight);

    QTest::mouseClick(named<QAbstractButton>("feedback_attachImage"), Qt::LeftButton);
    ASSERT_EQ(panels.size(), 2u);
    const QPoint corner = controller->window()->geometry().topLeft();
    type("kept?");
    show();
    EXPECT_EQ(controller->window()->geometry().topLeft(), corner) << "the same window keeps its place";
    EXPECT_EQ(named<QPlainTextEdit>("feedback_message")->toPlainText(), "") << "a new, empty form";
    panels[1]({ folder / "screen shot.png" });
    settle();
    EXPECT_EQ(named("feedback_removeAttachment"), nullptr) << "the replaced form's panel answered too late";
}

TEST_F(FeedbackWindowTest, TurningReportingOffWhileOpenShowsTheNoticeAndGrowsTheWindow)
{
    show();
    type("hello");
    ASSERT_TRUE(named("feedback_send")->isEnabled());
    const QRect before = controller->window()->geometry();
    preferences->set("diagnostics.reportingEnabled", false);
    settle();
    settle();
    auto* notice = named<SheetInlineMessage>("feedback_reportingChannelNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->message().toStdString(),
        "Sending feedback uses the crash and stability reporting channel. Turn on “Send crash and stability reports” in Settings › Advanced, then "
        "relaunch Kestrovane to send.");
    EXPECT_FALSE(named("feedback_send")->isEnabled());
    EXPECT_GT(controller->window()->height(), before.height());
    EXPECT_EQ(controller->window()->geometry().topLeft(), before.topLeft());
}

TEST_F(FeedbackWindowTest, ANoticeShowsWhileNothingCanBeSentAndCancelClosesTheWindow)
{
    hasEndpoint = false;
    show();
    auto* notice = named<SheetInlineMessage>("feedback_reportingChannelNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->message(), "This build of Kestrovane has no feedback service. Use Email support instead.");
    type("hello");
    EXPECT_FALSE(named("feedback_send")->isEnabled());
    shoot("feedback-notice.png");

    QTest::mouseClick(named<QAbstractButton>("feedback_cancel"), Qt::LeftButton);
    EXPECT_EQ(controller->window(), nullptr);
    show();
    ASSERT_NE(controller->window(), nullptr);
    EXPECT_TRUE(controller->window()->isVisible());
}

}
}
