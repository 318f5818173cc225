#include "app/ui/kit/DesignSystem/MotionPreferences.h"

#include "platform/defaults/UserDefaults.h"

namespace kestrovane {

namespace {

constexpr const char* preferenceKey = "ReduceMotion";

class PreferenceSource final : public MotionPreferences::Source {
public:
    explicit PreferenceSource(std::shared_ptr<UserDefaults> defaults)
        : m_defaults(std::move(defaults))
        , m_connection(m_defaults->didChange().connect([this] { announceChange(); }))
    {
    }

    std::optional<bool> reduceMotion() const override
    {
        const auto value = m_defaults->value(preferenceKey);
        const auto* flag = value ? value->as<bool>() : nullptr;
        return flag ? std::optional(*flag) : std::nullopt;
    }

private:
    std::shared_ptr<UserDefaults> m_defaults;
    Connection m_connection;
};

}

std::unique_ptr<MotionPreferences::Source> MotionPreferences::applicationPreference(std::shared_ptr<UserDefaults> defaults)
{
    return std::make_unique<PreferenceSource>(std::move(defaults));
}

// desktopSetting() lives beside its GLib calls, in MotionPreferencesDesktop.cpp.

MotionPreferences::MotionPreferences(std::vector<std::unique_ptr<Source>> sources)
    : m_sources(std::move(sources))
{
    for (const auto& source : m_sources)
        m_connections.push_back(source->changed().connect([this] { m_didChange.emit(); }));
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

bool MotionPreferences::reduceMotion() const
{
    for (const auto& source : m_sources) {
        if (const auto answer = source->reduceMotion())
            return *answer;
    }
    return false;
}

}
