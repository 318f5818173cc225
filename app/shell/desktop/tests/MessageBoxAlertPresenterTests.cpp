#include "app/shell/desktop/MessageBoxAlertPresenter.h"
#include "app/shell/windows/QtWindowSystem.h"

#include "app/state/imports/MediaImportFiles.h"
#include "app/state/imports/MediaOpenRefusal.h"
#include "platform/image/ImageDecodeError.h"
#include "platform/log/ExpectedModalAppHangScope.h"
#include "platform/media/core/MediaError.h"
#include "platform/media/readers/MovieDurationProbe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryDirectory.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace messageBoxAlertPresenterTests {

using namespace kestrovane;
using Choice = AppAlertPresenter::Choice;

namespace {

class MessageBoxAlertPresenterTest : public ::testing::Test {
protected:
    int argc = 1;
    char name[32] = "kv_shell_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };
    std::vector<SettingsPageLauncher::Command> launched;
    std::vector<std::string> installed { "gnome-control-center", "systemsettings" };
    MessageBoxAlertPresenter presenter { SettingsPageLauncher(
        [this](const std::string& name) -> std::optional<std::string> {
            if (std::find(installed.begin(), installed.end(), name) == installed.end())
                return std::nullopt;
            return "/usr/bin/" + name;
        },
        [this](const SettingsPageLauncher::Command& command) {
            launched.push_back(command);
            return true;
        }) };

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
        openWhileShowing = CrashReporter::expectedModalScope().depth();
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
    EXPECT_EQ(CrashReporter::expectedModalScope().depth(), 0);
}

TEST_F(MessageBoxAlertPresenterTest, NestedAlertsPauseHangTrackingOnceUntilTheOuterOneEnds)
{
    int innerCount = 0;
    int afterInner = 0;
    std::string calls;
    auto& scope = CrashReporter::expectedModalScope();
    scope.pause = [&] { calls += "pause "; };
    scope.resume = [&] { calls += "resume "; };
    whenAlertShows([&](QMessageBox& outer) {
        QTimer::singleShot(0, [&] {
            whenAlertShows([&](QMessageBox& inner) {
                innerCount = CrashReporter::expectedModalScope().depth();
                inner.buttons().front()->click();
            });
        });
        presenter.presentChoices("Inner", "", { { "OK", true, false } }, AppAlertPresenter::Style::informational);
        afterInner = CrashReporter::expectedModalScope().depth();
        outer.defaultButton()->click();
    });
    presenter.presentChoices("Outer", "", threeChoices(), AppAlertPresenter::Style::informational);
    scope.pause = nullptr;
    scope.resume = nullptr;
    EXPECT_EQ(innerCount, 2);
    EXPECT_EQ(afterInner, 1);
    EXPECT_EQ(calls, "pause resume ");
    EXPECT_EQ(CrashReporter::expectedModalScope().depth(), 0);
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

// What the importer raises for a refused file, read by the real readers, is what the error box shows
// under its title.
TEST_F(MessageBoxAlertPresenterTest, ARefusedOpenShowsTheFileAndWhatIsWrongUnderTheTitle)
{
    test::TemporaryDirectory folder;
    // Noise, so that most of the file is the picture's coded data.
    QImage picture(160, 120, QImage::Format_RGB32);
    std::uint32_t noise = 1;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            noise = noise * 1664525u + 1013904223u;
            picture.setPixel(x, y, noise | 0xFF000000u);
        }
    }
    ASSERT_TRUE(picture.save(QString::fromStdString((folder / "whole.jpg").string()), "JPEG"));
    std::string bytes;
    {
        std::ifstream in(folder / "whole.jpg", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::ofstream(folder / "cut.jpg", std::ios::binary) << bytes.substr(0, bytes.size() / 3);
    std::ofstream(folder / "notes.mov") << "These are notes.";

    std::vector<std::string> refusals;
    try {
        MediaImportFiles::readEditableImportedImage(folder / "cut.jpg");
    } catch (const ImageDecodeError& error) {
        refusals.push_back(MediaOpenRefusal::forPicture(folder / "cut.jpg", error).alertText());
    }
    try {
        readMovieProbe(folder / "notes.mov");
    } catch (const MediaError& error) {
        refusals.push_back(MediaOpenRefusal::forMovie(folder / "notes.mov", error).alertText());
    }
    const std::vector<std::string> expected {
        "Couldn’t import image\n“cut.jpg” is incomplete: the file ends before its picture does.",
        "Couldn’t import video\n“notes.mov” isn’t a movie that Kestrovane can read.",
    };
    ASSERT_EQ(refusals, expected);
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal);
        QString title;
        QString shown;
        whenAlertShows([&](QMessageBox&) {
            QMessageBox* box = nullptr;
            for (auto* widget : QApplication::topLevelWidgets()) {
                if (widget->isVisible() && widget->objectName() == MessageBoxAlertPresenter::errorAlertName)
                    box = qobject_cast<QMessageBox*>(widget);
            }
            ASSERT_TRUE(box);
            title = box->text();
            shown = box->informativeText();
            QTest::keyClick(box, Qt::Key_Return);
        });
        presenter.presentError(refusal);
        EXPECT_EQ(title, "Something went wrong");
        EXPECT_EQ(shown.toStdString(), refusal);
    }
}

TEST_F(MessageBoxAlertPresenterTest, ReturnAnswersTheDefaultChoice)
{
    whenAlertShows([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
    EXPECT_EQ(presenter.presentChoices("Title", "Message", threeChoices(), AppAlertPresenter::Style::informational), 0);
}

TEST_F(MessageBoxAlertPresenterTest, WithoutACancelChoiceEscapeAndCloseDoNothing)
{
    const std::vector<std::vector<Choice>> layouts {
        { { "Keep", false, false }, { "Discard", false, true } },
        { { "OK", false, false } },
    };
    for (const auto& choices : layouts) {
        SCOPED_TRACE(choices.size());
        bool stillShowing = false;
        bool hasCloseButton = true;
        const QString last = QString::fromStdString(choices.back().title);
        whenAlertShows([&](QMessageBox& box) {
            hasCloseButton = box.windowFlags().testFlag(Qt::WindowCloseButtonHint);
            QTest::keyClick(&box, Qt::Key_Escape);
            box.close();
            QTimer::singleShot(0, [&, last] {
                auto* still = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                stillShowing = still != nullptr;
                if (!still)
                    return;
                for (auto* button : still->buttons()) {
                    if (button->text() == last)
                        button->click();
                }
            });
        });
        EXPECT_EQ(presenter.presentChoices("Title", "", choices, AppAlertPresenter::Style::warning), static_cast<int>(choices.size()) - 1);
        EXPECT_TRUE(stillShowing);
        EXPECT_FALSE(hasCloseButton);
    }
}

TEST_F(MessageBoxAlertPresenterTest, ClosingAnAlertWithACancelChoiceAnswersIt)
{
    whenAlertShows([](QMessageBox& box) { box.close(); });
    EXPECT_EQ(presenter.presentChoices("Title", "Message", threeChoices(), AppAlertPresenter::Style::informational), 1);
}

TEST_F(MessageBoxAlertPresenterTest, PermissionPromptsOpenTheSettingsPageOnlyWhenAsked)
{
    using Command = SettingsPageLauncher::Command;
    struct Case {
        const char* name;
        bool camera;
        const char* pressed;
        std::vector<std::string> installed;
        std::vector<Command> launched;
        const char* title;
        const char* message;
    };
    const char* microphoneTitle = "Microphone Access Required";
    const char* microphoneText = "Allow microphone access in Settings to record voice audio.";
    const char* cameraTitle = "Camera Access Required";
    const char* cameraText = "Allow camera access in Settings to capture the screen of a connected iPhone or iPad.";
    const std::vector<Case> cases = {
        { "microphone, GNOME", false, "Open Settings", { "gnome-control-center", "systemsettings" },
            { { "/usr/bin/gnome-control-center", { "sound" } } }, microphoneTitle, microphoneText },
        { "microphone, KDE", false, "Open Settings", { "systemsettings" }, { { "/usr/bin/systemsettings", { "kcm_pulseaudio" } } },
            microphoneTitle, microphoneText },
        { "microphone, cancel", false, "Cancel", { "gnome-control-center" }, {}, microphoneTitle, microphoneText },
        { "microphone, escape", false, nullptr, { "gnome-control-center" }, {}, microphoneTitle, microphoneText },
        { "microphone, nothing installed", false, "Open Settings", {}, {}, microphoneTitle, microphoneText },
        { "camera, GNOME", true, "Open Settings", { "gnome-control-center" }, { { "/usr/bin/gnome-control-center", { "privacy" } } },
            cameraTitle, cameraText },
        { "camera, KDE only", true, "Open Settings", { "systemsettings" }, {}, cameraTitle, cameraText },
        { "camera, cancel", true, "Cancel", { "gnome-control-center" }, {}, cameraTitle, cameraText },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        installed = testCase.installed;
        launched.clear();
        QString title;
        QString message;
        QStringList buttons;
        whenAlertShows([&, pressed = testCase.pressed](QMessageBox& box) {
            title = box.text();
            message = box.informativeText();
            for (auto* button : box.buttons())
                buttons << button->text();
            if (!pressed) {
                QTest::keyClick(&box, Qt::Key_Escape);
                return;
            }
            for (auto* button : box.buttons()) {
                if (button->text() == pressed)
                    button->click();
            }
        });
        if (testCase.camera)
            presenter.presentCameraPermission();
        else
            presenter.presentMicrophonePermission();

        EXPECT_EQ(launched, testCase.launched);
        EXPECT_EQ(title, testCase.title);
        EXPECT_EQ(message, testCase.message);
        buttons.sort();
        EXPECT_EQ(buttons, (QStringList { "Cancel", "Open Settings" }));
        buttons.clear();
    }
}

TEST(SettingsPageLauncher, LooksProgramsUpOnThePath)
{
    test::TemporaryDirectory folder;
    const auto program = folder / "gnome-control-center";
    std::ofstream(program) << "#!/bin/sh\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    test::ScopedEnvironment environment;
    environment.set("PATH", folder.path().string());
    std::vector<SettingsPageLauncher::Command> started;
    SettingsPageLauncher launcher({}, [&](const SettingsPageLauncher::Command& command) {
        started.push_back(command);
        return true;
    });
    EXPECT_EQ(launcher.command(SettingsPageLauncher::Page::camera),
        (SettingsPageLauncher::Command { program.string(), { "privacy" } }));
    EXPECT_EQ(launcher.command(SettingsPageLauncher::Page::accessibility),
        (SettingsPageLauncher::Command { program.string(), { "universal-access" } }));
    EXPECT_TRUE(launcher.open(SettingsPageLauncher::Page::microphone));
    EXPECT_EQ(started, (std::vector<SettingsPageLauncher::Command> { { program.string(), { "sound" } } }));

    // Without GNOME's Settings, KDE's page of the accessibility features.
    std::filesystem::remove(program);
    const auto kde = folder / "systemsettings";
    std::ofstream(kde) << "#!/bin/sh\n";
    std::filesystem::permissions(kde, std::filesystem::perms::owner_all);
    EXPECT_EQ(launcher.command(SettingsPageLauncher::Page::accessibility), (SettingsPageLauncher::Command { kde.string(), { "kcm_access" } }));

    environment.set("PATH", (folder / "missing").string());
    EXPECT_EQ(launcher.command(SettingsPageLauncher::Page::microphone), std::nullopt);
    EXPECT_FALSE(launcher.open(SettingsPageLauncher::Page::microphone));
    EXPECT_EQ(started.size(), 1u);
}

TEST_F(MessageBoxAlertPresenterTest, ANoticeWithoutAWindowReturnsOnceClosedAndCompletesOnce)
{
    int completions = 0;
    std::optional<int> depthWhileShown;
    whenAlertShows([&](QMessageBox& box) {
        depthWhileShown = CrashReporter::expectedModalScope().depth();
        EXPECT_EQ(box.text(), "Recording saved with a warning");
        EXPECT_EQ(box.informativeText(), "Some audio was lost.");
        EXPECT_EQ(box.icon(), QMessageBox::Warning);
        ASSERT_EQ(box.buttons().size(), 1);
        EXPECT_EQ(completions, 0);
        box.buttons().front()->click();
    });
    presenter.presentNotice("Recording saved with a warning", "Some audio was lost.", nullptr, [&] { ++completions; });
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(depthWhileShown, 1);
    EXPECT_EQ(CrashReporter::expectedModalScope().depth(), 0);
}

TEST_F(MessageBoxAlertPresenterTest, ANoticeOnAWindowIsASheetThatCompletesOnceWhenAnsweredOrDestroyed)
{
    QtWindowSystem windows;
    for (const bool answered : { true, false }) {
        SCOPED_TRACE(answered ? "answered" : "destroyed with its window");
        auto host = std::make_unique<QWidget>();
        host->setObjectName("KestrovaneMainWindow");
        host->show();
        int completions = 0;
        presenter.presentNotice("Recording saved with a warning", "Some audio was lost.", windows.window(*host), [&] { ++completions; });
        // A sheet does not wait for its answer.
        EXPECT_EQ(completions, 0);
        auto sheets = host->findChildren<QMessageBox*>();
        ASSERT_EQ(sheets.size(), 1);
        EXPECT_EQ(sheets.front()->windowModality(), Qt::WindowModal);
        if (answered) {
            sheets.front()->buttons().front()->click();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } else {
            host.reset();
        }
        EXPECT_EQ(completions, 1);
        host.reset();
        EXPECT_EQ(completions, 1);
    }
}

}
