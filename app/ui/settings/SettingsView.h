#pragma once

#include <QWidget>

#include <functional>
#include <string_view>

class QScrollArea;
class QTabBar;

namespace kestrovane {

// The settings window's root view: its tabs, and the selected tab's pane in a scrolling area. The
// General tab ("general") shows the login item, the save folder, the permissions and the file names, the
// Default audio tab ("environment") what new recordings capture by default, the Captions tab
// ("transcription") the transcription settings, the Shortcuts tab ("shortcuts") the global shortcuts, the
// Automation tab ("automation") local automation and the agents' plugin, the Advanced tab ("advanced") text
// recognition, history, temporary storage and reports. It opens on General.
class SettingsView final : public QWidget {
public:
    enum class Tab { general, environment, transcription, shortcuts, automation, advanced };
    // Makes a tab's pane when the tab is selected.
    using PaneFactory = std::function<QWidget*(Tab)>;

    static constexpr int paneMargin = 28;
    static constexpr QSize defaultSize { 680, 640 };

    // With the application's panes by default.
    explicit SettingsView(PaneFactory = {}, QWidget* parent = nullptr);

    // The pane the application shows for the tab, with the standard services. The Automation pane is
    // bound to the shared automation server, which the application makes before it asks.
    static QWidget* applicationPane(Tab);
    static std::string_view tabName(Tab);
    // "General", "Default audio", "Captions", "Shortcuts", "Automation", "Advanced".
    static QString title(Tab);

    Tab selectedTab() const { return m_selected; }
    void select(Tab);
    QTabBar* tabs() const { return m_tabs; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The selected tab's pane.
    QWidget* pane() const;

private:
    PaneFactory m_panes;
    QTabBar* m_tabs;
    QScrollArea* m_scroll;
    Tab m_selected = Tab::general;
};

}
