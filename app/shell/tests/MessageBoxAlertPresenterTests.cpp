#include "app/shell/MessageBoxAlertPresenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace kestrovane;
using Choice = AppAlertPresenter::Choice;

namespace {

class MessageBoxAlertPresenterTest : public ::testing::Test {
protected:
    int argc = 1;
    char name[32] = "kv_shell_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };
    MessageBoxAlertPresenter presenter;

    // Acts on the alert once it is up: the modal run has started by then.
    static void whenAlertShows(std::function<void(QMessageBox&)> action)
    {
        QTimer::singleShot(0, [action = std::move(action)] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                whenAlertShows(action);
                return;
            }
            action(*box);
        });
    }

    static void press(const QString& title)
    {
        whenAlertShows([title](QMessageBox& box) {
            for (auto* button : box.buttons()) {
                if (button->text() == title) {
                    button->click();
                    return;
                }
            }
            ADD_FAILURE() << "no button " << title.toStdString();
            box.reject();
        });
    }

    static const std::vector<Choice>& threeChoices()
    {
        static const std::vector<Choice> choices { { "Restore", false, false }, { "Later", true, false },
            { "Discard Edits", false, true } };
        return choices;
    }
};

}

TEST_F(MessageBoxAlertPresenterTest, AnswersEachButtonsOwnChoiceIndex)
{
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        press(QString::fromStdString(threeChoices()[index].title));
        EXPECT_EQ(presenter.presentChoices("Title", "Message", threeChoices(), AppAlertPresenter::Style::informational), index);
    }
}

TEST_F(MessageBoxAlertPresenterTest, EscapeAnswersTheCancelChoice)
{
    whenAlertShows([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_EQ(presenter.presentChoices("Title", "Message", threeChoices(), AppAlertPresenter::Style::informational), 1);
}

TEST_F(MessageBoxAlertPresenterTest, ShowsTheTextsAsPlainTextWithRolesAndModality)
{
    std::optional<Qt::WindowModality> modality;
    std::vector<QMessageBox::ButtonRole> roles;
    QString text;
    QString informative;
    bool plain = true;
    int openWhileShowing = 0;
    whenAlertShows([&](QMessageBox& box) {
        modality = box.windowModality();
        for (const auto& choice : threeChoices()) {
            for (auto* button : box.buttons()) {
                if (button->text() == QString::fromStdString(choice.title))
                    roles.push_back(box.buttonRole(button));
            }
        }
        text = box.text();
        informative = box.informativeText();
        for (auto* label : box.findChildren<QLabel*>()) {
            if (!label->text().isEmpty() && label->textFormat() != Qt::PlainText)
                plain = false;
        }
        openWhileShowing = MessageBoxAlertPresenter::openAlertCount();
        box.defaultButton()->click();
    });
    int answer = presenter.presentChoices("Kept <b>edits</b>", "In “~/a<i>.mov", threeChoices(), AppAlertPresenter::Style::warning);

    EXPECT_EQ(answer, 0); // the first choice is the default button
    EXPECT_EQ(modality, Qt::ApplicationModal);
    EXPECT_EQ(roles, (std::vector { QMessageBox::AcceptRole, QMessageBox::RejectRole, QMessageBox::DestructiveRole }));
    EXPECT_EQ(text, "Kept <b>edits</b>");
    EXPECT_EQ(informative, "In “~/a<i>.mov");
    EXPECT_TRUE(plain);
    EXPECT_EQ(openWhileShowing, 1);
    EXPECT_EQ(MessageBoxAlertPresenter::openAlertCount(), 0);
}

TEST_F(MessageBoxAlertPresenterTest, NestedAlertsAreCountedUntilTheOuterOneEnds)
{
    int innerCount = 0;
    int afterInner = 0;
    whenAlertShows([&](QMessageBox& outer) {
        QTimer::singleShot(0, [&] {
            whenAlertShows([&](QMessageBox& inner) {
                innerCount = MessageBoxAlertPresenter::openAlertCount();
                inner.buttons().front()->click();
            });
        });
        presenter.presentChoices("Inner", "", { { "OK", true, false } }, AppAlertPresenter::Style::informational);
        afterInner = MessageBoxAlertPresenter::openAlertCount();
        outer.defaultButton()->click();
    });
    presenter.presentChoices("Outer", "", threeChoices(), AppAlertPresenter::Style::informational);
    EXPECT_EQ(innerCount, 2);
    EXPECT_EQ(afterInner, 1);
    EXPECT_EQ(MessageBoxAlertPresenter::openAlertCount(), 0);
}

TEST_F(MessageBoxAlertPresenterTest, ErrorHasItsTitleAndOneOKButton)
{
    QString text;
    QStringList titles;
    whenAlertShows([&](QMessageBox& box) {
        text = box.text();
        for (auto* button : box.buttons())
            titles << button->text();
        QTest::keyClick(&box, Qt::Key_Escape);
    });
    presenter.presentError("");
    EXPECT_EQ(text, "Something went wrong");
    EXPECT_EQ(titles, QStringList { "OK" });
}
