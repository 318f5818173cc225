#pragma once

#include <functional>
#include <string_view>

namespace kestrovane {

// The way to the settings window on one of its tabs, for the parts that ask for it (the menu-bar
// item, the toolbar's notices, the captions inspector). The window installs its opener when it exists; until then a request
// is logged and nothing opens. Main thread only.
class SettingsOpener {
public:
    enum class Tab { general, shortcuts, transcription };

    static std::string_view tabName(Tab);

    // Replaces the installed window opener; an empty one removes it.
    void install(std::function<void(Tab)> openWindow) { m_openWindow = std::move(openWindow); }
    bool hasWindow() const { return bool(m_openWindow); }
    void open(Tab) const;

    // The process's.
    static SettingsOpener& shared();

private:
    std::function<void(Tab)> m_openWindow;
};

}
