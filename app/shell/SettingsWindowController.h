#pragma once

#include "app/state/settings/SettingsOpener.h"

#include <memory>

class QWidget;

namespace kestrovane {

// The settings window, made on first request and kept, hidden, when closed. It installs itself as the
// settings opener, so that the menu's "Settings…" item, the toolbar's notices and the captions
// inspector reach it: a request for the Shortcuts or the Captions tab opens that pane, any other the
// General pane, also when the window is open already. Its Shortcuts pane suspends and resumes the
// application's global hot keys; its General pane reads the recorder's permission and sends the user to
// the desktop's settings pages. Main thread only.
class SettingsWindowController {
public:
    static constexpr const char* windowIdentifier = "settings";

    explicit SettingsWindowController(SettingsOpener& = SettingsOpener::shared());
    ~SettingsWindowController();
    SettingsWindowController(const SettingsWindowController&) = delete;
    SettingsWindowController& operator=(const SettingsWindowController&) = delete;

    void show(SettingsOpener::Tab);
    void show();
    // None until first shown.
    QWidget* window() const { return m_window.get(); }

private:
    SettingsOpener& m_opener;
    std::unique_ptr<QWidget> m_window;
};

}
