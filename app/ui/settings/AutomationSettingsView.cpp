#include "app/ui/settings/AutomationSettingsView.h"

#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/Components/SettingsDivider.h"
#include "app/ui/kit/DesignSystem/Components/SettingsRow.h"
#include "app/ui/kit/DesignSystem/Components/SettingsRowLabel.h"
#include "app/ui/kit/DesignSystem/Components/SettingsSection.h"
#include "app/ui/kit/DesignSystem/Components/SettingsSectionGroup.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/LocalizedText.h"

#include <QBoxLayout>
#include <QLabel>

#include <iterator>

namespace kestrovane {

namespace {

struct Step {
    const char* name;
    const char* symbol;
    const char* title;
    const char* detail;
};

constexpr Step steps[] = {
    { "settingsAutomation_howSetUp", "shippingbox", "Set up the plugin once", "Registers Kestrovane with the Claude Code and Codex apps on this computer." },
    { "settingsAutomation_howTurnOn", "switch.2", "Turn on local automation", "Off by default. Nothing can connect while it is off." },
    { "settingsAutomation_howApprove", "hand.raised", "Approve each agent session",
        "Asked once per session and kept for up to 8 hours. Turning the switch off revokes every session." },
};

QWidget* stepRow(const Step& step)
{
    const QString title = localizedText(step.title);
    const QString detail = localizedText(step.detail);
    auto* detailText = new QLabel(detail);
    detailText->setTextFormat(Qt::PlainText);
    auto* label = new SettingsRowLabel(title, step.symbol, detailText);
    // With nothing beside it the label takes the row's width, so its detail wraps only when it must.
    QSizePolicy policy = label->sizePolicy();
    policy.setHorizontalStretch(255);
    label->setSizePolicy(policy);
    auto* row = new SettingsRow(label, new QWidget, false);
    row->setObjectName(step.name);
    // Read as one element: the title, then its detail.
    row->setAccessibleName(title);
    row->setAccessibleDescription(detail);
    return row;
}

QWidget* howItWorks()
{
    std::vector<QWidget*> rows;
    for (std::size_t index = 0; index < std::size(steps); ++index) {
        if (index > 0)
            rows.push_back(new SettingsDivider);
        rows.push_back(stepRow(steps[index]));
    }
    auto* group = new SettingsSectionGroup("How it works", std::nullopt, { new SettingsSection(rows) });
    group->setObjectName("settingsAutomation_howItWorks");
    return group;
}

}

AutomationSettingsView::AutomationSettingsView(AutomationSettingsSectionWidget::Services services, QWidget* parent)
    : QWidget(parent)
    , m_section(new AutomationSettingsSectionWidget(std::move(services)))
{
    setObjectName("settingsAutomation");
    auto* column = DS::column(spacing, this);
    column->addWidget(howItWorks());
    column->addWidget(m_section);
    column->addStretch(1);
}

}
