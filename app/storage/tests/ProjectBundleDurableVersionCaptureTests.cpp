#include "app/storage/ProjectBundleDurableVersionCapture.h"
#include "platform/fs/PosixError.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

using namespace kestrovane;
namespace Capture = ProjectBundleDurableVersionCapture;

namespace {

std::filesystem::path makePackage(const test::TemporaryDirectory& folder)
{
    folder.write("Movie.kestrovane/project.json", R"({"formatVersion":6})");
    folder.write("Movie.kestrovane/media/recording.mp4", "frames");
    std::filesystem::create_directory(folder / "Movie.kestrovane" / "backgrounds");
    return folder / "Movie.kestrovane";
}

}

TEST(ProjectBundleDurableVersionCapture, AnUnchangedPackageHasOneVersion)
{
    test::TemporaryDirectory folder;
    auto package = makePackage(folder);
    auto version = Capture::capture(package);
    EXPECT_EQ(version.schemaVersion, 3);
    EXPECT_EQ(version.entryCount, 5u);
    EXPECT_EQ(version.manifestDigest.size(), 32u);
    EXPECT_EQ(version.rootIdentity, DurableTemporaryIdentity::capture(package));
    EXPECT_EQ(Capture::capture(package), version);
}

TEST(ProjectBundleDurableVersionCapture, ContentNamesAndEntriesTakePart)
{
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> change;
    };
    const std::vector<Case> cases {
        { "same-size content", [](const auto& package) {
             auto media = package / "media" / "recording.mp4";
             auto time = std::filesystem::last_write_time(media);
             test::writeFile(media, "FRAMES");
             std::filesystem::last_write_time(media, time);
         } },
        { "renamed entry", [](const auto& package) { std::filesystem::rename(package / "backgrounds", package / "backdrops"); } },
        { "added entry", [](const auto& package) { test::writeFile(package / "screenshot.png", ""); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::TemporaryDirectory folder;
        auto package = makePackage(folder);
        auto before = Capture::capture(package);
        testCase.change(package);
        EXPECT_NE(Capture::capture(package).manifestDigest, before.manifestDigest);
    }
}

TEST(ProjectBundleDurableVersionCapture, LinksAreNeverFollowed)
{
    test::TemporaryDirectory folder;
    auto package = makePackage(folder);
    folder.write("outside/secret.txt", "one");
    std::filesystem::create_directory_symlink(folder / "outside", package / "media" / "linked");
    auto before = Capture::capture(package);
    test::writeFile(folder / "outside" / "secret.txt", "two, longer");
    EXPECT_EQ(Capture::capture(package), before);

    std::filesystem::create_directory_symlink(package, folder / "link-to-package");
    EXPECT_THROW(Capture::capture(folder / "link-to-package"), PosixError);
    EXPECT_THROW(Capture::capture(folder / "missing.kestrovane"), PosixError);
}
