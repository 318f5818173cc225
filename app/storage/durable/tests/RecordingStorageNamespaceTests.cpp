#include "app/storage/durable/RecordingStorageNamespace.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/log/Log.h"
#include "platform/paths/Paths.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace recordingStorageNamespaceTests {

using namespace kestrovane;

TEST(RecordingStorageNamespace, TheSupportFolderIsReachedThroughTheResolvedDataHome)
{
    test::TemporaryDirectory folder;
    auto real = std::filesystem::canonical(folder.path()) / "dotfiles" / "share";
    std::filesystem::create_directories(real);
    std::filesystem::create_directory_symlink(folder / "dotfiles", folder / ".local");
    Paths::ScopedOverrides overrides({ .home = folder.path() });

    EXPECT_EQ(RecordingStorageNamespace::currentDirectoryName(), "Kestrovane");
    EXPECT_EQ(RecordingStorageNamespace::currentApplicationSupportDirectoryURL(), real / "Kestrovane");
}

TEST(RecordingStorageNamespace, AMissingDataHomeIsCreatedPrivate)
{
    test::TemporaryDirectory folder;
    Paths::ScopedOverrides overrides({ .dataHome = folder / "fresh" / "share" });
    EXPECT_EQ(RecordingStorageNamespace::currentApplicationSupportDirectoryURL(), folder / "fresh" / "share" / "Kestrovane");
    RecordingStorageNamespace::ensureApplicationSupportBase();
    struct stat status {};
    ASSERT_EQ(::stat((folder / "fresh" / "share").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_FALSE(std::filesystem::exists(folder / "fresh" / "share" / "Kestrovane"));
}

TEST(RecordingStorageNamespace, ADataHomeThatCannotBeMadeIsLoggedAndLeftToTheLease)
{
    struct Case {
        const char* name;
        std::filesystem::path dataHome;
        std::vector<std::string> logged;
    };
    test::TemporaryDirectory folder;
    folder.write("file", "in the way");
    std::filesystem::create_directories(folder / "existing" / "share");
    const std::vector<Case> cases = {
        { "already there", folder / "existing" / "share", {} },
        { "a regular file on the way", folder / "file" / "share", { "The data home could not be made error=posix.20" } },
        { "a regular file in its place", folder / "file", { "The data home could not be made error=posix.20" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Paths::ScopedOverrides overrides({ .dataHome = testCase.dataHome });
        std::vector<std::string> lines;
        ScopedLogCapture capture([&](const LogRecord& record) {
            if (record.category == "RecordingStorageNamespace" && record.level == LogLevel::error)
                lines.push_back(record.renderedText());
        });
        EXPECT_NO_THROW(RecordingStorageNamespace::ensureApplicationSupportBase());
        EXPECT_EQ(lines, testCase.logged);
    }
    EXPECT_EQ(test::readFile(folder / "file"), "in the way");
}

TEST(RecordingStorageNamespace, RecoveryDefaultsAreOneStandardObject)
{
    test::TemporaryDirectory folder;
    Paths::ScopedOverrides overrides({ .configHome = folder.path() });
    EXPECT_EQ(RecordingStorageNamespace::currentRecoveryUserDefaults(), RecordingStorageNamespace::currentRecoveryUserDefaults());
    // The first use fixes the object for the process, wherever the configuration folder was then.
    EXPECT_EQ(RecordingStorageNamespace::currentRecoveryUserDefaults()->file().filename(), "standard.json");
}

}
