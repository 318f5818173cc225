// GLib's headers name struct members "signals", which Qt's keywords would rewrite: no Qt here.
#include "app/ui/kit/DesignSystem/PreferenceFlag.h"

#include <gio/gio.h>

namespace kestrovane {

namespace {

// One Boolean key of the desktop's settings, read through GSettings. Its change arrives on the GLib
// main context, which Qt's event loop runs on this desktop. The schema is looked up first: asking
// GSettings for a schema that is not installed ends the process.
class DesktopSource final : public PreferenceFlag::Source {
public:
    DesktopSource(const std::string& schemaID, std::string key, bool inverted)
        : m_key(std::move(key))
        , m_inverted(inverted)
    {
        auto* schemas = g_settings_schema_source_get_default();
        GSettingsSchema* schema = schemas ? g_settings_schema_source_lookup(schemas, schemaID.c_str(), TRUE) : nullptr;
        if (!schema)
            return;
        if (g_settings_schema_has_key(schema, m_key.c_str())) {
            m_settings = g_settings_new_full(schema, nullptr, nullptr);
            const std::string signal = "changed::" + m_key;
            m_handler = g_signal_connect(m_settings, signal.c_str(), G_CALLBACK(&DesktopSource::settingChanged), this);
        }
        g_settings_schema_unref(schema);
    }

    ~DesktopSource() override
    {
        if (!m_settings)
            return;
        g_signal_handler_disconnect(m_settings, m_handler);
        g_object_unref(m_settings);
    }

    std::optional<bool> answer() const override
    {
        if (!m_settings)
            return std::nullopt;
        const bool value = g_settings_get_boolean(m_settings, m_key.c_str());
        return m_inverted ? !value : value;
    }

private:
    static void settingChanged(GSettings*, const gchar*, gpointer self) { static_cast<DesktopSource*>(self)->announceChange(); }

    std::string m_key;
    bool m_inverted;
    GSettings* m_settings = nullptr;
    gulong m_handler = 0;
};

}

std::unique_ptr<PreferenceFlag::Source> PreferenceFlag::desktopSetting(std::string schemaID, std::string key, bool inverted)
{
    return std::make_unique<DesktopSource>(schemaID, std::move(key), inverted);
}

}
