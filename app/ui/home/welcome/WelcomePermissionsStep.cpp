#include "app/ui/home/welcome/WelcomePermissionsStep.h"

#include "app/ui/home/welcome/OnboardingGlassCard.h"
#include "app/ui/home/welcome/OnboardingPrimaryButton.h"
#include "app/ui/home/welcome/OnboardingTextBlock.h"
#include "app/ui/home/welcome/WelcomePermissionRow.h"
#include "app/ui/home/welcome/WelcomeStepFrame.h"
#include "app/ui/home/welcome/WelcomeStepHeader.h"
#include "app/ui/home/welcome/WelcomeStepPanel.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"
#include "app/ui/kit/Utilities/LocalizedText.h"
#include "platform/exec/MainExecutor.h"

#include <QVBoxLayout>

namespace kestrovane {

bool WelcomePermissionsStep::Inputs::bothAllowed() const
{
    return screenRecordingPermissionStatus == PermissionDisplayStatus::allowed && accessibilityPermissionStatus == PermissionDisplayStatus::allowed;
}

bool WelcomePermissionsStep::Inputs::bothSettled() const
{
    const auto settled = [](PermissionDisplayStatus status) { return status == PermissionDisplayStatus::allowed || status == PermissionDisplayStatus::unavailable; };
    return settled(screenRecordingPermissionStatus) && settled(accessibilityPermissionStatus);
}

WelcomePermissionsStep::WelcomePermissionsStep(Inputs inputs, Actions actions, MotionPreferences& motion, MainExecutor& executor, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_actions(std::move(actions))
{
    const auto call = [](const std::function<void()>& action) {
        return [&action] {
            if (action)
                action();
        };
    };
    auto* header = new WelcomeStepHeader(localizedText("Set up screen access"), localizedText("Needed to capture your screen and detect cursor movement."),
        DS::Typography::welcomeStepTitle(), DS::Typography::welcomeBody(), titleTracking);

    auto* panel = new WelcomeStepPanel(panelMaximumWidth, panelSpacing);
    panel->setObjectName("welcome_permissions_panel");
    m_screenRecording = new WelcomePermissionRow({ .kind = WelcomePermissionKind::screen,
        .label = localizedText("Screen Recording"),
        .message = localizedText("Capture screenshots and recordings"),
        .status = m_inputs.screenRecordingPermissionStatus,
        .actionTitle = m_inputs.screenRecordingActionTitle,
        .accessibilityID = "welcome_permissions_screenRecording",
        .action = call(m_actions.onRequestScreenRecordingAccess) });
    m_accessibility = new WelcomePermissionRow({ .kind = WelcomePermissionKind::accessibility,
        .label = localizedText("Accessibility"),
        .message = localizedText("Detect cursor movement and clicks"),
        .status = m_inputs.accessibilityPermissionStatus,
        .actionTitle = m_inputs.accessibilityActionTitle,
        .accessibilityID = "welcome_permissions_accessibility",
        .action = call(m_actions.onRequestAccessibilityAccess) });
    for (auto* row : { m_screenRecording, m_accessibility })
        panel->addItem(new OnboardingGlassCard(cardPadding, row));

    auto* action = new QWidget;
    auto* actionColumn = DS::column(actionSpacing, action);
    m_continue = new OnboardingPrimaryButton(localizedText("Continue"), { continueMinimumWidth }, motion);
    m_continue->setObjectName("welcome_permissions_continue");
    // The statuses of the moment decide, also for a click that was on its way when they changed.
    connect(m_continue, &QAbstractButton::clicked, this, [this] {
        if (m_inputs.bothSettled() && m_actions.onContinue)
            m_actions.onContinue();
    });
    DS::addCentred(*actionColumn, m_continue);
    m_relaunchNote = new OnboardingTextBlock(localizedText("If capture doesn’t start, quit and reopen Kestrovane after setup."),
        DS::Typography::welcomeFootnote(), DS::Colors::resolved(DS::Colors::System::label, relaunchNoteOpacity), 0, 0);
    m_relaunchNote->setObjectName("welcome_permissions_relaunchNote");
    m_relaunchNote->setMaximumWidth(relaunchNoteMaximumWidth);
    actionColumn->addWidget(m_relaunchNote, 0, Qt::AlignHCenter);

    m_frame = new WelcomeStepFrame(header, panel, action, motion, executor);
    m_frame->setObjectName("welcome_permissions_actions");
    DS::column(0, this)->addWidget(m_frame);
    follow();
}

WelcomePermissionsStep::WelcomePermissionsStep(Inputs inputs, Actions actions, QWidget* parent)
    : WelcomePermissionsStep(std::move(inputs), std::move(actions), MotionPreferences::shared(), MainExecutor::shared(), parent)
{
}

void WelcomePermissionsStep::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    follow();
}

void WelcomePermissionsStep::follow()
{
    m_screenRecording->setStatus(m_inputs.screenRecordingPermissionStatus, m_inputs.screenRecordingActionTitle);
    m_accessibility->setStatus(m_inputs.accessibilityPermissionStatus, m_inputs.accessibilityActionTitle);
    m_screenRecording->setNote(m_inputs.screenRecordingNote);
    m_accessibility->setNote(m_inputs.accessibilityNote);
    m_continue->setEnabled(m_inputs.bothSettled());
    m_relaunchNote->setVisible(m_inputs.requiresScreenRecordingRelaunch);
}

}
