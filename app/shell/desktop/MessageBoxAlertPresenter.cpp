#include "app/shell/desktop/MessageBoxAlertPresenter.h"

#include "app/shell/windows/QtWindowSystem.h"
#include "platform/log/ExpectedModalAppHangScope.h"
#include "platform/text/Localizer.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace kestrovane {

namespace {

// A message box that, without a cancel choice, can only be answered with one of its buttons: Escape
// and the window's close do nothing, where QMessageBox would otherwise pick an escape button itself.
class ChoiceBox : public QMessageBox {
public:
    explicit ChoiceBox(bool cancellable)
        : m_cancellable(cancellable)
    {
    }

    // Call once the alert is filled in: setting its icon and texts gives the window its default
    // decorations back.
    void hideCloseButtonUnlessCancellable()
    {
        if (!m_cancellable)
            setWindowFlag(Qt::WindowCloseButtonHint, false);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!m_cancellable && event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent* event) override
    {
        if (!m_cancellable) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }

private:
    bool m_cancellable;
};

QMessageBox::Icon iconFor(AppAlertPresenter::Style style)
{
    switch (style) {
    case AppAlertPresenter::Style::informational:
        return QMessageBox::Information;
    case AppAlertPresenter::Style::warning:
        return QMessageBox::Warning;
    case AppAlertPresenter::Style::critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::ButtonRole roleFor(const AppAlertPresenter::Choice& choice)
{
    if (choice.isDestructive)
        return QMessageBox::DestructiveRole;
    if (choice.isCancel)
        return QMessageBox::RejectRole;
    return QMessageBox::AcceptRole;
}

// Titles, messages and buttons carry file names and paths: never read them as markup.
void showAsPlainText(QMessageBox& box)
{
    box.setTextFormat(Qt::PlainText);
    for (auto* label : box.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
}

}

MessageBoxAlertPresenter::MessageBoxAlertPresenter(SettingsPageLauncher settings)
    : m_settings(std::move(settings))
{
}

int MessageBoxAlertPresenter::presentChoices(const std::string& title, const std::string& message,
    const std::vector<Choice>& choices, Style style)
{
    return presentChoiceBox(title, message, choices, style, nullptr);
}

int MessageBoxAlertPresenter::presentChoiceBox(const std::string& title, const std::string& message,
    const std::vector<Choice>& choices, Style style, const char* objectName)
{
    const auto cancel = std::find_if(choices.begin(), choices.end(), [](const Choice& choice) { return choice.isCancel; });
    ChoiceBox box(cancel != choices.end());
    if (objectName)
        box.setObjectName(objectName);
    box.setWindowModality(Qt::ApplicationModal);
    box.setIcon(iconFor(style));
    box.setText(QString::fromStdString(title));
    box.setInformativeText(QString::fromStdString(message));
    showAsPlainText(box);

    std::vector<QAbstractButton*> buttons;
    for (const auto& choice : choices) {
        auto* button = box.addButton(QString::fromStdString(choice.title), roleFor(choice));
        if (choice.isCancel)
            box.setEscapeButton(button);
        buttons.push_back(button);
    }
    if (!buttons.empty())
        box.setDefaultButton(static_cast<QPushButton*>(buttons.front()));

    box.hideCloseButtonUnlessCancellable();
    {
        ExpectedModalAppHangScope::Entered waiting(CrashReporter::expectedModalScope());
        box.exec();
    }

    for (std::size_t index = 0; index < buttons.size(); ++index) {
        if (buttons[index] == box.clickedButton())
            return static_cast<int>(index);
    }
    // Closed without a button: only an alert with a cancel choice can be, and that is its answer.
    if (cancel != choices.end())
        return static_cast<int>(cancel - choices.begin());
    return -1;
}

void MessageBoxAlertPresenter::presentError(const std::string& message)
{
    const auto& localizer = Localizer::shared();
    presentChoiceBox(localizer.localizedString("Something went wrong"), message,
        { { localizer.localizedString("OK"), true, false } }, Style::warning, errorAlertName);
}

void MessageBoxAlertPresenter::presentNotice(const std::string& title, const std::string& message,
    const std::shared_ptr<AppWindow>& host, std::function<void()> completion)
{
    presentWarning(title, message, host ? QtWindowSystem::widget(*host) : nullptr, std::move(completion));
}

void MessageBoxAlertPresenter::presentWarning(const std::string& title, const std::string& message, QWidget* parent, std::function<void()> completion)
{
    if (!parent) {
        MessageBoxAlertPresenter().presentChoices(title, message, { { Localizer::shared().localizedString("OK"), true, false } }, Style::warning);
        if (completion)
            completion();
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, QString::fromStdString(title), QString::fromStdString(title), QMessageBox::NoButton, parent);
    box->setInformativeText(QString::fromStdString(message));
    box->addButton(QString::fromStdString(Localizer::shared().localizedString("OK")), QMessageBox::AcceptRole);
    showAsPlainText(*box);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // However the sheet ends, answered or destroyed with its window, the completion runs once.
    auto pending = std::make_shared<std::function<void()>>(std::move(completion));
    auto complete = [pending] {
        if (auto run = std::exchange(*pending, {}))
            run();
    };
    QObject::connect(box, &QDialog::finished, complete);
    QObject::connect(box, &QObject::destroyed, complete);
    box->open();
}

void MessageBoxAlertPresenter::presentMicrophonePermission()
{
    presentPermission("Microphone Access Required", "Allow microphone access in Settings to record voice audio.",
        SettingsPageLauncher::Page::microphone);
}

void MessageBoxAlertPresenter::presentCameraPermission()
{
    presentPermission("Camera Access Required",
        "Allow camera access in Settings to capture the screen of a connected iPhone or iPad.", SettingsPageLauncher::Page::camera);
}

void MessageBoxAlertPresenter::presentPermission(const char* title, const char* message, SettingsPageLauncher::Page page)
{
    const auto& localizer = Localizer::shared();
    const int answer = presentChoices(localizer.localizedString(title), localizer.localizedString(message),
        { { localizer.localizedString("Open Settings"), false, false }, { localizer.localizedString("Cancel"), true, false } },
        Style::warning);
    if (answer == 0)
        m_settings.open(page);
}

}
