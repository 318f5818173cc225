#pragma once

#include "app/ui/kit/DesignSystem/PreferenceFlag.h"

namespace kestrovane {

// Whether the user asked for reduced motion: the application's own preference "ReduceMotion" when it
// is set, then the desktop's setting, else motion is not reduced.
class MotionPreferences final : public PreferenceFlag {
public:
    // The preference "ReduceMotion" (an optional Boolean) of the defaults suite.
    static std::unique_ptr<Source> applicationPreference(std::shared_ptr<UserDefaults>);
    // GNOME's "enable-animations" (false means reduce) of the schema org.gnome.desktop.interface
    // through GSettings, when that schema is installed; without it the source has no say.
    static constexpr const char* desktopSchema = "org.gnome.desktop.interface";
    static std::unique_ptr<Source> desktopSetting(const char* schemaID = desktopSchema);

    using PreferenceFlag::PreferenceFlag;

    // The application's: its standard preferences, then the desktop.
    static MotionPreferences& shared();

    bool reduceMotion() const { return value(); }
};

}
