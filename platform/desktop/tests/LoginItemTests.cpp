#include "platform/desktop/LoginItem.h"

#include "platform/desktop/DesktopEntry.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace loginItemTests {

using namespace kestrovane;

namespace {

std::string contents(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

LoginItem::Configuration configuration(const test::TemporaryDirectory& folder, std::filesystem::path program = "/opt/kestrovane/bin/kestrovane")
{
    return { .autostartFolder = folder / "config" / "autostart", .applicationID = "kestrovane", .program = std::move(program), .name = "Kestrovane" };
}

}

TEST(LoginItemTests, RegisteringWritesTheMarkedEntryAndUnregisteringRemovesIt)
{
    test::TemporaryDirectory folder;
    const LoginItem item(configuration(folder));
    EXPECT_FALSE(item.isEnabled());
    item.registerItem();
    EXPECT_TRUE(item.isEnabled());
    EXPECT_EQ(contents(item.entryPath()),
        "[Desktop Entry]\nType=Application\nName=Kestrovane\nExec=\"/opt/kestrovane/bin/kestrovane\"\nTerminal=false\n"
        "X-GNOME-Autostart-enabled=true\nX-Kestrovane-Managed=true\n");
    const auto entry = DesktopEntry::readFile(item.entryPath().string());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->program(), "/opt/kestrovane/bin/kestrovane") << "a desktop reads the program back";
    item.registerItem();
    EXPECT_TRUE(item.isEnabled()) << "registering again rewrites our own entry";
    item.unregisterItem();
    EXPECT_FALSE(std::filesystem::exists(item.entryPath()));
    EXPECT_FALSE(item.isEnabled());
    EXPECT_NO_THROW(item.unregisterItem()) << "nothing to remove is no failure";
}

TEST(LoginItemTests, AnEntryWeDidNotWriteIsNeverOverwrittenOrRemoved)
{
    struct Case {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases {
        { "the user's own entry", "[Desktop Entry]\nType=Application\nExec=kestrovane --minimized\n" },
        { "a marker that is not true", "[Desktop Entry]\nType=Application\nExec=x\nX-Kestrovane-Managed=false\n" },
        { "not a key file", "not a desktop entry at all" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        test::TemporaryDirectory folder;
        const LoginItem item(configuration(folder));
        folder.write("config/autostart/kestrovane.desktop", entry.text);
        EXPECT_FALSE(item.isEnabled());
        EXPECT_THROW(item.registerItem(), LoginItemError);
        EXPECT_THROW(item.unregisterItem(), LoginItemError);
        EXPECT_EQ(contents(item.entryPath()), entry.text);
    }
}

TEST(LoginItemTests, AHiddenEntryIsNotEnabledAndAnUnwritableFolderFails)
{
    test::TemporaryDirectory folder;
    const LoginItem item(configuration(folder));
    folder.write("config/autostart/kestrovane.desktop", "[Desktop Entry]\nType=Application\nExec=x\nHidden=true\nX-Kestrovane-Managed=true\n");
    EXPECT_FALSE(item.isEnabled());

    test::TemporaryDirectory blocked;
    blocked.write("config/autostart", "a file where the folder should be");
    const LoginItem unwritable(configuration(blocked));
    try {
        unwritable.registerItem();
        FAIL() << "the write cannot succeed";
    } catch (const LoginItemError& error) {
        EXPECT_EQ(error.code(), "LoginItemError.writeFailed");
        EXPECT_TRUE(error.message().starts_with("The autostart entry " + unwritable.entryPath().string() + " couldn’t be changed: "));
    }
    EXPECT_FALSE(unwritable.isEnabled());
}

TEST(LoginItemTests, ProgramPathsAreQuotedForTheExecLine)
{
    struct Case {
        const char* name;
        std::string program;
        std::string execLine;
    };
    const std::vector<Case> cases {
        { "spaces", "/home/ann/My Apps/kestrovane", "Exec=\"/home/ann/My Apps/kestrovane\"" },
        { "quote and dollar", "/opt/a\"b$c/kestrovane", "Exec=\"/opt/a\\\\\"b\\\\$c/kestrovane\"" },
        { "percent", "/opt/100%/kestrovane", "Exec=\"/opt/100%%/kestrovane\"" },
        { "backslash and backtick", "/opt/a\\b`c", "Exec=\"/opt/a\\\\\\\\b\\\\`c\"" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        test::TemporaryDirectory folder;
        const LoginItem item(configuration(folder, entry.program));
        item.registerItem();
        EXPECT_NE(contents(item.entryPath()).find(entry.execLine + "\n"), std::string::npos) << contents(item.entryPath());
        const auto read = DesktopEntry::readFile(item.entryPath().string());
        ASSERT_TRUE(read);
        EXPECT_EQ(DesktopEntry::firstExecWord(*read->exec), entry.program.find('%') == std::string::npos ? entry.program : "/opt/100%%/kestrovane")
            << "the Exec line reads back as the one program";
    }
}

}
