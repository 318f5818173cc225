#include "app/storage/package/ProjectBundleAssetReadLease.h"

#include "app/storage/package/ProjectBundleIO.h"
#include "app/storage/tests/ProjectBundleTestSupport.h"
#include "app/storage/tests/ProjectPackageFixture.h"
#include "tests/support/FaultInjectingFileSystem.h"

#include <fstream>
#include <unistd.h>

namespace projectBundleAssetReadLeaseTests {

using namespace kestrovane;
using namespace kestrovane::test;
namespace IO = ProjectBundleDescriptorIO;

namespace {

// A loaded package with one recording, and a folder to copy into.
struct LeaseFixture {
    ProjectPackageFixture package;
    TemporaryDirectory target;
    ProjectBundleSourceProvenance provenance;
    Url clipURL;

    LeaseFixture()
    {
        auto clip = package.write("media/clip.mov", "held recording bytes");
        ::chmod(clip.c_str(), 0600);
        package.writeDocument(ProjectPackageFixture::project("media/clip.mov"));
        auto document = ProjectBundleIO::load(package.bundleURL(), package.preferences());
        provenance = *document.project.bundleSourceProvenance;
        clipURL = document.project.sourceVideoURL;
    }

    Url targetURL(const std::string& name) const { return Url::fileUrl((target / name).native()); }
};

}

TEST(ProjectBundleAssetReadLease, CopiesTheHeldBytesEvenAfterTheNameWasRemoved)
{
    LeaseFixture fixture;
    auto lease = IO::leaseProvenancedAsset(fixture.clipURL, fixture.provenance);
    EXPECT_EQ(lease->sourceURL(), fixture.clipURL.standardizedFileUrl());
    // Another save replaced the package: the held file lost its only name.
    std::filesystem::remove_all(fixture.package.bundle());
    for (bool permitsCloning : { false, true }) {
        SCOPED_TRACE(permitsCloning);
        auto copy = IO::copyLeasedAsset(*lease, fixture.targetURL("clip.mov"), permitsCloning);
        EXPECT_EQ(contentOf(copy.path()), "held recording bytes");
    }
    EXPECT_EQ(contentOf(fixture.target / "clip_1.mov"), "held recording bytes");
}

TEST(ProjectBundleAssetReadLease, AChangedHeldFileFailsBeforeAnyFileIsCreated)
{
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& clip)> change;
    };
    const std::vector<Case> cases {
        { "same-size rewrite", [](const auto& clip) {
             std::fstream file(clip, std::ios::in | std::ios::out | std::ios::binary);
             file << "HELD";
         } },
        { "second hard link", [](const auto& clip) { ::link(clip.c_str(), (clip.string() + ".link").c_str()); } },
        { "permissions", [](const auto& clip) { ::chmod(clip.c_str(), 0640); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LeaseFixture fixture;
        auto lease = IO::leaseProvenancedAsset(fixture.clipURL, fixture.provenance);
        testCase.change(fixture.package.bundle() / "media/clip.mov");
        EXPECT_TRUE(refusesAsInvalidDestination([&] { IO::copyLeasedAsset(*lease, fixture.targetURL("clip.mov"), true); }));
        EXPECT_TRUE(std::filesystem::is_empty(fixture.target.path()));
    }
}

TEST(ProjectBundleAssetReadLease, ALinkThatAnotherLeaseMadeIsNoChangeAndItsCopyIsThatFile)
{
    LeaseFixture fixture;
    auto earlier = IO::leaseProvenancedAsset(fixture.clipURL, fixture.provenance);
    auto later = IO::leaseProvenancedAsset(fixture.clipURL, fixture.provenance);
    // The later lease's save carries the file into a new package by a link; the package it came from
    // then goes, taking the first name with it.
    auto linked = IO::copyLeasedAsset(*later, fixture.targetURL("clip.mov"), true);
    EXPECT_EQ(IO::pathSnapshotWithoutFollowingSymlink(linked.path()).inode, earlier->snapshot().inode);

    // A link anyone else makes is a change.
    auto elsewhere = fixture.package.bundle().parent_path() / "elsewhere.mov";
    ASSERT_EQ(::link(linked.path().c_str(), elsewhere.c_str()), 0);
    EXPECT_TRUE(refusesAsInvalidDestination([&] { IO::copyLeasedAsset(*earlier, fixture.targetURL("copy.mov"), true); }));
    std::filesystem::remove(elsewhere);

    std::filesystem::remove_all(fixture.package.bundle());
    later->release();
    auto copy = IO::copyLeasedAsset(*earlier, fixture.targetURL("copy.mov"), true);
    EXPECT_EQ(contentOf(copy.path()), "held recording bytes");
    EXPECT_EQ(namesIn(fixture.target.path()), (std::vector<std::string> { "clip.mov", "copy.mov" }));
}

TEST(ProjectBundleAssetReadLease, LeasesAreTakenOnlyOfRecordedUnchangedAssets)
{
    struct Case {
        const char* name;
        std::function<Url(LeaseFixture&)> prepare; // answers the URL to lease
    };
    const std::vector<Case> cases {
        { "not recorded", [](auto& f) { return f.package.bundleURL().appendingPathComponent("media").appendingPathComponent("other.mov"); } },
        { "change time moved", [](auto& f) {
             ::chmod((f.package.bundle() / "media/clip.mov").c_str(), 0600);
             return f.clipURL;
         } },
        { "replaced under its name", [](auto& f) {
             f.package.write("media/clip.new", "held recording bytes");
             std::filesystem::rename(f.package.bundle() / "media/clip.new", f.package.bundle() / "media/clip.mov");
             return f.clipURL;
         } },
        { "package replaced", [](auto& f) {
             std::filesystem::rename(f.package.bundle(), f.package.folder() / "old");
             std::filesystem::create_directories(f.package.bundle() / "media");
             std::filesystem::copy(f.package.folder() / "old/media/clip.mov", f.package.bundle() / "media/clip.mov");
             return f.clipURL;
         } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LeaseFixture fixture;
        auto url = testCase.prepare(fixture);
        auto before = openDescriptorCount();
        EXPECT_TRUE(refusesAsInvalidDestination([&] { IO::leaseProvenancedAsset(url, fixture.provenance); }));
        EXPECT_EQ(openDescriptorCount(), before);
    }
    LeaseFixture dotted;
    auto url = *Url::fromString("file://" + dotted.package.bundle().native() + "/media/./clip.mov");
    EXPECT_NO_THROW(IO::leaseProvenancedAsset(url, dotted.provenance));
}

TEST(ProjectBundleAssetReadLease, AReleasedLeaseCopiesNothingAndClosesItsDescriptorOnce)
{
    LeaseFixture fixture;
    auto before = openDescriptorCount();
    auto lease = IO::leaseProvenancedAsset(fixture.clipURL, fixture.provenance);
    EXPECT_EQ(openDescriptorCount(), before + 1);
    EXPECT_FALSE(lease->isReleased());
    lease->release();
    EXPECT_EQ(openDescriptorCount(), before);
    lease->release();
    EXPECT_TRUE(lease->isReleased());
    EXPECT_TRUE(refusesAsInvalidDestination([&] { IO::copyLeasedAsset(*lease, fixture.targetURL("clip.mov"), false); }));
    EXPECT_TRUE(std::filesystem::is_empty(fixture.target.path()));

    auto dropped = IO::leaseProvenancedAsset(fixture.clipURL, fixture.provenance);
    dropped.reset();
    EXPECT_EQ(openDescriptorCount(), before);
}

TEST(ProjectBundleAssetReadLease, TakenNamesAreNumberedAndLinkedParentsRefused)
{
    LeaseFixture fixture;
    auto lease = IO::leaseProvenancedAsset(fixture.clipURL, fixture.provenance);
    fixture.target.write("clip.mov", "taken");
    auto copy = IO::copyLeasedAsset(*lease, fixture.targetURL("clip.mov"), false);
    EXPECT_EQ(copy.lastPathComponent(), "clip_1.mov");
    EXPECT_EQ(contentOf(fixture.target / "clip.mov"), "taken");

    TemporaryDirectory real;
    std::filesystem::create_directory_symlink(real.path(), fixture.target / "linked");
    auto linked = Url::fileUrl((fixture.target / "linked/clip.mov").native());
    EXPECT_EQ(posixErrorNumber([&] { IO::copyLeasedAsset(*lease, linked, false); }), ENOTDIR);
    EXPECT_TRUE(std::filesystem::is_empty(real.path()));
}

TEST(ProjectBundleAssetReadLease, AFailedByteCopyRemovesItsFileAndKeepsTheLeaseUsable)
{
    LeaseFixture fixture;
    auto lease = IO::leaseProvenancedAsset(fixture.clipURL, fixture.provenance);
    FaultInjectingFileSystem failing;
    failing.fail(FileCall::write, ENOSPC);
    EXPECT_EQ(posixErrorNumber([&] { IO::copyLeasedAsset(*lease, fixture.targetURL("clip.mov"), false, failing); }), ENOSPC);
    EXPECT_TRUE(std::filesystem::is_empty(fixture.target.path()));
    auto copy = IO::copyLeasedAsset(*lease, fixture.targetURL("clip.mov"), false);
    EXPECT_EQ(contentOf(copy.path()), "held recording bytes");
}

}
