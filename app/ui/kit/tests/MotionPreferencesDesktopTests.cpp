// GLib's headers and Qt's keywords do not mix: no Qt here.
#include "app/ui/kit/DesignSystem/MotionPreferences.h"
#include "tests/support/TemporaryDirectory.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace kestrovane::motionPreferencesDesktopTests {
namespace {

// A schema of the desktop's name and key, compiled into a folder of the test's own, on the in-memory
// settings backend: the desktop the user runs is never read or changed.
struct DesktopSchemaFixture : ::testing::Test {
    test::TemporaryDirectory schemas;

    void SetUp() override
    {
        std::ofstream(schemas / "org.gnome.desktop.interface.gschema.xml")
            << R"(<schemalist><schema id="org.gnome.desktop.interface" path="/org/gnome/desktop/interface/">)"
            << R"(<key name="enable-animations" type="b"><default>true</default></key></schema></schemalist>)";
        ASSERT_EQ(std::system(("glib-compile-schemas " + schemas.path().string()).c_str()), 0);
        setenv("GSETTINGS_SCHEMA_DIR", schemas.path().c_str(), 1);
        setenv("GSETTINGS_BACKEND", "memory", 1);
    }
};

TEST_F(DesktopSchemaFixture, TheDesktopsAnimationSwitchDecidesAndItsChangeIsSignalled)
{
    const auto source = MotionPreferences::desktopSetting();
    ASSERT_EQ(source->reduceMotion(), false);
    int changes = 0;
    auto connection = source->changed().connect([&] { ++changes; });

    GSettings* desktop = g_settings_new(MotionPreferences::desktopSchema);
    g_settings_set_boolean(desktop, "enable-animations", FALSE);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_EQ(source->reduceMotion(), true);
    EXPECT_GE(changes, 1);
    g_object_unref(desktop);

    // A schema that is not installed gives no answer, and asking is safe.
    const auto absent = MotionPreferences::desktopSetting("org.kestrovane.test.absent");
    EXPECT_EQ(absent->reduceMotion(), std::nullopt);
}

}
}
