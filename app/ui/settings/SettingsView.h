#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QScrollArea;

namespace kestrovane {

class DSTitlebarHeader;
class SettingsPageHeader;
class SettingsSidebarOptionButton;

// The settings window's content, drawing its own dark chrome: a title bar carrying the window's
// buttons, a 200-point sidebar with one button per tab and the Feedback button at its foot, and the
// selected tab's pane under its page header in a scrolling column. The General tab ("general") shows
// the login item, the save folder, the permissions and the file names, the Default audio tab
// ("environment") what new recordings capture by default, the Captions tab ("transcription") the
// transcription settings, the Shortcuts tab ("shortcuts") the global shortcuts, the Automation tab
// ("automation") local automation and the agents' plugin, the Advanced tab ("advanced") text
// recognition, history, temporary storage and reports. A pane is made when its tab is selected and
// destroyed, its disappearance run, before the next one is made.
class SettingsView final : public QWidget {
public:
    enum class Tab { general, environment, transcription, shortcuts, automation, advanced };
    using SettingsTab = Tab;
    // Makes a tab's pane when the tab is selected.
    using PaneFactory = std::function<QWidget*(Tab)>;

    static constexpr std::array allCases { Tab::general, Tab::environment, Tab::transcription, Tab::shortcuts, Tab::automation, Tab::advanced };
    static constexpr int titlebarAllowance = 16;
    static constexpr int detailMaximumWidth = 620;
    static constexpr int detailInset = 40;

    // With the application's panes by default; the Feedback button runs openFeedback.
    explicit SettingsView(PaneFactory = {}, Tab initialTab = Tab::general, std::function<void()> openFeedback = {}, QWidget* parent = nullptr);

    // The pane the application shows for the tab, with the standard services. The Automation pane is
    // bound to the shared automation server, which the application makes before it asks.
    static QWidget* applicationPane(Tab);
    // The raw value: "general", "environment", "transcription", "shortcuts", "automation", "advanced".
    static std::string_view tabName(Tab);
    // None for any other raw value.
    static std::optional<Tab> tabFromRawValue(std::string_view);
    // "General", "Default audio", "Captions", "Shortcuts", "Automation", "Advanced".
    static QString displayName(Tab);
    // The symbol of the tab's sidebar button.
    static std::string_view icon(Tab);
    // "Beta" for Automation; none for the others.
    static std::optional<QString> pageBadge(Tab);
    // Automation's page header explains it; the others have none.
    static std::optional<std::string> pageSubtitle(Tab);

    Tab selectedTab() const { return m_selected; }
    // Shows the tab's new pane and moves the keyboard focus to its button; the selected tab again
    // changes nothing.
    void select(Tab);
    SettingsSidebarOptionButton* sidebarButton(Tab) const;
    SettingsSidebarOptionButton* feedbackButton() const { return m_feedback; }
    DSTitlebarHeader* titlebar() const { return m_header; }
    QScrollArea* scrollArea() const { return m_scroll; }
    SettingsPageHeader* pageHeader() const { return m_pageHeader; }
    // The selected tab's pane.
    QWidget* pane() const { return m_pane; }
    // The window's own title-bar area, measured on the turn after the window is known; 0 until then.
    int titlebarHeight() const { return m_titlebarHeight; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    QWidget* makeTitlebar();
    QWidget* makeSidebar();
    QWidget* makeDetail();
    void showPane();
    void windowResolved(QWidget& window);

    PaneFactory m_panes;
    std::function<void()> m_openFeedback;
    Tab m_selected;
    std::array<SettingsSidebarOptionButton*, allCases.size()> m_buttons {};
    SettingsSidebarOptionButton* m_feedback = nullptr;
    DSTitlebarHeader* m_header = nullptr;
    QScrollArea* m_scroll = nullptr;
    SettingsPageHeader* m_pageHeader = nullptr;
    QWidget* m_pane = nullptr;
    QPointer<QWidget> m_window;
    int m_titlebarHeight = 0;
    bool m_didShow = false;
};

}
