#include "app/shell/MessageBoxAlertPresenter.h"

#include "platform/text/Localizer.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace kestrovane {

namespace {

// Touched only on the GUI thread, where every alert runs.
int openAlerts = 0;

class OpenAlertScope {
public:
    OpenAlertScope() { ++openAlerts; }
    ~OpenAlertScope() { --openAlerts; }
    OpenAlertScope(const OpenAlertScope&) = delete;
    OpenAlertScope& operator=(const OpenAlertScope&) = delete;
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

int MessageBoxAlertPresenter::presentChoices(const std::string& title, const std::string& message,
    const std::vector<Choice>& choices, Style style)
{
    QMessageBox box;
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

    {
        OpenAlertScope scope;
        box.exec();
    }

    for (std::size_t index = 0; index < buttons.size(); ++index) {
        if (buttons[index] == box.clickedButton())
            return static_cast<int>(index);
    }
    return -1;
}

void MessageBoxAlertPresenter::presentError(const std::string& message)
{
    const auto& localizer = Localizer::shared();
    presentChoices(localizer.localizedString("Something went wrong"), message,
        { { localizer.localizedString("OK"), true, false } }, Style::warning);
}

int MessageBoxAlertPresenter::openAlertCount()
{
    return openAlerts;
}

}
