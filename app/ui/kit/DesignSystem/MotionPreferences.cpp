#include "app/ui/kit/DesignSystem/MotionPreferences.h"

#include "platform/defaults/UserDefaults.h"

namespace kestrovane {

std::unique_ptr<PreferenceFlag::Source> MotionPreferences::applicationPreference(std::shared_ptr<UserDefaults> defaults)
{
    return PreferenceFlag::applicationPreference(std::move(defaults), "ReduceMotion");
}

std::unique_ptr<PreferenceFlag::Source> MotionPreferences::desktopSetting(const char* schemaID)
{
    return PreferenceFlag::desktopSetting(schemaID, "enable-animations", true);
}

MotionPreferences& MotionPreferences::shared()
{
    // Never destroyed: views may still ask while the application winds down.
    static auto* preferences = [] {
        std::vector<std::unique_ptr<Source>> sources;
        sources.push_back(applicationPreference(UserDefaults::standard()));
        sources.push_back(desktopSetting());
        return new MotionPreferences(std::move(sources));
    }();
    return *preferences;
}

}
