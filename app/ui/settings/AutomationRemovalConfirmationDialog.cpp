#include "app/ui/settings/AutomationRemovalConfirmationDialog.h"

#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "app/ui/kit/Utilities/LocalizedText.h"

#include <QBoxLayout>
#include <QLabel>

#include <utility>

namespace kestrovane {

AutomationRemovalConfirmationDialog::AutomationRemovalConfirmationDialog(Actions actions, QWidget* parent)
    : QDialog(parent)
    , m_actions(std::move(actions))
{
    using DS::Colors::System;
    setObjectName("settingsAutomation_removeConfirmation");
    setWindowModality(Qt::WindowModal);
    const QString title = localizedText("Remove Kestrovane plugin?");
    setWindowTitle(title);
    setFixedWidth(dialogWidth);
    // A dialog is a window of its own and takes nothing from its parent's palette.
    QPalette palette = KestrovaneAppearance::forcedDark();
    palette.setColor(QPalette::Window, DS::Colors::resolved(System::windowBackground));
    setPalette(palette);
    setAutoFillBackground(true);
    auto* stack = DS::column(12, this);
    stack->setContentsMargins(24, 24, 24, 20);
    m_heading = DS::textLabel(title, DS::Typography::title(), DS::Colors::resolved(System::label));
    m_heading->setObjectName("settingsAutomation_removeConfirmationTitle");
    m_message = DS::textLabel(localizedText("Local automation will turn off and current agent sessions will lose access. Kestrovane will remove its "
                                            "plugin, earlier connections, and setup files. Modified files and settings will be kept."),
        DS::Typography::body(), DS::Colors::resolved(System::secondaryLabel));
    m_message->setObjectName("settingsAutomation_removeConfirmationMessage");
    stack->addWidget(m_heading);
    stack->addWidget(m_message);

    auto* confirm = new DSButton(DSTextButtonStyle::regular(), localizedText("Turn off and remove"), this);
    confirm->setObjectName("settingsAutomation_removeConfirm");
    confirm->setFont(DS::Typography::controlLabel());
    confirm->setLabelColor(DS::Colors::resolved(System::red));
    auto* cancel = new DSButton(DSTextButtonStyle::regular(), localizedText("Cancel"), this);
    cancel->setObjectName("settingsAutomation_removeCancel");
    cancel->setFont(DS::Typography::controlLabel());
    cancel->setLabelColor(DS::Colors::resolved(System::label));
    m_confirm = confirm;
    m_cancel = cancel;
    auto* buttons = DS::row(8);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    stack->addSpacing(4);
    stack->addLayout(buttons);
    connect(m_confirm, &QAbstractButton::clicked, this, [this] { answer(m_actions.onConfirm); });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { answer(m_actions.onCancel); });
}

void AutomationRemovalConfirmationDialog::reject()
{
    answer(m_actions.onCancel);
}

void AutomationRemovalConfirmationDialog::answer(const std::function<void()>& action)
{
    if (std::exchange(m_answered, true))
        return;
    QDialog::done(QDialog::Rejected);
    if (action)
        action();
    if (m_actions.onDismissed)
        m_actions.onDismissed();
}

}
