#include "app/storage/durable/RecordingStorageNamespace.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/paths/Paths.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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

TEST(RecordingStorageNamespace, RecoveryDefaultsAreOneStandardObject)
{
    test::TemporaryDirectory folder;
    Paths::ScopedOverrides overrides({ .configHome = folder.path() });
    EXPECT_EQ(RecordingStorageNamespace::currentRecoveryUserDefaults(), RecordingStorageNamespace::currentRecoveryUserDefaults());
    // The first use fixes the object for the process, wherever the configuration folder was then.
    EXPECT_EQ(RecordingStorageNamespace::currentRecoveryUserDefaults()->file().filename(), "standard.json");
}
