#include "app/setup/registration/CreatedEntriesRecord.h"

#include "app/setup/registration/tests/AgentProgramFixture.h"
#include "platform/fs/FileSystem.h"

#include <gtest/gtest.h>

namespace kestrovane::createdEntriesRecordTests {
namespace {

namespace fs = std::filesystem;
using AutomationMCPRegistration::CreatedEntries;
using namespace AutomationMCPRegistration;

TEST(CreatedEntriesRecord, AddsToWhatIsRecordedAndReadsNothingFromARecordItCannotVouchFor)
{
    test::AgentHome agent;
    const auto record = agent.root / "record.json";
    EXPECT_EQ(readCreatedEntries(record), CreatedEntries {}) << "no record is an empty one";

    const CreatedEntries first { .folders = { agent.home / ".claude" },
        .files = { { agent.home / ".claude/settings.json", "{}\n" } },
        .members = { { agent.home / ".claude/settings.json", { { "permissions", "allow" } } } } };
    const CreatedEntries second { .folders = { agent.home / ".codex" },
        .files = { { agent.home / ".claude/settings.json", "{\n}\n" } },
        .members = { { agent.home / ".claude/settings.json", { { "enabledPlugins" } } } } };
    ASSERT_TRUE(recordCreatedEntries(record, first, FileSystem::real()));
    ASSERT_TRUE(recordCreatedEntries(record, second, FileSystem::real()));
    const CreatedEntries both { .folders = { agent.home / ".claude", agent.home / ".codex" },
        .files = { { agent.home / ".claude/settings.json", "{\n}\n" } },
        .members = { { agent.home / ".claude/settings.json", { { "permissions", "allow" }, { "enabledPlugins" } } } } };
    EXPECT_EQ(readCreatedEntries(record), both);
    EXPECT_EQ(fs::status(record).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    const std::vector<std::pair<const char*, std::string>> unreadable {
        { "cut short", R"({"version": 1, "folders": [)" },
        { "another version", R"({"version": 2, "folders": [], "files": {}, "members": {}})" },
        { "a relative folder", R"({"version": 1, "folders": ["home/.claude"], "files": {}, "members": {}})" },
        { "a file's form that is no text", R"({"version": 1, "folders": [], "files": {"/home/a/x": 1}, "members": {}})" },
        { "an empty member path", R"({"version": 1, "folders": [], "files": {}, "members": {"/home/a/x": [[]]}})" },
        { "no files member", R"({"version": 1, "folders": [], "members": {}})" },
    };
    for (const auto& [name, bytes] : unreadable) {
        SCOPED_TRACE(name);
        test::writeFile(record, bytes);
        EXPECT_EQ(readCreatedEntries(record), std::nullopt);
    }
    forgetCreatedEntries(record, FileSystem::real());
    EXPECT_FALSE(fs::exists(record));
    EXPECT_NO_THROW(forgetCreatedEntries(record, FileSystem::real())) << "a record already gone";
}

TEST(CreatedEntriesRecord, FindsTheMissingFoldersBelowTheRootAndRemovesOnlyThoseLeftEmptyDeepestFirst)
{
    test::AgentHome agent;
    const auto& home = agent.home;
    test::AgentHome::makeFolder(home / ".claude");
    EXPECT_EQ(missingFolders({ home / ".claude/plugins/cache", home / ".codex", home, agent.root / "elsewhere" }, home, FileSystem::real()),
        (std::set<fs::path> { home / ".claude/plugins", home / ".claude/plugins/cache", home / ".codex" }));

    test::AgentHome::makeFolder(home / ".claude/plugins/cache");
    test::AgentHome::makeFolder(home / ".local/bin");
    test::writeFile(home / ".local/bin/other", "mine");
    fs::create_symlink(home / ".claude", home / ".linked");
    fs::create_symlink("settings.json", home / ".claude/link");
    const std::set<fs::path> created { home / ".claude", home / ".claude/plugins", home / ".claude/plugins/cache", home / ".local",
        home / ".local/bin", home / ".linked", home / ".codex" };
    EXPECT_EQ(existingFolders(created, FileSystem::real()),
        (std::set<fs::path> { home / ".claude", home / ".claude/plugins", home / ".claude/plugins/cache", home / ".local", home / ".local/bin" }));
    EXPECT_EQ(removeEmptyFolders(created, FileSystem::real()),
        (std::vector<fs::path> { home / ".claude/plugins/cache", home / ".claude/plugins" }));
    EXPECT_TRUE(fs::is_directory(home / ".claude")) << "a folder holding a link went";
    EXPECT_TRUE(fs::is_symlink(home / ".linked"));
    EXPECT_EQ(test::readFile(home / ".local/bin/other"), "mine");
}

}
}
