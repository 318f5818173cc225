#include "app/ui/settings/AutomationSettingsSectionWidget.h"

#include "app/automation/server/AutomationServer.h"
#include "app/setup/AutomationCodingAgentSetupRemoval.h"
#include "app/setup/settings/AutomationSettingsSectionMessages.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessibilityHidden.h"
#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/Components/DSSpinner.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidToggle.h"
#include "app/ui/kit/DesignSystem/Components/SettingsDivider.h"
#include "app/ui/kit/DesignSystem/Components/SettingsNotice.h"
#include "app/ui/kit/DesignSystem/Components/SettingsRow.h"
#include "app/ui/kit/DesignSystem/Components/SettingsSection.h"
#include "app/ui/kit/DesignSystem/Components/SettingsSectionGroup.h"
#include "app/ui/kit/DesignSystem/Components/SettingsStatusTextStyle.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/LocalizedText.h"
#include "app/ui/settings/AutomationRemovalConfirmationDialog.h"
#include "app/ui/settings/AutomationRuntimePresentation.h"
#include "app/ui/settings/AutomationSetupStatusView.h"
#include "app/ui/settings/AutomationStatusTintColor.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/log/Log.h"

#include <QBoxLayout>
#include <QLabel>

namespace kestrovane {

namespace {

namespace Section = AutomationSettingsSection;
using DS::Colors::System;

const Log& sectionLog()
{
    static const Log log("AutomationSettings");
    return log;
}

QString localized(const std::string& key) { return localizedText(key.c_str()); }

// Short titles that keep their line; the controls beside them give way first.
QLabel* rowTitle(const char* key) { return DS::textLabel(localizedText(key), DS::Typography::body(), DS::Colors::resolved(System::label), false); }

DSButton* rowButton(const char* name, QColor labelColor)
{
    auto* button = new DSButton(DSTextButtonStyle::compact());
    button->setObjectName(name);
    button->setFont(DS::Typography::controlLabel());
    button->setLabelColor(labelColor);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

}

AutomationSettingsSectionWidget::Services AutomationSettingsSectionWidget::live(AutomationServer& server)
{
    auto environment = Section::Environment::live();
    environment.setEnabled = [&server](bool enabled) { server.setEnabled(enabled); };
    auto setServerEnabled = environment.setEnabled;
    return { Section::Model::make(std::move(environment)), UserDefaults::standard(), server.status(), std::move(setServerEnabled) };
}

AutomationSettingsSectionWidget::AutomationSettingsSectionWidget(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setObjectName("settingsAutomation_section");
    m_runtimeNoticeHolder = new QWidget;
    DS::column(0, m_runtimeNoticeHolder);
    m_statusView = new AutomationSetupStatusView({ [this] { return m_isShowingSetupDetails; }, [this](bool shown) { m_isShowingSetupDetails = shown; } });
    auto* card = new SettingsSection({ makeSwitchRow(), m_runtimeNoticeHolder, new SettingsDivider, makePluginRow(), m_statusView });
    auto* group = new SettingsSectionGroup("Local automation", "The switch and the plugin are separate: Set up never turns automation on.", { card });
    DS::column(0, this)->addWidget(group);

    const auto& serverState = m_services.serverStatus.state();
    m_serverState = serverState.changes().connect([this](const AutomationServerRuntimeState& state) { showRuntimeState(state); });
    m_defaultsChange = m_services.defaults->didChange().connect([this] { m_toggle->refreshValue(); });
    m_setupStatus = m_services.model->status().changes().connect([this](const Section::SetupStatus& status) { showSetupStatus(status); });
    m_confirmationShown = m_services.model->isShowingRemovalConfirmation().changes().connect([this](bool shown) { showRemovalConfirmation(shown); });
    showRuntimeState(serverState.get());
    showSetupStatus(m_services.model->status().get());
}

AutomationSettingsSectionWidget::~AutomationSettingsSectionWidget()
{
    m_check.request_stop();
}

QWidget* AutomationSettingsSectionWidget::makeSwitchRow()
{
    auto* trailing = new QWidget;
    auto* row = DS::row(10, trailing);
    m_runtimeTitle = new QLabel;
    m_runtimeTitle->setObjectName("settingsAutomation_runtimeTitle");
    m_runtimeTitle->setTextFormat(Qt::PlainText);
    m_toggle = new LiquidToggle({ [this] { return m_services.defaults->boolValue(AutomationCodingAgentSetupRemoval::serverEnabledKey).value_or(false); },
        [this](bool enabled) { userSetServerEnabled(enabled); } });
    m_toggle->setObjectName("settingsAutomation_toggle");
    m_toggle->setAccessibleName(localizedText("Allow local automation"));
    row->addWidget(m_runtimeTitle, 0, Qt::AlignVCenter);
    row->addWidget(m_toggle, 0, Qt::AlignVCenter);
    return new SettingsRow(rowTitle("Allow local automation"), trailing, false);
}

QWidget* AutomationSettingsSectionWidget::makePluginRow()
{
    auto* trailing = new QWidget;
    auto* row = DS::row(10, trailing);
    row->addStretch(1);
    m_setupState = new QWidget;
    m_setupState->setObjectName("settingsAutomation_setupState");
    auto* state = DS::row(4, m_setupState);
    m_checkMark = new QLabel;
    m_checkMark->setObjectName("settingsAutomation_setupStateCheckMark");
    hideFromAccessibility(*m_checkMark);
    m_setupStateText = new QLabel;
    m_setupStateText->setTextFormat(Qt::PlainText);
    state->addWidget(m_checkMark, 0, Qt::AlignVCenter);
    state->addWidget(m_setupStateText, 0, Qt::AlignVCenter);
    m_progress = new DSSpinner(16, DS::Colors::resolved(System::secondaryLabel));
    m_progress->setObjectName("settingsAutomation_progress");
    auto* remove = rowButton("settingsAutomation_remove", DS::Colors::resolved(System::red));
    remove->setText(localizedText("Remove\u2026"));
    auto* setup = rowButton("settingsAutomation_setup", DS::Colors::resolved(System::label));
    m_remove = remove;
    m_setup = setup;
    for (QWidget* item : { m_setupState, static_cast<QWidget*>(m_progress), static_cast<QWidget*>(m_remove), static_cast<QWidget*>(m_setup) })
        row->addWidget(item, 0, Qt::AlignVCenter);
    connect(m_remove, &QAbstractButton::clicked, this, [this] { m_services.model->prepareRemoval(); });
    connect(m_setup, &QAbstractButton::clicked, this, [this] { m_services.model->runSetup(); });
    return new SettingsRow(rowTitle("Kestrovane plugin"), trailing, false);
}

void AutomationSettingsSectionWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (std::exchange(m_checkStarted, true))
        return;
    m_services.model->refreshInitialSetupStatus(m_check.get_token());
}

void AutomationSettingsSectionWidget::userSetServerEnabled(bool enabled)
{
    // The wish is written before the server hears it, so a crash right after never leaves the two apart
    // in the direction of automation on.
    try {
        m_services.defaults->set(std::string(AutomationCodingAgentSetupRemoval::serverEnabledKey), enabled);
    } catch (const std::exception& error) {
        // The value is kept in memory and written with the next change that succeeds.
        sectionLog().error("The automation switch could not be saved", { publicField("error", error.what()) });
    }
    if (m_services.setServerEnabled)
        m_services.setServerEnabled(enabled);
    m_toggle->refreshValue();
}

void AutomationSettingsSectionWidget::showRuntimeState(const AutomationServerRuntimeState& state)
{
    namespace Presentation = AutomationRuntimePresentation;
    m_runtimeTitle->setText(localized(Presentation::automationRuntimeTitle(state)));
    settingsStatusTextStyle(*m_runtimeTitle, DS::Colors::resolved(Presentation::automationRuntimeTint(state)));
    // Hidden while its notice is replaced, so that the new one shows with it.
    m_runtimeNoticeHolder->hide();
    delete m_runtimeNotice;
    m_runtimeNotice = nullptr;
    const auto detail = Presentation::automationRuntimeDetail(state);
    const auto notice = Presentation::automationRuntimeNotice(state);
    if (detail && notice) {
        m_runtimeNotice = new SettingsNotice(localized(*detail), notice->icon, notice->tone, SettingsNotice::Placement::underRow, std::nullopt);
        m_runtimeNotice->setObjectName("settingsAutomation_runtimeStatus");
        m_runtimeNoticeHolder->layout()->addWidget(m_runtimeNotice);
    }
    m_runtimeNoticeHolder->setVisible(m_runtimeNotice != nullptr);
}

void AutomationSettingsSectionWidget::showSetupStatus(const Section::SetupStatus& status)
{
    const QColor tint = automationStatusTintColor(Section::statusTint(status));
    const bool checked = Section::showsCompletedCheckMark(status);
    m_checkMark->setPixmap(checked ? DS::Icon::symbol("checkmark.circle.fill", DS::Icon::control(), tint, devicePixelRatioF()) : QPixmap());
    m_checkMark->setVisible(checked);
    m_setupStateText->setText(localized(Section::rowStateTitle(status)));
    settingsStatusTextStyle(*m_setupState, tint);
    const bool inProgress = Section::isSetupInProgress(status);
    m_progress->setVisible(inProgress);
    m_remove->setVisible(Section::canOfferRemoval(status));
    m_setup->setText(localized(Section::buttonTitle(status)));
    m_setup->setEnabled(!inProgress);
    const auto messages = Section::statusMessages(status);
    m_statusView->setContent({ Section::successfulSetupSummary(status), messages.attention, messages.details, tint });
}

void AutomationSettingsSectionWidget::showRemovalConfirmation(bool shown)
{
    if (!shown) {
        if (m_confirmation)
            m_confirmation->reject();
        return;
    }
    if (m_confirmation)
        return;
    const auto model = m_services.model;
    m_confirmation = new AutomationRemovalConfirmationDialog(
        {
            .onConfirm = [model] { model->confirmRemoval(); },
            .onCancel = [model] { model->cancelRemoval(); },
            .onDismissed = [model] {
                if (model->isShowingRemovalConfirmation().get())
                    model->dismissRemovalConfirmation();
            },
        },
        this);
    m_confirmation->setAttribute(Qt::WA_DeleteOnClose);
    m_confirmation->open();
}

}
