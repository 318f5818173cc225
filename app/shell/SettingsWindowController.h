#pragma once

#include "app/state/settings/SettingsOpener.h"
#include "app/ui/settings/SettingsView.h"

#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace kestrovane {

// The one settings window of the process: a frameless, resizable window drawing its own dark title
// bar, made on the first show. Each show puts a new view on the requested tab in it, sized to the view's
// fitting size within 720 × 520 to 820 × 640, and raises it; a show while the window is open keeps the
// window and its place, a show after it was closed makes a new one centred on the primary screen. It
// installs itself as the settings opener, so that the menu's "Settings…" item, the toolbar's notices
// and the captions inspector reach it: a request for the Shortcuts or the Captions tab opens that pane,
// any other the General pane. Its Shortcuts pane suspends and resumes the
// application's global hot keys; its General pane reads the recorder's permission and sends the user to
// the desktop's settings pages. Main thread only.
class SettingsWindowController {
public:
    static constexpr const char* windowIdentifier = "settings";

    struct Services {
        SettingsView::PaneFactory panes;
        // What the Feedback button does.
        std::function<void()> openFeedback;
    };

    // The application's panes bound to its state, and the feedback window with the application's details.
    static Services applicationServices();

    explicit SettingsWindowController(SettingsOpener& = SettingsOpener::shared(), Services = applicationServices());
    ~SettingsWindowController();
    SettingsWindowController(const SettingsWindowController&) = delete;
    SettingsWindowController& operator=(const SettingsWindowController&) = delete;

    void show(SettingsOpener::Tab);
    void show(SettingsView::Tab initialTab);
    // The window's frame, colours, title and level, which every show applies again.
    static void applySettingsWindowChrome(QWidget& window);
    static SettingsView::Tab initialTab(SettingsOpener::Tab);
    // None until first shown.
    QWidget* window() const { return m_window.get(); }
    // The view the last show put in the window.
    SettingsView* view() const { return m_view; }

private:
    SettingsOpener& m_opener;
    Services m_services;
    std::unique_ptr<QWidget> m_window;
    QPointer<SettingsView> m_view;
};

}
