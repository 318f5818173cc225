#include "contract/AutomationFilePath.h"

#include "tests/support/TemporaryDirectory.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

namespace automationFilePathTests {

using namespace kestrovane;
namespace fs = std::filesystem;
using Purpose = AutomationFilePathPurpose;

namespace {

std::string normalized(std::string_view path, Purpose purpose = Purpose::general)
{
    return AutomationFilePath::normalized(path, "/w", "/Users/a", purpose);
}

}

TEST(AutomationFilePath, NormalisesLexically)
{
    struct Case {
        std::string input;
        Purpose purpose;
        std::string result;
    };
    const Case cases[] = {
        { "~", Purpose::general, "/Users/a" },
        { "~/Movies/../Desktop/./x.mov", Purpose::general, "/Users/a/Desktop/x.mov" },
        { "~a/x", Purpose::general, "/w/~a/x" },
        { "x//y/", Purpose::general, "/w/x/y" },
        { "", Purpose::general, "/w" },
        { "/../../a", Purpose::general, "/a" },
        { "/", Purpose::general, "/" },
        { "/private/var/tmp/x", Purpose::general, "/var/tmp/x" },
        { "/private/var", Purpose::general, "/var" },
        { "/private/tmp", Purpose::general, "/tmp" },
        { "/private/tmpfile", Purpose::general, "/private/tmpfile" },
        { "/private/variable", Purpose::general, "/private/variable" },
        { "/a/Demo", Purpose::projectSave, "/a/Demo.kestrovane" },
        { "/a/Demo.KESTROVANE", Purpose::projectSave, "/a/Demo.KESTROVANE" },
        { "/a/Demo.mov", Purpose::projectSave, "/a/Demo.mov.kestrovane" },
        { "Demo/", Purpose::projectSave, "/w/Demo.kestrovane" },
        { "/no-such-root-kv/x/../y.mov", Purpose::existingInput, "/no-such-root-kv/y.mov" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.input);
        EXPECT_EQ(normalized(testCase.input, testCase.purpose), testCase.result);
    }
}

TEST(AutomationFilePath, ExistingInputFollowsLinksExceptToAPackage)
{
    test::TemporaryDirectory directory;
    std::string root = fs::canonical(directory.path()).string();
    directory.write("media/take.mov", "x");
    fs::create_directory(directory / "Demo.kestrovane");
    fs::create_symlink(root + "/media/take.mov", directory / "link.mov");
    fs::create_directory_symlink("media", directory / "shortcut");
    fs::create_directory_symlink("Demo.kestrovane", directory / "Alias.kestrovane");

    EXPECT_EQ(normalized(root + "/link.mov", Purpose::existingInput), root + "/media/take.mov");
    EXPECT_EQ(normalized(root + "/shortcut/take.mov", Purpose::existingInput), root + "/media/take.mov");
    EXPECT_EQ(normalized(root + "/Alias.kestrovane", Purpose::existingInput), root + "/Alias.kestrovane");
    EXPECT_EQ(normalized(root + "/link.mov", Purpose::general), root + "/link.mov");
}

TEST(AutomationFilePath, ProjectSaveResolvesTheParentOnly)
{
    test::TemporaryDirectory directory;
    std::string root = fs::canonical(directory.path()).string();
    fs::create_directory(directory / "projects");
    fs::create_directory(directory / "elsewhere");
    fs::create_directory_symlink("projects", directory / "saves");
    fs::create_directory_symlink(root + "/elsewhere", directory / "projects/Demo.kestrovane");

    EXPECT_EQ(normalized(root + "/saves/Demo", Purpose::projectSave), root + "/projects/Demo.kestrovane");
    EXPECT_EQ(normalized(root + "/saves/Demo.kestrovane", Purpose::projectSave), root + "/projects/Demo.kestrovane");
}

TEST(AutomationFilePath, ALinkCycleEndsPromptlyAndNeverFails)
{
    test::TemporaryDirectory directory;
    std::string root = fs::canonical(directory.path()).string();
    fs::create_symlink("loop-b", directory / "loop-a");
    fs::create_symlink("loop-a", directory / "loop-b");

    auto started = std::chrono::steady_clock::now();
    auto input = normalized(root + "/loop-a/take.mov", Purpose::existingInput);
    auto save = normalized(root + "/loop-a/Demo", Purpose::projectSave);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_TRUE(input.starts_with(root + "/loop-")) << input;
    EXPECT_TRUE(input.ends_with("/take.mov")) << input;
    EXPECT_TRUE(save.ends_with("/Demo.kestrovane")) << save;
}

TEST(AutomationFilePath, APathWithNulStaysLexical)
{
    test::TemporaryDirectory directory;
    std::string root = fs::canonical(directory.path()).string();
    directory.write("media/take.mov", "x");
    fs::create_directory_symlink("media", directory / "shortcut");
    std::string nul(1, '\0');

    EXPECT_EQ(normalized(root + "/shortcut/./take" + nul + ".mov", Purpose::existingInput),
        root + "/shortcut/take" + nul + ".mov");
    EXPECT_EQ(normalized(root + "/shortcut/x" + nul + "/Demo", Purpose::projectSave),
        root + "/shortcut/x" + nul + "/Demo.kestrovane");
}

TEST(AutomationFilePath, AliasTableIsOrderedData)
{
    auto aliases = AutomationFilePath::firmlinkAliases();
    ASSERT_EQ(aliases.size(), 2u);
    EXPECT_EQ(aliases[0].realPrefix, "/private/var");
    EXPECT_EQ(aliases[0].aliasPrefix, "/var");
    EXPECT_EQ(aliases[1].realPrefix, "/private/tmp");
    EXPECT_EQ(aliases[1].aliasPrefix, "/tmp");
}

}
