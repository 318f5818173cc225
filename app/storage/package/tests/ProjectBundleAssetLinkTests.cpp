#include "app/storage/package/ProjectBundleAssetLink.h"

#include "app/storage/package/ProjectBundleDescriptorIO.h"
#include "app/storage/tests/CallHookFileSystem.h"
#include "app/storage/tests/ProjectBundleTestSupport.h"
#include "tests/support/FaultInjectingFileSystem.h"
#include "tests/support/TemporaryDirectory.h"

#include <fstream>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace projectBundleAssetLinkTests {

using namespace kestrovane;
using namespace kestrovane::test;
namespace IO = ProjectBundleDescriptorIO;

namespace {

constexpr const char* recordedBytes = "recorded bytes that both packages hold";

// A private source file held open, and an empty destination folder.
struct LinkSite {
    std::filesystem::path source;
    std::filesystem::path destination;
    IO::OpenedEntry opened;

    LinkSite(const std::filesystem::path& sourceRoot, const std::filesystem::path& destinationRoot)
        : source(sourceRoot / "old/media")
        , destination(destinationRoot / "new/media")
    {
        std::filesystem::create_directories(source);
        std::filesystem::create_directories(destination);
        std::ofstream(source / "clip.mov", std::ios::binary) << recordedBytes;
        ::chmod((source / "clip.mov").c_str(), 0600);
        reopen();
    }

    void reopen()
    {
        auto folder = openFolder(source);
        opened = IO::openRegularEntry("clip.mov", folder.get());
    }

    Url target() const { return Url::fileUrl((destination / "clip.mov").native()); }

    std::optional<Url> link(FileSystem& fileSystem = FileSystem::real())
    {
        return ProjectBundleAssetLink::linkIfSupported(opened.descriptor.get(), opened.snapshot, target(), fileSystem);
    }
};

struct stat statusOf(const std::filesystem::path& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

}

// The link flushes nothing: the save's flush of the whole package flushes this file and its folder
// after the link and before the install (ProjectBundleSave.TheLinkedMediaReachesTheDiskWithThePackageBeforeTheInstall).
TEST(ProjectBundleAssetLink, TheNewNameIsTheHeldFileItselfAndTheLinkLeavesTheFlushToThePackage)
{
    TemporaryDirectory folder;
    LinkSite site(folder.path(), folder.path());
    std::vector<std::filesystem::path> flushed;
    CallHookFileSystem fileSystem;
    fileSystem.onSync = [&](const std::filesystem::path& path) { flushed.push_back(path); };

    auto linked = site.link(fileSystem);

    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->path(), (site.destination / "clip.mov").native());
    EXPECT_EQ(statusOf(linked->path()).st_ino, site.opened.snapshot.inode);
    EXPECT_EQ(statusOf(site.source / "clip.mov").st_nlink, 2u);
    EXPECT_EQ(contentOf(linked->path()), recordedBytes);
    EXPECT_EQ(flushed, std::vector<std::filesystem::path> {});
}

TEST(ProjectBundleAssetLink, ATakenNameGivesTheNextNumberedName)
{
    TemporaryDirectory folder;
    LinkSite site(folder.path(), folder.path());
    std::ofstream(site.destination / "clip.mov") << "taken";
    auto linked = site.link();
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->lastPathComponent(), "clip_1.mov");
    EXPECT_EQ(contentOf(site.destination / "clip.mov"), "taken");
    EXPECT_EQ(statusOf(linked->path()).st_ino, site.opened.snapshot.inode);
}

TEST(ProjectBundleAssetLink, OnlyAnUnchangedPrivateSingleLinkFileWithoutUserAttributesIsLinked)
{
    struct Case {
        const char* name;
        std::function<bool(LinkSite&)> change; // false when the file system cannot show it
        bool describesTheChange; // the held snapshot is taken again after the change
    };
    const std::vector<Case> cases {
        { "readable by others", [](LinkSite& s) { return ::chmod((s.source / "clip.mov").c_str(), 0644) == 0; }, true },
        { "a second link already", [](LinkSite& s) { return ::link((s.source / "clip.mov").c_str(), (s.source / "other").c_str()) == 0; },
            true },
        { "another owner", [](LinkSite& s) { return ::chown((s.source / "clip.mov").c_str(), 4321, static_cast<gid_t>(-1)) == 0; }, true },
        { "a user attribute", [](LinkSite& s) { return ::setxattr((s.source / "clip.mov").c_str(), "user.note", "x", 1, 0) == 0; }, true },
        { "an access list", [](LinkSite& s) { return setAccessList(s.source / "clip.mov", "u::rw-,u:12345:r--,g::---,m::r--,o::---"); },
            true },
        { "written since it was held", [](LinkSite& s) { return !!(std::ofstream(s.source / "clip.mov", std::ios::app) << "!"); }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TemporaryDirectory folder;
        LinkSite site(folder.path(), folder.path());
        if (!testCase.change(site)) {
            std::cout << "skipped: the file system refuses " << testCase.name << "\n";
            continue;
        }
        if (testCase.describesTheChange)
            site.opened.snapshot = IO::snapshot(site.opened.descriptor.get());
        FaultInjectingFileSystem fileSystem;
        EXPECT_EQ(site.link(fileSystem), std::nullopt);
        EXPECT_EQ(fileSystem.calls(FileCall::link), 0);
        EXPECT_TRUE(namesIn(site.destination).empty());
    }
}

TEST(ProjectBundleAssetLink, WhereNoLinkCanBeMadeTheCallerCopiesAndOtherFailuresAreReported)
{
    TemporaryDirectory folder;
    LinkSite site(folder.path(), folder.path());
    for (int forced : { EPERM, EMLINK, ENOENT, EXDEV, EOPNOTSUPP }) {
        SCOPED_TRACE(forced);
        FaultInjectingFileSystem fileSystem;
        fileSystem.fail(FileCall::link, forced);
        EXPECT_EQ(site.link(fileSystem), std::nullopt);
        EXPECT_EQ(fileSystem.calls(FileCall::link), 1);
        EXPECT_TRUE(namesIn(site.destination).empty());
    }
    FaultInjectingFileSystem failing;
    failing.fail(FileCall::link, EIO);
    EXPECT_EQ(posixErrorNumber([&] { site.link(failing); }), EIO);
    EXPECT_TRUE(namesIn(site.destination).empty());

    // Another file system never gets as far as a link.
    TemporaryDirectory memory("/dev/shm");
    LinkSite across(folder.path() / "across", memory.path());
    FaultInjectingFileSystem counting;
    EXPECT_EQ(across.link(counting), std::nullopt);
    EXPECT_EQ(counting.calls(FileCall::link), 0);
    EXPECT_TRUE(namesIn(across.destination).empty());
}

TEST(ProjectBundleAssetLink, AChangeOfTheFileWhileItIsLinkedFailsAndRemovesOnlyTheNewName)
{
    struct Case {
        const char* name;
        std::function<void(LinkSite&)> change;
    };
    const std::vector<Case> cases {
        { "written", [](LinkSite& s) { std::ofstream(s.source / "clip.mov", std::ios::app) << "!"; } },
        { "linked once more", [](LinkSite& s) { ::link((s.source / "clip.mov").c_str(), (s.source / "third").c_str()); } },
        { "made readable", [](LinkSite& s) { ::chmod((s.source / "clip.mov").c_str(), 0644); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TemporaryDirectory folder;
        LinkSite site(folder.path(), folder.path());
        CallHookFileSystem fileSystem;
        fileSystem.onceAfter(FileCall::link, "clip.mov", [&] { testCase.change(site); });
        EXPECT_TRUE(refusesAsInvalidDestination([&] { site.link(fileSystem); }));
        EXPECT_TRUE(namesIn(site.destination).empty());
        EXPECT_TRUE(std::filesystem::exists(site.source / "clip.mov"));
    }
}

}
