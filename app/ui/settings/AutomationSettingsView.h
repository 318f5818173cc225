#pragma once

#include "app/ui/settings/AutomationSettingsSectionWidget.h"

#include <QWidget>

namespace kestrovane {

// The Automation pane: "How it works" in three rows, then 32 points below it the "Local automation"
// section.
class AutomationSettingsView final : public QWidget {
public:
    static constexpr int spacing = 32;

    explicit AutomationSettingsView(AutomationSettingsSectionWidget::Services, QWidget* parent = nullptr);

    AutomationSettingsSectionWidget* section() const { return m_section; }

private:
    AutomationSettingsSectionWidget* m_section;
};

}
