#include "app/storage/drafts/EditDraftEnvelope.h"
#include "app/storage/drafts/EditDraftOpenedBundleSnapshot.h"
#include "app/storage/package/EditDraftOpenedBundleStampCapture.h"
#include "app/storage/package/ProjectBundleSaveDestination.h"

#include "app/storage/tests/ProjectPackageFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace kestrovane::editDraftOriginTests {
namespace {

using ProjectBundleIO::FileIdentity;
using ProjectBundleIO::SaveDestinationSnapshot;

struct SmallPackage : test::ProjectPackageFixture {
    SmallPackage()
    {
        write("project.json", "{}");
        write("media/clip.mov", "movie bytes");
    }

    EditDraftOpenedBundleStamp stamp() const { return *EditDraftOpenedBundleStampCapture::capture(bundleURL()); }
};

TEST(EditDraftOriginTest, WithoutASnapshotOnlyThePathIsKnown)
{
    auto origin = EditDraftEnvelope::Origin::make(Url::fileUrl("/projects/./old/../Demo.kestrovane"), std::nullopt);
    EXPECT_EQ(origin, EditDraftEnvelope::Origin { "/projects/Demo.kestrovane" });
}

TEST(EditDraftOriginTest, TakesTheFingerprintAndBothIdentitiesFromTheSnapshot)
{
    SaveDestinationSnapshot snapshot { { 7, 70 }, FileIdentity { 0x8000'0000'0000'0001ull, 80 }, StoredBytes(32, 5) };
    auto origin = EditDraftEnvelope::Origin::make(Url::fileUrl("/projects/Demo.kestrovane"), snapshot);
    EditDraftEnvelope::Origin expected { "/projects/Demo.kestrovane", StoredBytes(32, 5), 7, 70, 0x8000'0000'0000'0001ull, 80 };
    EXPECT_EQ(origin, expected);
}

TEST(EditDraftOriginTest, ThePlaceOfAMissingPackageHasOnlyItsParentsIdentity)
{
    test::TemporaryDirectory folder;
    auto url = Url::fileUrl((folder / "New.kestrovane").native());
    auto origin = EditDraftEnvelope::Origin::make(url, ProjectBundleIO::saveDestinationSnapshot(url, false));
    struct stat parent {};
    ASSERT_EQ(::lstat(folder.path().c_str(), &parent), 0);
    EXPECT_EQ(origin.parentDevice, static_cast<std::uint64_t>(parent.st_dev));
    EXPECT_EQ(origin.parentInode, static_cast<std::uint64_t>(parent.st_ino));
    EXPECT_FALSE(origin.baseFingerprint);
    EXPECT_FALSE(origin.device);
    EXPECT_FALSE(origin.inode);
}

TEST(EditDraftOpenedBundleSnapshotTest, AnUnchangedPackageGivesItsOwnSnapshot)
{
    SmallPackage package;
    auto snapshot = EditDraftOpenedBundleSnapshot::destinationSnapshot(package.bundleURL(), package.stamp());
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(*snapshot, ProjectBundleIO::saveDestinationSnapshot(package.bundleURL(), false));
    ASSERT_TRUE(snapshot->manifestFingerprint);
}

TEST(EditDraftOpenedBundleSnapshotTest, AnyChangeSinceTheStampGivesNone)
{
    struct Case {
        std::string name;
        std::function<void(SmallPackage&)> change;
    };
    std::vector<Case> cases {
        { "project.json touched",
            [](SmallPackage& package) {
                timespec times[2] = { { 1'000'000, 0 }, { 1'000'000, 0 } };
                ASSERT_EQ(::utimensat(AT_FDCWD, (package.bundle() / "project.json").c_str(), times, 0), 0);
            } },
        { "package folder replaced",
            [](SmallPackage& package) {
                std::filesystem::rename(package.bundle(), package.folder() / "Moved.kestrovane");
                std::filesystem::create_directories(package.bundle() / "media");
                std::filesystem::copy_file(package.folder() / "Moved.kestrovane" / "project.json", package.bundle() / "project.json");
            } },
        { "project.json becomes a link",
            [](SmallPackage& package) {
                auto real = package.write("real.json", "{}");
                std::filesystem::remove(package.bundle() / "project.json");
                std::filesystem::create_symlink(real, package.bundle() / "project.json");
            } },
        { "package removed", [](SmallPackage& package) { std::filesystem::remove_all(package.bundle()); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SmallPackage package;
        auto stamp = package.stamp();
        testCase.change(package);
        EXPECT_FALSE(EditDraftOpenedBundleSnapshot::destinationSnapshot(package.bundleURL(), stamp));
    }
}

TEST(EditDraftOpenedBundleSnapshotTest, APackageReachedThroughALinkGivesNone)
{
    SmallPackage package;
    auto link = package.folder() / "Link.kestrovane";
    std::filesystem::create_directory_symlink(package.bundle(), link);
    auto linkURL = Url::fileUrl(link.native());
    EXPECT_FALSE(EditDraftOpenedBundleStampCapture::capture(linkURL));
    EXPECT_FALSE(EditDraftOpenedBundleSnapshot::destinationSnapshot(linkURL, package.stamp()));
}

TEST(EditDraftOpenedBundleSnapshotTest, ASnapshotThatFailsGivesNone)
{
    SmallPackage package;
    // A top-level folder the package layout does not allow makes the snapshot throw.
    std::filesystem::create_directory(package.bundle() / "unexpected");
    auto stamp = package.stamp();
    EXPECT_THROW(ProjectBundleIO::saveDestinationSnapshot(package.bundleURL(), false), Error);
    EXPECT_FALSE(EditDraftOpenedBundleSnapshot::destinationSnapshot(package.bundleURL(), stamp));
}

}
}
