#pragma once

#include <QWidget>

#include <functional>
#include <string_view>

class QScrollArea;
class QTabBar;

namespace kestrovane {

// The settings window's root view: its tabs, and the selected tab's pane in a scrolling area. The
// General tab ("general") shows the login item, the save folder, the permissions and the file names, the
// Default audio tab ("environment") what new recordings capture by default, the Captions tab ("transcription") the transcription settings, the Shortcuts tab ("shortcuts") the global
// shortcuts. It opens on General.
class SettingsView final : public QWidget {
public:
    enum class Tab { general, environment, transcription, shortcuts };
    // Makes a tab's pane when the tab is selected.
    using PaneFactory = std::function<QWidget*(Tab)>;

    static constexpr int paneMargin = 28;
    static constexpr QSize defaultSize { 680, 640 };

    // With the application's panes by default.
    explicit SettingsView(PaneFactory = {}, QWidget* parent = nullptr);

    // The pane the application shows for the tab, with the standard services.
    static QWidget* applicationPane(Tab);
    static std::string_view tabName(Tab);
    // "General", "Default audio", "Captions", "Shortcuts".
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
