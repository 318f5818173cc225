#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/fs/PosixError.h"
#include "platform/fs/ProcessStartTime.h"
#include "platform/log/Log.h"
#include "platform/paths/Paths.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedUmask.h"
#include "tests/support/TemporaryDirectory.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace userDefaultsTests {

using namespace kestrovane;

namespace {

DefaultsDictionary sampleDictionary()
{
    return { { "count", 3 }, { "name", "Demo" }, { "nested", DefaultsArray { 1.5, true, DefaultsData { 0, 255 } } } };
}

}

TEST(UserDefaults, EveryKindSurvivesARestart)
{
    test::TemporaryDirectory folder;
    auto file = folder / "standard.json";
    const std::vector<std::pair<std::string, DefaultsValue>> stored = {
        { "flag.v1", true },
        { "count.v1", std::int64_t { -9007199254740993 } },
        { "ratio.v1", 0.1 },
        { "wholeDouble.v1", 2.0 },
        { "name.v1", "Ünïcode ✓" },
        { "empty.v1", "" },
        { "bytes.v1", DefaultsData { 0, 1, 2, 254, 255 } },
        { "when.v1", DefaultsDate { 1781234567.125 } },
        { "list.v1", DefaultsArray { "a", 1, DefaultsArray {} } },
        { "map.v1", sampleDictionary() },
    };
    {
        UserDefaults defaults(file);
        for (const auto& [key, value] : stored)
            defaults.set(key, value);
    }
    UserDefaults reopened(file);
    for (const auto& [key, value] : stored) {
        SCOPED_TRACE(key);
        EXPECT_EQ(reopened.value(key), value);
    }
    EXPECT_EQ(reopened.keys().size(), stored.size());
    // Kinds stay apart: a double written as 2.0 is not an integer, text is not data.
    EXPECT_FALSE(reopened.integerValue("wholeDouble.v1"));
    EXPECT_EQ(reopened.doubleValue("wholeDouble.v1"), 2.0);
    EXPECT_EQ(reopened.doubleValue("count.v1"), -9007199254740993.0);
    EXPECT_FALSE(reopened.dataValue("name.v1"));
    EXPECT_EQ(reopened.dictionaryValue("map.v1"), sampleDictionary());
}

TEST(UserDefaults, RemovingAKeyPersists)
{
    test::TemporaryDirectory folder;
    {
        UserDefaults defaults(folder / "s.json");
        defaults.set("a", 1);
        defaults.set("b", 2);
        defaults.remove("a");
        defaults.remove("never-set");
    }
    UserDefaults reopened(folder / "s.json");
    EXPECT_EQ(reopened.keys(), std::vector<std::string> { "b" });
}

TEST(UserDefaults, UnreadableFilesAreSetAsideWithTheirBytesKept)
{
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        { "not JSON", "{ this is not json" },
        { "no values", R"({"formatVersion":1})" },
        { "unknown kind", R"({"values":{"a":{"colour":1}}})" },
        { "wrong payload", R"({"values":{"a":{"integer":1.5}}})" },
        { "bad base64", R"({"values":{"a":{"data":"###"}}})" },
        { "too deep", std::string(5000, '[') },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::TemporaryDirectory folder;
        auto file = folder.write("standard.json", testCase.content);
        std::vector<LogRecord> lines;
        ScopedLogCapture capture([&](const LogRecord& record) { lines.push_back(record); });

        UserDefaults defaults(file);
        EXPECT_TRUE(defaults.keys().empty());
        ASSERT_TRUE(defaults.movedAsideFile());
        EXPECT_EQ(test::readFile(*defaults.movedAsideFile()), testCase.content);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines.front().level, LogLevel::error);

        defaults.set("fresh", true);
        EXPECT_EQ(UserDefaults(file).boolValue("fresh"), true);
        EXPECT_EQ(test::readFile(*defaults.movedAsideFile()), testCase.content);
    }
}

// The automation guide tells users the exact file that turns automation on; the store must read it as
// written, and the bare key a user would guess first must stay what it is: unreadable.
TEST(UserDefaults, TheAutomationGuidesFileTurnsTheServerOn)
{
    const char* source = std::getenv("KV_SOURCE_DIR");
    ASSERT_TRUE(source);
    const auto readme = test::readFile(std::filesystem::path(source) / "docs/automation.md");
    const auto key = readme.find(R"({"formatVersion": 1, "values": {"automation.serverEnabled")");
    ASSERT_NE(key, std::string::npos);
    const auto content = readme.substr(key, readme.find('\n', key) - key);

    test::TemporaryDirectory folder;
    UserDefaults written(folder.write("standard.json", content));
    EXPECT_FALSE(written.movedAsideFile());
    EXPECT_EQ(written.boolValue("automation.serverEnabled"), true);

    UserDefaults guessed(folder.write("guessed.json", R"({"automation.serverEnabled": true})"));
    EXPECT_TRUE(guessed.movedAsideFile());
    EXPECT_FALSE(guessed.boolValue("automation.serverEnabled"));
}

TEST(UserDefaults, SuitesNeverSeeEachOthersKeys)
{
    test::TemporaryDirectory folder;
    Paths::ScopedOverrides overrides({ .configHome = folder.path() });
    auto standard = UserDefaults::standard();
    auto recovery = UserDefaults::suite("com.kestrovane.recovery");
    standard->set("shared.key", "standard");
    recovery->set("shared.key", "recovery");
    recovery->set("only.recovery", true);

    EXPECT_EQ(standard->stringValue("shared.key"), "standard");
    EXPECT_EQ(recovery->stringValue("shared.key"), "recovery");
    EXPECT_FALSE(standard->value("only.recovery"));
    EXPECT_EQ(UserDefaults::suite("standard"), standard);
    EXPECT_TRUE(std::filesystem::exists(folder / "Kestrovane" / "standard.json"));
    EXPECT_TRUE(std::filesystem::exists(folder / "Kestrovane" / "com.kestrovane.recovery.json"));

    for (const char* name : { "", ".", "..", "a/b" }) {
        SCOPED_TRACE(name);
        EXPECT_THROW(UserDefaults::suite(name), DefaultsError);
    }
}

TEST(UserDefaults, ConcurrentWritersLoseNoKey)
{
    test::TemporaryDirectory folder;
    auto file = folder / "busy.json";
    {
        UserDefaults defaults(file);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&defaults, t] {
                for (int i = 0; i < 40; ++i)
                    defaults.set("thread" + std::to_string(t) + ".key" + std::to_string(i), t * 1000 + i);
            });
        for (auto& thread : threads)
            thread.join();
    }
    UserDefaults reopened(file);
    EXPECT_EQ(reopened.keys().size(), 320u);
    EXPECT_EQ(reopened.integerValue("thread7.key39"), 7039);
}

TEST(UserDefaults, AWriteFailureIsReportedAndTheValueIsKeptForTheNextWrite)
{
    test::TemporaryDirectory folder;
    auto file = folder / "blocker" / "s.json";
    UserDefaults defaults(file);
    // A plain file where the folder should be makes every write fail until it is gone.
    folder.write("blocker", "in the way");
    EXPECT_THROW(defaults.set("a", 1), PosixError);
    EXPECT_EQ(defaults.integerValue("a"), 1);
    std::filesystem::remove(folder / "blocker");
    defaults.set("b", 2);
    UserDefaults reopened(file);
    EXPECT_EQ(reopened.integerValue("a"), 1);
    EXPECT_EQ(reopened.integerValue("b"), 2);
}

TEST(UserDefaults, ThePreferencesFoldersItCreatesArePrivateUnderTheUsualUmask)
{
    test::TemporaryDirectory folder;
    auto configHome = folder / "fresh" / "config";
    Paths::ScopedOverrides overrides({ .configHome = configHome });
    test::ScopedUmask umask(022);
    UserDefaults::suite("com.kestrovane.private-folders")->set("key", 1);

    for (const auto& path : { folder / "fresh", configHome, configHome / "Kestrovane" }) {
        SCOPED_TRACE(path.native());
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0700u);
    }
    struct stat file {};
    ASSERT_EQ(::stat((configHome / "Kestrovane" / "com.kestrovane.private-folders.json").c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 07777, 0600u);
}

TEST(UserDefaults, AWriteCutShortLeavesANameThatOnlyALaterProcessRemoves)
{
    test::TemporaryDirectory folder;
    UserDefaults defaults(folder / "standard.json");
    defaults.set("kept", 1);

    auto end = test::runInChild([&] {
        test::crashAtNextRename();
        defaults.set("lost", 2);
    });

    ASSERT_TRUE(end.killed);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        if (entry.path().filename() != "standard.json")
            left.push_back(entry.path().filename().string());
    }
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(UserDefaults::leftoverWrites().hasNameForm(left[0]));
    EXPECT_TRUE(UserDefaults::removeLeftoverWrites(folder.path(), processStartTime()).empty());
    EXPECT_TRUE(std::filesystem::exists(folder / left[0])) << "a writer of this process may still be at work";

    EXPECT_TRUE(UserDefaults::removeLeftoverWrites(folder.path(), test::nextLaunchTime()).empty());
    EXPECT_FALSE(std::filesystem::exists(folder / left[0]));
    EXPECT_EQ(UserDefaults(folder / "standard.json").integerValue("kept"), 1);
    EXPECT_TRUE(UserDefaults::removeLeftoverWrites(folder / "never-made", test::nextLaunchTime()).empty());
}

TEST(UserDefaults, OnlyTheWritersOwnTemporaryNameFormIsALeftover)
{
    struct Case {
        const char* name;
        bool leftover;
    };
    for (const auto& testCase : std::vector<Case> {
             { ".standard.json.tmp-123456789", true },
             { ".com.kestrovane.recovery.json.tmp-1", true },
             { "standard.json.tmp-1", false },
             { ".json.tmp-1", false },
             { ".standard.json.tmp-", false },
             { ".standard.json.tmp-12a", false },
             { ".standard.plist.tmp-1", false },
             { ".standard.json.tmp-123456789012345678901", false },
             { ".standard.json", false },
         }) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(UserDefaults::leftoverWrites().hasNameForm(testCase.name), testCase.leftover);
    }
}

TEST(UserDefaults, EverySetAndRemoveIsSignalledOnTheExecutorFromAnyThread)
{
    test::TemporaryDirectory folder;
    MainExecutor executor(Clock::system());
    UserDefaults defaults(folder / "s.json", executor);
    int changes = 0;
    bool onExecutor = true;
    auto connection = defaults.didChange().connect([&] {
        ++changes;
        onExecutor = onExecutor && executor.isCurrent();
    });

    defaults.set("a", 1);
    std::thread([&] { defaults.set("b", 2); }).join();
    defaults.remove("a");
    defaults.remove("never-set");
    EXPECT_EQ(changes, 0);

    executor.runUntilIdle();
    EXPECT_EQ(changes, 4);
    EXPECT_TRUE(onExecutor);
}

TEST(UserDefaults, AChangeAnnouncedAfterTheSuiteIsGoneReachesNoOne)
{
    test::TemporaryDirectory folder;
    MainExecutor executor(Clock::system());
    int changes = 0;
    {
        UserDefaults defaults(folder / "s.json", executor);
        auto connection = defaults.didChange().connect([&] { ++changes; });
        defaults.set("a", 1);
    }
    executor.runUntilIdle();
    EXPECT_EQ(changes, 0);
}

}
