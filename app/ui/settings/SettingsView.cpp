#include "app/ui/settings/SettingsView.h"

#include "app/automation/server/AutomationServer.h"
#include "app/ui/kit/Utilities/LocalizedText.h"
#include "app/ui/settings/AdvancedSettingsModel.h"
#include "app/ui/settings/AdvancedSettingsView.h"
#include "app/ui/settings/EnvironmentSettingsView.h"
#include "app/ui/settings/GeneralSettingsView.h"
#include "app/ui/settings/AutomationSettingsView.h"
#include "app/ui/settings/HotkeySettingsView.h"
#include "app/ui/settings/TranscriptionSettingsView.h"

#include <QBoxLayout>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabBar>

#include <algorithm>
#include <iterator>

namespace kestrovane {

namespace {

struct TabEntry {
    SettingsView::Tab tab;
    std::string_view name;
    const char* title;
};

// In the order the tabs stand.
constexpr TabEntry allTabs[] = {
    { SettingsView::Tab::general, "general", "General" },
    { SettingsView::Tab::environment, "environment", "Default audio" },
    { SettingsView::Tab::transcription, "transcription", "Captions" },
    { SettingsView::Tab::shortcuts, "shortcuts", "Shortcuts" },
    { SettingsView::Tab::automation, "automation", "Automation" },
    { SettingsView::Tab::advanced, "advanced", "Advanced" },
};

std::size_t indexOf(SettingsView::Tab tab)
{
    const auto* found = std::find_if(std::begin(allTabs), std::end(allTabs), [tab](const TabEntry& candidate) { return candidate.tab == tab; });
    return found != std::end(allTabs) ? static_cast<std::size_t>(found - std::begin(allTabs)) : 0;
}

const TabEntry& entry(SettingsView::Tab tab)
{
    return allTabs[indexOf(tab)];
}

}

QWidget* SettingsView::applicationPane(Tab tab)
{
    switch (tab) {
    case SettingsView::Tab::general:
        return new GeneralSettingsView;
    case SettingsView::Tab::environment:
        return new EnvironmentSettingsView;
    case SettingsView::Tab::shortcuts:
        return new HotkeySettingsView;
    case SettingsView::Tab::transcription:
        return new TranscriptionSettingsView;
    case SettingsView::Tab::advanced:
        return new AdvancedSettingsView(AdvancedSettingsModel::make(AdvancedSettingsModel::standardServices()));
    case SettingsView::Tab::automation:
        // A program that never made the server has no automation to show.
        if (auto* server = AutomationServer::shared())
            return new AutomationSettingsView(AutomationSettingsSectionWidget::live(*server));
        break;
    }
    return new QWidget;
}

std::string_view SettingsView::tabName(Tab tab)
{
    return entry(tab).name;
}

QString SettingsView::title(Tab tab)
{
    return localizedText(entry(tab).title);
}

SettingsView::SettingsView(PaneFactory panes, QWidget* parent)
    : QWidget(parent)
    , m_panes(panes ? std::move(panes) : PaneFactory(&SettingsView::applicationPane))
    , m_tabs(new QTabBar)
    , m_scroll(new QScrollArea)
{
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(localizedText("Settings"));
    m_tabs->setObjectName(QStringLiteral("settings_tabs"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    for (const TabEntry& tab : allTabs) {
        const int index = m_tabs->addTab(title(tab.tab));
        m_tabs->setTabData(index, QString::fromUtf8(tab.name.data(), static_cast<qsizetype>(tab.name.size())));
    }
    m_scroll->setObjectName(QStringLiteral("settings_pane"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_tabs, 0, Qt::AlignHCenter);
    layout->addWidget(m_scroll, 1);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < std::size(allTabs))
            select(allTabs[index].tab);
    });
    resize(defaultSize);
    select(m_selected);
}

void SettingsView::select(Tab tab)
{
    m_selected = tab;
    {
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(static_cast<int>(indexOf(tab)));
    }
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(paneMargin, 8, paneMargin, paneMargin);
    column->addWidget(m_panes(tab));
    m_scroll->setWidget(holder);
}

QWidget* SettingsView::pane() const
{
    QWidget* holder = m_scroll->widget();
    return holder && holder->layout() && holder->layout()->count() > 0 ? holder->layout()->itemAt(0)->widget() : nullptr;
}

}
