#include "app/diagnostics/feedback/FeedbackAppDetailsHelpIcon.h"
#include "app/diagnostics/feedback/FeedbackAttachButton.h"
#include "app/diagnostics/feedback/FeedbackAttachment.h"
#include "app/diagnostics/feedback/FeedbackAttachmentRemoveButton.h"

#include "app/ui/kit/DesignSystem/Components/DSPopover.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSSymbol.h"
#include "app/ui/kit/tests/KitTestApplication.h"
#include "platform/exec/Clock.h"
#include "tests/support/ScreenshotFolder.h"

#include <QBoxLayout>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrovane::test {
namespace {

struct FeedbackPartsViewTest : KitTest {
    ManualClock clock;
    MainExecutor executor { clock };
    QWidget window;

    FeedbackPartsViewTest()
    {
        hostOnDarkBackground(window);
        window.resize(430, 200);
    }
    static void enter(QWidget& widget)
    {
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&widget, &event);
    }
    static void leave(QWidget& widget)
    {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(&widget, &event);
    }
    void shoot(const char* fileName)
    {
        const auto shots = screenshotFolder();
        std::filesystem::create_directories(shots);
        QCoreApplication::processEvents();
        EXPECT_TRUE(window.grab().save(QString::fromStdString((shots / fileName).string())));
    }
};

TEST_F(FeedbackPartsViewTest, TheHelpIconShowsItsSentenceAfterARestAndOnFocus)
{
    auto* layout = new QHBoxLayout(&window);
    auto* before = new QLineEdit;
    layout->addWidget(before);
    layout->addWidget(new QLabel("Include app details"));
    auto* icon = new FeedbackAppDetailsHelpIcon(executor);
    layout->addWidget(icon);
    layout->addStretch(1);
    window.show();
    before->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(icon->accessibleName(), "App details");
    EXPECT_EQ(icon->accessibleDescription(), FeedbackAppDetailsHelpIcon::helpSentence);
    EXPECT_EQ(icon->size(), QSize(20, 20));

    enter(*icon);
    clock.advance(0.2);
    executor.runUntilIdle();
    EXPECT_EQ(icon->popover(), nullptr);
    clock.advance(0.12);
    executor.runUntilIdle();
    ASSERT_NE(icon->popover(), nullptr);
    const auto* text = icon->popover()->findChild<QLabel*>("feedback_appDetailsHelpText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text().toStdString(), "App details include app version, build number, update channel, OS version, and permission status.");
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_GE(icon->popover()->mapTo(&window, QPoint(0, 0)).y(), icon->mapTo(&window, QPoint(0, icon->height())).y()) << "below the icon";
    shoot("feedback-app-details-help.png");

    leave(*icon);
    EXPECT_EQ(icon->popover(), nullptr);
    icon->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_TRUE(icon->state().isFocused());
    EXPECT_TRUE(icon->state().isPresentingHelp());
    EXPECT_NE(icon->popover(), nullptr) << "focus shows it at once";
    QTest::mouseClick(icon, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_NE(icon->popover(), nullptr) << "a click never hides it";
}

TEST_F(FeedbackPartsViewTest, TheRemoveButtonNamesItsFileAndRunsItsAction)
{
    int removals = 0;
    const std::string fileName = "<b>Screen shot</b> & 2.png";
    auto* row = new QHBoxLayout(&window);
    auto* thumbnail = new QLabel;
    thumbnail->setFixedSize(54, 38);
    QImage picture(54, 38, QImage::Format_RGB32);
    picture.fill(QColor(60, 120, 200));
    thumbnail->setPixmap(QPixmap::fromImage(picture));
    auto* name = new QLabel(QString::fromStdString(fileName));
    name->setTextFormat(Qt::PlainText);
    auto* button = new FeedbackAttachmentRemoveButton(fileName, [&] { ++removals; });
    button->setObjectName("feedback_removeAttachment");
    row->addWidget(thumbnail);
    row->addWidget(name, 1);
    row->addWidget(button);
    window.show();
    QCoreApplication::processEvents();

    EXPECT_EQ(button->accessibleName().toStdString(), "Remove <b>Screen shot</b> & 2.png");
    EXPECT_EQ(button->toolTip(), "Remove");
    EXPECT_EQ(button->size(), QSize(28, 28));
    enter(*button);
    EXPECT_TRUE(button->isHovering());
    shoot("feedback-attachment-row.png");
    leave(*button);
    EXPECT_FALSE(button->isHovering());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(removals, 1);
}

using FeedbackAttachButtonTest = SteppedKitTest;

TEST_F(FeedbackAttachButtonTest, TheAttachButtonShowsItsPaperclipAndBrightensWhilePointedAt)
{
    const auto colour = [](DS::Colors::System system) { return DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(system)); };
    const QColor rest = colour(DS::Colors::System::tertiaryLabel);
    const QColor hovered = colour(DS::Colors::System::secondaryLabel);
    ASSERT_NE(rest, hovered);
    EXPECT_TRUE(DSSymbol::isAvailable("paperclip"));
    for (const bool reduced : { false, true }) {
        SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
        const auto motion = fixedMotion(reduced);
        FeedbackAttachButton button;
        button.followMotion(*motion);
        EXPECT_EQ(button.objectName().toStdString(), "feedback_attachImage");
        EXPECT_EQ(button.text().toStdString(), "Attach Image…");
        EXPECT_GE(button.sizeHint().height(), FeedbackAttachButton::minHeight);
        EXPECT_EQ(button.labelColor(), rest);
        QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
        QApplication::sendEvent(&button, &enter);
        driver.run(48);
        if (reduced) {
            EXPECT_EQ(button.labelColor(), hovered);
        } else {
            EXPECT_NE(button.labelColor(), rest) << "on its way";
            EXPECT_NE(button.labelColor(), hovered) << "not there yet";
        }
        driver.run(400);
        EXPECT_EQ(button.labelColor(), hovered);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);
        driver.run(400);
        EXPECT_EQ(button.labelColor(), rest);
        int clicks = 0;
        QObject::connect(&button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_EQ(clicks, 1);
    }
}

}
}
