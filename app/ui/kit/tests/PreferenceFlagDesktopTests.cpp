// GLib's headers and Qt's keywords do not mix: no Qt here.
#include "app/ui/kit/DesignSystem/ContrastPreferences.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"
#include "tests/support/TemporaryDirectory.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrovane::preferenceFlagDesktopTests {
namespace {

// The desktop's schemas of these names and keys, compiled into a folder of the program's own, on the
// in-memory settings backend: the desktop the user runs is never read or changed. GLib reads both
// choices once, when anything in the process first asks for a setting (the kit's views do, through
// the shared preferences), so they are made before the first case, whichever runs first.
class DesktopSchemas : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_folder.emplace();
        writeSchema(*m_folder / "org.gnome.desktop.interface.gschema.xml", MotionPreferences::desktopSchema, "/org/gnome/desktop/interface/",
            "enable-animations", true);
        writeSchema(*m_folder / "org.gnome.desktop.a11y.interface.gschema.xml", ContrastPreferences::desktopSchema,
            "/org/gnome/desktop/a11y/interface/", "high-contrast", false);
        ASSERT_EQ(std::system(("glib-compile-schemas " + m_folder->path().string()).c_str()), 0);
        setenv("GSETTINGS_SCHEMA_DIR", m_folder->path().c_str(), 1);
        setenv("GSETTINGS_BACKEND", "memory", 1);
    }

    void TearDown() override { m_folder.reset(); }

private:
    static void writeSchema(const std::filesystem::path& file, const std::string& id, const std::string& path, const std::string& key, bool initial)
    {
        std::ofstream(file) << R"(<schemalist><schema id=")" << id << R"(" path=")" << path << R"(">)" << R"(<key name=")" << key
                            << R"(" type="b"><default>)" << (initial ? "true" : "false") << "</default></key></schema></schemalist>";
    }

    std::optional<test::TemporaryDirectory> m_folder;
};

[[maybe_unused]] const auto* const desktopSchemas = ::testing::AddGlobalTestEnvironment(new DesktopSchemas);

using DesktopSchemaFixture = ::testing::Test;

struct DesktopCase {
    const char* name;
    std::function<std::unique_ptr<PreferenceFlag::Source>(const char* schema)> source;
    const char* schema;
    const char* key;
    // What the source answers for the key's default, and after the key is flipped.
    bool atDefault;
};

TEST_F(DesktopSchemaFixture, TheDesktopsSwitchDecidesAndItsChangeIsSignalled)
{
    const DesktopCase cases[] = {
        { "reduced motion: animations off", [](const char* schema) { return MotionPreferences::desktopSetting(schema); },
            MotionPreferences::desktopSchema, "enable-animations", false },
        { "increased contrast: high contrast on", [](const char* schema) { return ContrastPreferences::desktopSetting(schema); },
            ContrastPreferences::desktopSchema, "high-contrast", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = c.source(c.schema);
        ASSERT_EQ(source->answer(), c.atDefault);
        int changes = 0;
        auto connection = source->changed().connect([&] { ++changes; });

        GSettings* desktop = g_settings_new(c.schema);
        g_settings_set_boolean(desktop, c.key, !g_settings_get_boolean(desktop, c.key));
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        EXPECT_EQ(source->answer(), !c.atDefault);
        EXPECT_GE(changes, 1);
        // The memory backend lives as long as the process: the key goes back to its default for the next case.
        g_settings_reset(desktop, c.key);
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        EXPECT_EQ(source->answer(), c.atDefault);
        g_object_unref(desktop);

        // A schema that is not installed gives no answer, and asking is safe.
        const auto absent = c.source("org.kestrovane.test.absent");
        EXPECT_EQ(absent->answer(), std::nullopt);
    }
}

}
}
