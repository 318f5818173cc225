#include "app/state/settings/SettingsOpener.h"

#include "platform/log/Log.h"

#include <string>

namespace kestrovane {

std::string_view SettingsOpener::tabName(Tab tab)
{
    switch (tab) {
    case Tab::general:
        return "general";
    case Tab::shortcuts:
        return "shortcuts";
    case Tab::transcription:
        return "transcription";
    }
    return "general";
}

void SettingsOpener::open(Tab tab) const
{
    if (m_openWindow) {
        m_openWindow(tab);
        return;
    }
    static const Log log("SettingsOpener");
    log.notice("No settings window to open", { publicField("tab", tabName(tab)) });
}

SettingsOpener& SettingsOpener::shared()
{
    static SettingsOpener opener;
    return opener;
}

}
