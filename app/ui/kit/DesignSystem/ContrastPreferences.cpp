#include "app/ui/kit/DesignSystem/ContrastPreferences.h"

#include "platform/defaults/UserDefaults.h"

namespace kestrovane {

std::unique_ptr<PreferenceFlag::Source> ContrastPreferences::applicationPreference(std::shared_ptr<UserDefaults> defaults)
{
    return PreferenceFlag::applicationPreference(std::move(defaults), "IncreaseContrast");
}

std::unique_ptr<PreferenceFlag::Source> ContrastPreferences::desktopSetting(const char* schemaID)
{
    return PreferenceFlag::desktopSetting(schemaID, "high-contrast", false);
}

ContrastPreferences& ContrastPreferences::shared()
{
    // Never destroyed: views may still ask while the application winds down.
    static auto* preferences = [] {
        std::vector<std::unique_ptr<Source>> sources;
        sources.push_back(applicationPreference(UserDefaults::standard()));
        sources.push_back(desktopSetting());
        return new ContrastPreferences(std::move(sources));
    }();
    return *preferences;
}

}
