#include "app/ui/kit/DesignSystem/PreferenceFlag.h"

#include "platform/defaults/UserDefaults.h"

namespace kestrovane {

namespace {

class ApplicationPreferenceSource final : public PreferenceFlag::Source {
public:
    ApplicationPreferenceSource(std::shared_ptr<UserDefaults> defaults, std::string key)
        : m_defaults(std::move(defaults))
        , m_key(std::move(key))
        , m_connection(m_defaults->didChange().connect([this] { announceChange(); }))
    {
    }

    std::optional<bool> answer() const override
    {
        const auto value = m_defaults->value(m_key);
        const auto* flag = value ? value->as<bool>() : nullptr;
        return flag ? std::optional(*flag) : std::nullopt;
    }

private:
    std::shared_ptr<UserDefaults> m_defaults;
    std::string m_key;
    Connection m_connection;
};

}

std::unique_ptr<PreferenceFlag::Source> PreferenceFlag::applicationPreference(std::shared_ptr<UserDefaults> defaults, std::string key)
{
    return std::make_unique<ApplicationPreferenceSource>(std::move(defaults), std::move(key));
}

// desktopSetting() lives beside its GLib calls, in PreferenceFlagDesktop.cpp.

PreferenceFlag::PreferenceFlag(std::vector<std::unique_ptr<Source>> sources)
    : m_sources(std::move(sources))
{
    for (const auto& source : m_sources)
        m_connections.push_back(source->changed().connect([this] { m_didChange.emit(); }));
}

bool PreferenceFlag::value() const
{
    for (const auto& source : m_sources) {
        if (const auto answer = source->answer())
            return *answer;
    }
    return false;
}

}
