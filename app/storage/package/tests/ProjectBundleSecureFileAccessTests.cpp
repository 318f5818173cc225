#include "app/storage/package/ProjectBundleSecureFileAccess.h"

#include "app/storage/durable/DurableTemporaryIdentity.h"
#include "app/storage/tests/CallHookFileSystem.h"
#include "app/storage/tests/ProjectBundleTestSupport.h"
#include "tests/support/FaultInjectingFileSystem.h"
#include "tests/support/TemporaryDirectory.h"

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace projectBundleSecureFileAccessTests {

using namespace kestrovane;
using namespace kestrovane::test;
namespace Secure = ProjectBundleSecureFileAccess;
using Validation = ProjectBundleRegularFileValidation;

namespace {

std::vector<std::string> signatureFields(const std::string& signature)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (auto end = signature.find(':'); end != std::string::npos; start = end + 1, end = signature.find(':', start))
        fields.push_back(signature.substr(start, end - start));
    fields.push_back(signature.substr(start));
    return fields;
}

}

TEST(ProjectBundleSecureFileAccess, SnapshotSignatureWritesElevenDecimalFields)
{
    auto snapshot = Secure::Snapshot::from({
        .device = 2049, .inode = 77, .generation = 5, .mode = S_IFREG | 0644, .owner = 501, .linkCount = 1, .size = 12,
        .modification = { -3, 9 }, .change = { 1700000000, 0 },
    });
    EXPECT_EQ(Secure::manifestSignature(snapshot), "2049:77:32768:501:1:420:12:-3:9:1700000000:0");
    snapshot.mode = S_IFDIR | 0644;
    snapshot.generation = 99;
    EXPECT_EQ(Secure::manifestSignature(snapshot), "2049:77:16384:501:1:420:12:-3:9:1700000000:0");
}

TEST(ProjectBundleSecureFileAccess, SnapshotsCountOnlyThePermissionBitsAndIgnoreTheRest)
{
    TemporaryDirectory folder;
    auto file = folder.write("clip.mov", "abc");
    ::chmod(file.c_str(), 04755);
    auto parent = openFolder(folder.path());
    auto snapshot = Secure::entrySnapshot("clip.mov", parent.get());
    ASSERT_TRUE(snapshot);
    // The sixth field of the signature holds the permission bits: 0755, without the set-user-ID bit.
    auto fields = signatureFields(Secure::manifestSignature(*snapshot));
    ASSERT_EQ(fields.size(), 11u);
    EXPECT_EQ(fields[5], std::to_string(0755));
    auto withoutSetID = *snapshot;
    withoutSetID.mode &= ~std::uint32_t { S_ISUID };
    EXPECT_TRUE(snapshot->sameOwnerLinksPermissionsSizeAndTimes(withoutSetID));

    EXPECT_EQ(Secure::entrySnapshot("absent", parent.get()), std::nullopt);
    std::filesystem::create_symlink("clip.mov", folder / "link");
    EXPECT_EQ(Secure::entrySnapshot("link", parent.get())->fileType(), static_cast<std::uint32_t>(S_IFLNK));

    auto root = *Secure::entrySnapshot("clip.mov", parent.get());
    auto changed = root;
    changed.change.seconds += 1;
    EXPECT_TRUE(root.sameOwnerLinksPermissionsSizeAndModification(changed));
    changed.size += 1;
    EXPECT_FALSE(root.sameOwnerLinksPermissionsSizeAndModification(changed));
}

TEST(ProjectBundleSecureFileAccess, LinksAreRefusedByTheOpen)
{
    TemporaryDirectory folder;
    folder.write("real.mov", "abc");
    std::filesystem::create_directory(folder / "realdir");
    std::filesystem::create_symlink("real.mov", folder / "link.mov");
    std::filesystem::create_directory_symlink("realdir", folder / "linkdir");
    auto parent = openFolder(folder.path());
    EXPECT_EQ(posixErrorNumber([&] { Secure::openRegularEntry("link.mov", parent.get(), Validation::anyRegularFile); }), ELOOP);
    EXPECT_EQ(posixErrorNumber([&] { Secure::openDirectoryEntry("linkdir", parent.get()); }), ENOTDIR);
    EXPECT_EQ(posixErrorNumber([&] { Secure::openVerifiedDirectory(folder / "linkdir"); }), ENOTDIR);
    EXPECT_TRUE(Secure::openVerifiedDirectory(folder / "realdir").isOpen());
    EXPECT_TRUE(refusesAsInvalidDestination([&] { Secure::openRegularEntry("realdir", parent.get(), Validation::anyRegularFile); }));
}

TEST(ProjectBundleSecureFileAccess, AppOwnedRefusesFilesOthersCouldHaveWritten)
{
    struct Case {
        const char* name;
        std::function<bool(const std::filesystem::path&)> prepare; // false: cannot be set up here
    };
    const std::vector<Case> cases {
        { "another owner", [](const auto& path) { return ::chown(path.c_str(), 4321, static_cast<gid_t>(-1)) == 0; } },
        { "two links", [](const auto& path) { return ::link(path.c_str(), (path.string() + "-link").c_str()) == 0; } },
        { "group writable", [](const auto& path) { return ::chmod(path.c_str(), 0620) == 0; } },
        { "world writable", [](const auto& path) { return ::chmod(path.c_str(), 0602) == 0; } },
        { "access list", [](const auto& path) { return setAccessList(path, "u::rw-,u:12345:r--,g::---,m::r--,o::---"); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TemporaryDirectory folder;
        auto file = folder.write("asset.mov", "abc");
        ::chmod(file.c_str(), 0600);
        auto parent = openFolder(folder.path());
        EXPECT_NO_THROW(Secure::openRegularEntry("asset.mov", parent.get(), Validation::appOwned));
        if (!testCase.prepare(file)) {
            ADD_FAILURE() << "could not prepare the fixture";
            continue;
        }
        EXPECT_TRUE(refusesAsInvalidDestination([&] { Secure::openRegularEntry("asset.mov", parent.get(), Validation::appOwned); }));
        EXPECT_NO_THROW(Secure::openRegularEntry("asset.mov", parent.get(), Validation::anyRegularFile));
    }
}

TEST(ProjectBundleSecureFileAccess, ListsAtMostFourThousandNinetySixEntriesAndRepairsNames)
{
    TemporaryDirectory folder;
    auto parent = openFolder(folder.path());
    for (int index = 0; index < 4096; ++index)
        std::ofstream(folder / ("f" + std::to_string(index)));
    auto names = Secure::directoryEntryNames(parent.get());
    EXPECT_EQ(names.size(), 4096u);
    std::ofstream(folder / "one-more");
    EXPECT_TRUE(refusesAsInvalidDestination([&] { Secure::directoryEntryNames(parent.get()); }));

    TemporaryDirectory odd;
    std::ofstream(odd / "caf\xE9");
    auto oddNames = Secure::directoryEntryNames(openFolder(odd.path()).get());
    EXPECT_EQ(oddNames, std::vector<std::string> { "caf\xEF\xBF\xBD" });
}

TEST(ProjectBundleSecureFileAccess, StableReadsRefuseGrowthAndReportShrinkingAsAnInputError)
{
    TemporaryDirectory folder;
    auto path = folder.write("project.json", "0123456789");
    folder.write("empty.json", "");
    auto parent = openFolder(folder.path());

    auto empty = Secure::openRegularEntry("empty.json", parent.get(), Validation::anyRegularFile);
    EXPECT_EQ(Secure::readStableData(empty.descriptor.get(), empty.snapshot), "");
    auto whole = Secure::openRegularEntry("project.json", parent.get(), Validation::anyRegularFile);
    EXPECT_EQ(Secure::readStableData(whole.descriptor.get(), whole.snapshot), "0123456789");

    auto grown = Secure::openRegularEntry("project.json", parent.get(), Validation::anyRegularFile);
    std::ofstream(path, std::ios::app) << "!";
    EXPECT_TRUE(refusesAsInvalidDestination([&] { Secure::readStableData(grown.descriptor.get(), grown.snapshot); }));

    auto shrunk = Secure::openRegularEntry("project.json", parent.get(), Validation::anyRegularFile);
    std::filesystem::resize_file(path, 3);
    errno = ENOENT;
    EXPECT_EQ(posixErrorNumber([&] { Secure::readStableData(shrunk.descriptor.get(), shrunk.snapshot); }), EIO);
}

TEST(ProjectBundleSecureFileAccess, ExclusiveCreationNeverTouchesAnExistingEntry)
{
    TemporaryDirectory folder;
    folder.write("taken.mov", "keep");
    std::filesystem::create_symlink("/nonexistent-target", folder / "dangling");
    auto parent = openFolder(folder.path());
    EXPECT_EQ(posixErrorNumber([&] { Secure::createExclusiveRegularEntry("taken.mov", parent.get()); }), EEXIST);
    EXPECT_EQ(posixErrorNumber([&] { Secure::createExclusiveRegularEntry("dangling", parent.get()); }), EEXIST);
    EXPECT_EQ(contentOf(folder / "taken.mov"), "keep");
    EXPECT_FALSE(std::filesystem::exists("/nonexistent-target"));

    for (const std::string& bad : { std::string(), std::string("."), std::string(".."), std::string("a/b"), std::string("x\0y", 3) }) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(refusesAsInvalidDestination([&] { Secure::createExclusiveRegularEntry(bad, parent.get()); }));
    }
    auto created = Secure::createUniqueRegularEntry("taken.mov", parent.get());
    EXPECT_EQ(created.name, "taken_1.mov");
    auto snapshot = Secure::snapshot(created.descriptor.get());
    EXPECT_EQ(snapshot.permissions(), 0600u);
    EXPECT_EQ(snapshot.owner, ::getuid());
}

TEST(ProjectBundleSecureFileAccess, ACreatedFileThatInheritsAnAccessListIsRemovedAgain)
{
    TemporaryDirectory folder;
    if (!setAccessList(folder.path(), "u::rwx,u:12345:rwx,g::r-x,m::rwx,o::r-x", ACL_TYPE_DEFAULT))
        GTEST_SKIP() << "this file system keeps no access lists";
    auto parent = openFolder(folder.path());
    EXPECT_TRUE(refusesAsInvalidDestination([&] { Secure::createExclusiveRegularEntry("asset.mov", parent.get()); }));
    EXPECT_TRUE(namesIn(folder.path()).empty());
}

TEST(ProjectBundleSecureFileAccess, UnlinksOnlyTheObjectItCreated)
{
    TemporaryDirectory folder;
    auto parent = openFolder(folder.path());
    auto created = Secure::createExclusiveRegularEntry("own.mov", parent.get());
    auto identity = DurableTemporaryIdentity::of(Secure::snapshot(created.get()));
    Secure::unlinkEntryIfIdentityMatches("own.mov", parent.get(), identity);
    EXPECT_TRUE(namesIn(folder.path()).empty());

    auto replaced = Secure::createExclusiveRegularEntry("swap.mov", parent.get());
    auto replacedIdentity = DurableTemporaryIdentity::of(Secure::snapshot(replaced.get()));
    std::filesystem::remove(folder / "swap.mov");
    folder.write("other.mov", "someone else's");
    std::filesystem::rename(folder / "other.mov", folder / "swap.mov");
    Secure::unlinkEntryIfIdentityMatches("swap.mov", parent.get(), replacedIdentity);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string> { "swap.mov" });
    EXPECT_EQ(contentOf(folder / "swap.mov"), "someone else's");

    // Where the exclusive rename is refused, nothing is removed.
    FaultInjectingFileSystem refusing;
    refusing.fail(FileCall::renameNoReplace, EINVAL);
    auto kept = Secure::createExclusiveRegularEntry("kept.mov", parent.get());
    Secure::unlinkEntryIfIdentityMatches("kept.mov", parent.get(), DurableTemporaryIdentity::of(Secure::snapshot(kept.get())), refusing);
    EXPECT_TRUE(std::filesystem::exists(folder / "kept.mov"));
}

TEST(ProjectBundleSecureFileAccess, CopiesAStableFileUnderAFreeName)
{
    TemporaryDirectory source;
    TemporaryDirectory destination;
    source.write("clip one.mov", "recorded bytes");
    destination.write("clip one.mov", "already here");
    auto copy = Secure::copyStableRegularFile(Url::fileUrl((source / "clip one.mov").native()),
        Url::fileUrl((destination / "clip one.mov").native()));
    EXPECT_EQ(copy.path(), (destination / "clip one_1.mov").native());
    EXPECT_EQ(contentOf(destination / "clip one_1.mov"), "recorded bytes");
    EXPECT_EQ(contentOf(destination / "clip one.mov"), "already here");
    EXPECT_EQ(std::filesystem::status(destination / "clip one_1.mov").permissions(),
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // The folder of the source is standardized; the last component is taken as written.
    auto dotted = Secure::copyStableRegularFile(*Url::fromString("file://" + source.path().native() + "/./x/../clip%20one.mov"),
        Url::fileUrl((destination / "again.mov").native()));
    EXPECT_EQ(contentOf(dotted.path()), "recorded bytes");
}

TEST(ProjectBundleSecureFileAccess, ASourceChangedDuringTheCopyLeavesNoCopy)
{
    TemporaryDirectory source;
    TemporaryDirectory destination;
    auto sourcePath = source.write("clip.mov", "recorded bytes");
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Case> cases {
        { "replaced under its name", [&] {
             source.write("replacement", "other bytes");
             std::filesystem::rename(source / "replacement", sourcePath);
         } },
        { "rewritten in place", [&] { std::ofstream(sourcePath, std::ios::app) << "more"; } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        source.write("clip.mov", "recorded bytes");
        CallHookFileSystem fileSystem;
        bool changed = false;
        // The source opened, before its name is checked again.
        fileSystem.once(FileCall::open, "clip.mov", [&] {
            fileSystem.once(FileCall::status, "clip.mov", [&] {
                testCase.change();
                changed = true;
            });
        });
        EXPECT_TRUE(refusesAsInvalidDestination([&] {
            Secure::copyStableRegularFile(Url::fileUrl(sourcePath.native()), Url::fileUrl((destination / "clip.mov").native()), fileSystem);
        }));
        EXPECT_TRUE(changed);
        EXPECT_TRUE(namesIn(destination.path()).empty());
    }
}

TEST(ProjectBundleSecureFileAccess, CopyRefusesUnsafeSourcesBeforeCreatingAnything)
{
    TemporaryDirectory source;
    TemporaryDirectory destination;
    source.write("x", "not the file the URL names");
    std::filesystem::create_symlink("x", source / "link.mov");
    auto to = Url::fileUrl((destination / "copy.mov").native());
    EXPECT_TRUE(refusesAsInvalidDestination([&] {
        Secure::copyStableRegularFile(*Url::fromString("file://" + source.path().native() + "/x%00y.png"), to);
    }));
    EXPECT_EQ(posixErrorNumber([&] { Secure::copyStableRegularFile(Url::fileUrl((source / "link.mov").native()), to); }), ELOOP);
    EXPECT_TRUE(namesIn(destination.path()).empty());
}

}
