// GLib's headers name struct members "signals", which Qt's keywords would rewrite: no Qt here.
#include "app/ui/kit/DesignSystem/MotionPreferences.h"

#include <gio/gio.h>

namespace kestrovane {

namespace {

constexpr const char* key = "enable-animations";

// GNOME's animations switch, read through GSettings. Its change arrives on the GLib main context,
// which Qt's event loop runs on this desktop. The schema is looked up first: asking GSettings for a
// schema that is not installed ends the process.
class DesktopSource final : public MotionPreferences::Source {
public:
    explicit DesktopSource(const char* schemaID)
    {
        auto* schemas = g_settings_schema_source_get_default();
        GSettingsSchema* schema = schemas ? g_settings_schema_source_lookup(schemas, schemaID, TRUE) : nullptr;
        if (!schema)
            return;
        if (g_settings_schema_has_key(schema, key)) {
            m_settings = g_settings_new_full(schema, nullptr, nullptr);
            m_handler = g_signal_connect(m_settings, "changed::enable-animations", G_CALLBACK(&DesktopSource::settingChanged), this);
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

    std::optional<bool> reduceMotion() const override
    {
        if (!m_settings)
            return std::nullopt;
        return !g_settings_get_boolean(m_settings, key);
    }

private:
    static void settingChanged(GSettings*, const gchar*, gpointer self) { static_cast<DesktopSource*>(self)->announceChange(); }

    GSettings* m_settings = nullptr;
    gulong m_handler = 0;
};

}

std::unique_ptr<MotionPreferences::Source> MotionPreferences::desktopSetting(const char* schemaID)
{
    return std::make_unique<DesktopSource>(schemaID);
}

}
