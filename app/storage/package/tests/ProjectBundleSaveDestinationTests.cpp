#include "app/storage/package/ProjectBundleSaveDestination.h"

#include "app/storage/tests/CallHookFileSystem.h"
#include "app/storage/tests/ProjectBundleTestSupport.h"
#include "app/storage/tests/ProjectPackageFixture.h"
#include "tests/support/TemporaryDirectory.h"

#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace projectBundleSaveDestinationTests {

using namespace kestrovane;
using namespace kestrovane::test;
using namespace kestrovane::ProjectBundleIO;

namespace {

// A package holding a document, one asset and one background.
struct SmallPackage : ProjectPackageFixture {
    SmallPackage()
    {
        write("project.json", "{}");
        write("media/clip.mov", "movie bytes");
        write("backgrounds/sky.png", "png");
    }
};

}

TEST(ProjectBundleSaveDestinationRecords, SnapshotsAreEqualOnlyWhenEveryPresentPartIsEqual)
{
    FileIdentity parent { 9, 100 };
    SaveDestinationSnapshot bare { parent, std::nullopt, std::nullopt };
    SaveDestinationSnapshot package { parent, FileIdentity { 9, 200 }, StoredBytes(32, 7) };
    struct Case {
        const char* name;
        SaveDestinationSnapshot left;
        SaveDestinationSnapshot right;
        bool equal;
    };
    auto withFingerprint = bare;
    withFingerprint.manifestFingerprint = StoredBytes(32, 7);
    auto otherParent = bare;
    otherParent.parentIdentity.inode = 101;
    auto otherBytes = package;
    otherBytes.manifestFingerprint->back() = 8;
    auto otherDevice = package;
    otherDevice.identity->device = 10;
    std::vector<Case> cases {
        { "both bare", bare, SaveDestinationSnapshot { parent, std::nullopt, std::nullopt }, true },
        { "fingerprint on one side", bare, withFingerprint, false },
        { "another parent", bare, otherParent, false },
        { "identity on one side", bare, SaveDestinationSnapshot { parent, FileIdentity { 9, 200 }, std::nullopt }, false },
        { "same package", package, SaveDestinationSnapshot { parent, FileIdentity { 9, 200 }, StoredBytes(32, 7) }, true },
        { "fingerprint bytes differ", package, otherBytes, false },
        { "identity device differs", package, otherDevice, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.left == testCase.right, testCase.equal);
    }
}

TEST(ProjectBundleSaveDestinationRecords, FileIdentityKeepsTheWholeDeviceNumber)
{
    FileStatus status;
    status.device = 0x8000'0000'0000'0103ull;
    status.inode = 42;
    auto identity = FileIdentity::of(status);
    EXPECT_EQ(identity.device, 0x8000'0000'0000'0103ull);
    EXPECT_EQ(identity, (FileIdentity { 0x8000'0000'0000'0103ull, 42 }));
}

TEST(ProjectBundleSaveDestinationRecords, CanonicalFormResolvesTheParentButNeverTheLastComponent)
{
    TemporaryDirectory folder;
    auto real = std::filesystem::canonical(folder.path());
    std::filesystem::create_directory(real / "Real");
    std::filesystem::create_directory_symlink(real / "Real", real / "Linked");
    std::filesystem::create_directory(real / "Real" / "Target.kestrovane");
    std::filesystem::create_directory_symlink(real / "Real" / "Target.kestrovane", real / "Real" / "Alias.kestrovane");
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    };
    std::vector<Case> cases {
        { "linked parent", real.native() + "/Linked/Project.kestrovane", real.native() + "/Real/Project.kestrovane" },
        { "dot segments", real.native() + "/Real/./x/../Project.kestrovane", real.native() + "/Real/Project.kestrovane" },
        { "trailing slash", real.native() + "/Linked/Project.kestrovane/", real.native() + "/Real/Project.kestrovane" },
        { "last component is a link", real.native() + "/Linked/Alias.kestrovane", real.native() + "/Real/Alias.kestrovane" },
        { "missing parent keeps the rest", real.native() + "/Linked/gone/deeper/P.kestrovane",
            real.native() + "/Real/gone/deeper/P.kestrovane" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(canonicalDestinationURL(Url::fileUrl(testCase.input)).path(), testCase.expected);
    }
}

TEST(ProjectBundleSaveDestination, ANewLocationHasTheParentIdentityOnly)
{
    TemporaryDirectory folder;
    auto snapshot = saveDestinationSnapshot(fileURL(folder / "New.kestrovane"), true);
    struct stat parent {};
    ASSERT_EQ(::lstat(folder.path().c_str(), &parent), 0);
    EXPECT_EQ(snapshot.parentIdentity, (FileIdentity { parent.st_dev, parent.st_ino }));
    EXPECT_EQ(snapshot.identity, std::nullopt);
    EXPECT_EQ(snapshot.manifestFingerprint, std::nullopt);
}

TEST(ProjectBundleSaveDestination, AnUntouchedPackageGivesEqualSnapshots)
{
    SmallPackage package;
    package.write("notes.txt", "an extra top-level file is carried, not refused");
    auto first = saveDestinationSnapshot(package.bundleURL(), false);
    auto second = saveDestinationSnapshot(package.bundleURL(), false);
    ASSERT_TRUE(first.identity);
    ASSERT_TRUE(first.manifestFingerprint);
    EXPECT_EQ(first.manifestFingerprint->size(), 32u);
    EXPECT_EQ(first, second);
    struct stat root {};
    ASSERT_EQ(::lstat(package.bundle().c_str(), &root), 0);
    EXPECT_EQ(*first.identity, (FileIdentity { root.st_dev, root.st_ino }));
}

TEST(ProjectBundleSaveDestination, ChangesToThePackageChangeTheFingerprint)
{
    SmallPackage package;
    auto before = saveDestinationSnapshot(package.bundleURL(), false);
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    std::vector<Case> cases {
        { "document bytes", [&] { package.write("project.json", "{ }"); } },
        { "asset time", [&] { touch(package.bundle() / "media/clip.mov", 1'000'000); } },
        { "new top-level file", [&] { package.write("extra.txt", "x"); } },
        { "root mode", [&] { ::chmod(package.bundle().c_str(), 0700); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testCase.change();
        auto after = saveDestinationSnapshot(package.bundleURL(), false);
        EXPECT_EQ(after.identity, before.identity);
        EXPECT_NE(after.manifestFingerprint, before.manifestFingerprint);
        before = after;
    }
}

TEST(ProjectBundleSaveDestination, RefusesWhatIsNotAPackageDirectory)
{
    SmallPackage package;
    auto folder = package.folder();
    test::writeFile(folder / "File.kestrovane", "plain file");
    std::filesystem::create_directory_symlink(package.bundle(), folder / "Link.kestrovane");
    test::writeFile(folder / "notafolder", "x");
    struct Case {
        const char* name;
        std::filesystem::path destination;
    };
    std::vector<Case> cases {
        { "a regular file", folder / "File.kestrovane" },
        { "a link to a valid package", folder / "Link.kestrovane" },
        { "a missing parent", folder / "gone" / "New.kestrovane" },
        { "a parent that is a file", folder / "notafolder" / "New.kestrovane" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_TRUE(refusesAsInvalidDestination([&] { saveDestinationSnapshot(fileURL(testCase.destination), false); }));
    }
}

TEST(ProjectBundleSaveDestination, ATopLevelFolderOrLinkIsNamed)
{
    for (const char* kind : { "folder", "link" }) {
        SCOPED_TRACE(kind);
        SmallPackage package;
        if (std::string(kind) == "folder")
            std::filesystem::create_directory(package.bundle() / "Extras");
        else
            std::filesystem::create_symlink("project.json", package.bundle() / "Extras");
        try {
            saveDestinationSnapshot(package.bundleURL(), false);
            ADD_FAILURE() << "expected unsupportedTopLevelEntry";
        } catch (const ProjectBundleError& error) {
            EXPECT_EQ(error.kind(), ProjectBundleError::Kind::unsupportedTopLevelEntry);
            EXPECT_EQ(error.name(), "Extras");
        }
    }
}

TEST(ProjectBundleSaveDestination, AppOwnedFilesAreRequiredOnlyWhenAsked)
{
    struct Case {
        const char* name;
        std::function<bool(SmallPackage&)> spoil; // false when the file system cannot show it
    };
    std::vector<Case> cases {
        { "group-writable asset", [](SmallPackage& p) { return ::chmod((p.bundle() / "media/clip.mov").c_str(), 0620) == 0; } },
        // A save shares an unchanged asset with the package it replaces, so one second name is allowed.
        { "asset with three links",
            [](SmallPackage& p) {
                auto asset = p.bundle() / "media/clip.mov";
                return ::link(asset.c_str(), (p.folder() / "second").c_str()) == 0 && ::link(asset.c_str(), (p.folder() / "third").c_str()) == 0;
            } },
        { "project file with two links",
            [](SmallPackage& p) { return ::link((p.bundle() / "project.json").c_str(), (p.folder() / "second").c_str()) == 0; } },
        { "asset with an ACL",
            [](SmallPackage& p) {
                acl_t acl = acl_from_text("u::rw-,u:0:r--,g::---,m::r--,o::---");
                bool set = acl && acl_set_file((p.bundle() / "media/clip.mov").c_str(), ACL_TYPE_ACCESS, acl) == 0;
                acl_free(acl);
                return set;
            } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SmallPackage package;
        for (const char* file : { "project.json", "media/clip.mov", "backgrounds/sky.png" })
            ::chmod((package.bundle() / file).c_str(), 0600);
        EXPECT_NO_THROW(saveDestinationSnapshot(package.bundleURL(), true));
        if (!testCase.spoil(package)) {
            std::cout << "skipped: the file system refuses " << testCase.name << "\n";
            continue;
        }
        EXPECT_NO_THROW(saveDestinationSnapshot(package.bundleURL(), false));
        EXPECT_TRUE(refusesAsInvalidDestination([&] { saveDestinationSnapshot(package.bundleURL(), true); }));
    }
}

TEST(ProjectBundleSaveDestination, AnAssetSharedWithOnePackageMoreIsAppOwnedAndItsSignatureStaysWhenTheOtherGoes)
{
    SmallPackage package;
    for (const char* file : { "project.json", "media/clip.mov", "backgrounds/sky.png" })
        ::chmod((package.bundle() / file).c_str(), 0600);
    auto alone = saveDestinationSnapshot(package.bundleURL(), true);
    ASSERT_EQ(::link((package.bundle() / "media/clip.mov").c_str(), (package.folder() / "shared").c_str()), 0);

    auto shared = saveDestinationSnapshot(package.bundleURL(), true);
    std::filesystem::remove(package.folder() / "shared");

    EXPECT_EQ(shared.manifestFingerprint, alone.manifestFingerprint);
    EXPECT_EQ(saveDestinationSnapshot(package.bundleURL(), true).manifestFingerprint, alone.manifestFingerprint);
    test::writeFile(package.bundle() / "media/clip.mov", "new frames");
    EXPECT_NE(saveDestinationSnapshot(package.bundleURL(), true).manifestFingerprint, alone.manifestFingerprint);
}

TEST(ProjectBundleSaveDestination, APackageChangedWhileItIsDescribedIsRefused)
{
    SmallPackage package;
    CallHookFileSystem fileSystem;
    // The first open of the document happens in the fingerprint's walk, after the first signature.
    fileSystem.once(FileCall::open, "project.json", [&] { touch(package.bundle(), 1'000'000); });
    EXPECT_TRUE(refusesAsInvalidDestination([&] { saveDestinationSnapshot(package.bundleURL(), false, fileSystem); }));
    EXPECT_NO_THROW(saveDestinationSnapshot(package.bundleURL(), false, fileSystem));
}

TEST(ProjectBundleSaveDestination, ReadsDescribeTheEntryItself)
{
    SmallPackage package;
    std::filesystem::create_symlink(package.bundle(), package.folder() / "Link.kestrovane");
    auto folder = openFolder(package.folder());

    auto link = fileInfoWithoutFollowingSymlinks(fileURL(package.folder() / "Link.kestrovane"));
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->isSymbolicLink());
    EXPECT_EQ(fileInfoWithoutFollowingSymlinks(fileURL(package.folder() / "absent")), std::nullopt);

    auto identity = entryIdentity("Demo.kestrovane", folder.get());
    ASSERT_TRUE(identity);
    EXPECT_EQ(directoryIdentity(folder.get())->inode, fileInfoWithoutFollowingSymlinks(fileURL(package.folder()))->inode);
    EXPECT_EQ(entryIdentity("absent", folder.get()), std::nullopt);
    EXPECT_TRUE(refusesAsInvalidDestination([&] { entryIdentity("Link.kestrovane", folder.get()); }));

    auto file = FileSystem::real().openAt(AT_FDCWD, (package.bundle() / "project.json").native(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(directoryIdentity(file.get()), std::nullopt);

    FileStatus status;
    status.device = 5;
    status.inode = 6;
    status.mode = S_IFREG | 0644;
    status.size = 7;
    status.modification = { 8, 9 };
    status.change = { 10, 11 };
    EXPECT_EQ(metadataSignature(status), "5:6:32768:7:8:9");
}

}
