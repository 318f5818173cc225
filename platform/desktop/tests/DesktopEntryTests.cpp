#include "platform/desktop/DesktopEntry.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

namespace kestrovane::desktopEntryTests {
namespace {

TEST(DesktopEntry, ReadsTheDesktopEntryGroup)
{
    auto entry = DesktopEntry::parse("# A terminal\n"
                                     "[Desktop Entry]\r\n"
                                     "Type = Application\n"
                                     "Name=Console\\sPlus\n"
                                     "Name[de]=Konsole\n"
                                     "\n"
                                     "Exec=\"/opt/my apps/console\" --new-window %U\n"
                                     "TryExec=console\n"
                                     "Categories=System;TerminalEmulator;\n"
                                     "DBusActivatable=true\n"
                                     "[Desktop Action New]\n"
                                     "Name=New Window\n"
                                     "Exec=other\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->type, "Application");
    EXPECT_EQ(entry->name, "Console Plus");
    EXPECT_EQ(entry->exec, "\"/opt/my apps/console\" --new-window %U");
    EXPECT_EQ(entry->tryExec, "console");
    EXPECT_EQ(entry->categories, (std::vector<std::string> { "System", "TerminalEmulator" }));
    EXPECT_TRUE(entry->hasCategory("TerminalEmulator"));
    EXPECT_FALSE(entry->hasCategory("Terminal"));
    EXPECT_TRUE(entry->dbusActivatable);
    EXPECT_EQ(entry->program(), "console");

    auto plain = DesktopEntry::parse("[Desktop Entry]\nType=Application\nExec=\"/opt/my apps/console\" --new-window\n");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->name, std::nullopt);
    EXPECT_FALSE(plain->dbusActivatable);
    EXPECT_EQ(plain->program(), "/opt/my apps/console");
}

TEST(DesktopEntry, MalformedFilesGiveNone)
{
    const std::vector<std::pair<std::string, std::string>> cases {
        { "empty", "" },
        { "entry before any group", "Type=Application\n[Desktop Entry]\nName=A\n" },
        { "another group first", "[Other]\nA=b\n[Desktop Entry]\nType=Application\n" },
        { "line without equals", "[Desktop Entry]\nType=Application\nName\n" },
        { "key given twice", "[Desktop Entry]\nType=Application\nName=A\nName=B\n" },
        { "group given twice", "[Desktop Entry]\nType=Application\n[Desktop Entry]\nName=A\n" },
        { "unclosed header", "[Desktop Entry\nType=Application\n" },
        { "bad key", "[Desktop Entry]\nType=Application\nNa me=A\n" },
        { "no type", "[Desktop Entry]\nName=A\n" },
        { "DBusActivatable not a boolean", "[Desktop Entry]\nType=Application\nDBusActivatable=yes\n" },
        { "NUL byte", std::string("[Desktop Entry]\nType=Application\nName=A\0B\n", 41) },
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(DesktopEntry::parse(text));
    }
}

TEST(DesktopEntry, ReadsFilesUpToTheLimitOnly)
{
    test::TemporaryDirectory folder;
    const std::string head = "[Desktop Entry]\nType=Application\nName=Big\n#";
    auto atLimit = folder.write("limit.desktop", head + std::string(DesktopEntry::maximumBytes - head.size() - 1, 'x') + "\n");
    auto over = folder.write("over.desktop", head + std::string(DesktopEntry::maximumBytes - head.size(), 'x') + "\n");
    auto read = DesktopEntry::readFile(atLimit.string());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, "Big");
    EXPECT_FALSE(DesktopEntry::readFile(over.string()));

    std::filesystem::create_symlink(atLimit, folder / "link.desktop");
    EXPECT_FALSE(DesktopEntry::readFile((folder / "link.desktop").string()));
    EXPECT_FALSE(DesktopEntry::readFile(folder.path().string())); // a folder
    EXPECT_FALSE(DesktopEntry::readFile((folder / "missing.desktop").string()));
}

TEST(DesktopEntry, TheFirstExecWordHonoursQuoting)
{
    const std::vector<std::tuple<std::string, std::string, std::optional<std::string>>> cases {
        { "bare word", "console --new", "console" },
        { "leading spaces", "   /usr/bin/console", "/usr/bin/console" },
        { "quoted with space", "\"/opt/a b/console\" %f", "/opt/a b/console" },
        { "escaped quote inside", "\"/opt/a\\\"b\" x", "/opt/a\"b" },
        { "unclosed quote", "\"/opt/console", std::nullopt },
        { "empty quotes", "\"\" x", std::nullopt },
        { "spaces only", "   ", std::nullopt },
    };
    for (const auto& [name, exec, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(DesktopEntry::firstExecWord(exec), expected);
    }
}

}
}
