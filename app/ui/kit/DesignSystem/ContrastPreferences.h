#pragma once

#include "app/ui/kit/DesignSystem/PreferenceFlag.h"

namespace kestrovane {

// Whether the user asked for increased contrast, so that controls draw their outlines: the
// application's own preference "IncreaseContrast" when it is set, then the desktop's high-contrast
// setting, else contrast is standard.
class ContrastPreferences final : public PreferenceFlag {
public:
    // The preference "IncreaseContrast" (an optional Boolean) of the defaults suite.
    static std::unique_ptr<Source> applicationPreference(std::shared_ptr<UserDefaults>);
    // GNOME's "high-contrast" of the schema org.gnome.desktop.a11y.interface through GSettings, when
    // that schema is installed; without it the source has no say.
    static constexpr const char* desktopSchema = "org.gnome.desktop.a11y.interface";
    static std::unique_ptr<Source> desktopSetting(const char* schemaID = desktopSchema);

    using PreferenceFlag::PreferenceFlag;

    // The application's: its standard preferences, then the desktop.
    static ContrastPreferences& shared();

    bool increaseContrast() const { return value(); }
};

}
