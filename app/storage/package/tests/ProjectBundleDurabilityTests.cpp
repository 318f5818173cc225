#include "app/storage/package/ProjectBundleDurability.h"

#include "app/storage/package/ProjectBundleDescriptorIO.h"
#include "app/storage/tests/CallHookFileSystem.h"
#include "app/storage/tests/ProjectBundleTestSupport.h"
#include "app/storage/tests/SyncTarget.h"
#include "tests/support/TemporaryDirectory.h"

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace projectBundleDurabilityTests {

using namespace kestrovane;
using namespace kestrovane::test;
using Target = SyncTarget;

namespace {

// A finished temporary package with its project file and both managed folders.
struct SyncFixture {
    TemporaryDirectory folder;
    std::filesystem::path package = folder / "package.kestrovane";

    SyncFixture() { makePackage(); }
    explicit SyncFixture(const std::filesystem::path& base)
        : folder(base)
    {
        makePackage();
    }

    void makePackage()
    {
        std::filesystem::create_directories(package / "media");
        std::filesystem::create_directories(package / "backgrounds");
        write("project.json", "{}");
    }

    void write(const std::string& relative, std::string_view bytes = "") const
    {
        std::ofstream(package / relative, std::ios::binary) << bytes;
    }

    void fill(const std::string& directory, int count) const
    {
        for (int index = 0; index < count; ++index)
            write(directory + "/f" + std::to_string(index));
    }

    ProjectBundleIO::FileIdentity identity() const
    {
        struct stat status {};
        EXPECT_EQ(::lstat(package.c_str(), &status), 0);
        return { static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino) };
    }

    Url url() const { return Url::fileUrl(package.native()); }

    // The entries flushed, in order; `also` sees each just before its flush and may change the disk
    // then or fail the flush.
    std::vector<Target> sync(const std::function<void(const Target&)>& also = {}) const
    {
        CallHookFileSystem fileSystem;
        return sync(fileSystem, also);
    }

    std::vector<Target> sync(CallHookFileSystem& fileSystem, const std::function<void(const Target&)>& also = {}) const
    {
        std::vector<Target> seen;
        fileSystem.onSync = [&](const std::filesystem::path& flushed) {
            auto target = Target::within(package, flushed);
            if (!target) {
                ADD_FAILURE() << "flushed outside the package: " << flushed;
                return;
            }
            seen.push_back(*target);
            if (also)
                also(*target);
        };
        ProjectBundleDurability::synchronizeCompleteBundle(url(), identity(), fileSystem);
        return seen;
    }
};

bool isBackgroundsFile(const Target& target)
{
    auto* file = std::get_if<Target::RegularFile>(&target.value);
    return file && file->path.starts_with("backgrounds/");
}

TEST(ProjectBundleDurability, FlushesInTheFixedOrderWithNamesSorted)
{
    SyncFixture empty;
    EXPECT_EQ(empty.sync(), (std::vector<Target> { Target::regularFile("project.json"), Target::managedDirectory("media"),
                                Target::managedDirectory("backgrounds"), Target::root() }));

    SyncFixture filled;
    filled.write("media/b.mov");
    filled.write("media/a.mov");
    filled.write("backgrounds/sky.png");
    filled.write("notes.txt", "top-level files are not flushed here");
    EXPECT_EQ(filled.sync(), (std::vector<Target> { Target::regularFile("project.json"), Target::regularFile("media/a.mov"),
                                 Target::regularFile("media/b.mov"), Target::managedDirectory("media"),
                                 Target::regularFile("backgrounds/sky.png"), Target::managedDirectory("backgrounds"), Target::root() }));
}

// Thousands of flushes: on a memory file system, where a flush costs nothing, when there is one.
std::filesystem::path quickFlushBase()
{
    std::error_code error;
    if (std::filesystem::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

}

TEST(ProjectBundleDurability, BothManagedFoldersShareOneBudgetOfNames)
{
    SyncFixture full(quickFlushBase());
    full.fill("media", 4000);
    full.fill("backgrounds", 96);
    EXPECT_EQ(full.sync().back(), Target::root());

    full.write("backgrounds/one-too-many");
    std::vector<Target> seen;
    EXPECT_TRUE(refusesAsInvalidDestination([&] { full.sync([&](const Target& target) { seen.push_back(target); }); }));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), Target::managedDirectory("media"));
    EXPECT_TRUE(std::none_of(seen.begin(), seen.end(), isBackgroundsFile));
}

TEST(ProjectBundleDurability, EntriesThatAreNotPlainNamedFilesFailTheSync)
{
    struct Case {
        std::string name;
        std::function<void(const SyncFixture&)> prepare;
    };
    const std::vector<Case> cases {
        { "folder inside media", [](const SyncFixture& f) { std::filesystem::create_directory(f.package / "media/inner"); } },
        { "link inside media", [](const SyncFixture& f) { std::filesystem::create_symlink("/etc/hostname", f.package / "media/link"); } },
        { "name that is not UTF-8", [](const SyncFixture& f) { f.write("media/clip\xff.mov"); } },
        { "project file is a link", [](const SyncFixture& f) {
             std::filesystem::remove(f.package / "project.json");
             std::filesystem::create_symlink("/etc/hostname", f.package / "project.json");
         } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SyncFixture fixture;
        testCase.prepare(fixture);
        EXPECT_ANY_THROW(fixture.sync());
    }
    SyncFixture badName;
    badName.write("backgrounds/sky\xfe.png");
    EXPECT_TRUE(refusesAsInvalidDestination([&] { badName.sync(); }));
}

TEST(ProjectBundleDurability, AMissingBackgroundsFolderFailsAfterTheMediaWereFlushed)
{
    SyncFixture fixture;
    std::filesystem::remove(fixture.package / "backgrounds");
    std::vector<Target> seen;
    EXPECT_EQ(posixErrorNumber([&] { fixture.sync([&](const Target& target) { seen.push_back(target); }); }), ENOENT);
    EXPECT_EQ(seen, (std::vector<Target> { Target::regularFile("project.json"), Target::managedDirectory("media") }));
}

TEST(ProjectBundleDurability, AReplacedPackageFailsBeforeAnythingIsFlushed)
{
    SyncFixture fixture;
    auto recorded = fixture.identity();
    std::filesystem::rename(fixture.package, fixture.folder / "moved");
    std::filesystem::create_directories(fixture.package / "media");
    std::filesystem::create_directories(fixture.package / "backgrounds");
    fixture.write("project.json", "{}");
    int calls = 0;
    CallHookFileSystem fileSystem;
    fileSystem.onSync = [&](const std::filesystem::path&) { ++calls; };
    EXPECT_TRUE(refusesAsInvalidDestination([&] { ProjectBundleDurability::synchronizeCompleteBundle(fixture.url(), recorded, fileSystem); }));
    EXPECT_EQ(calls, 0);
}

TEST(ProjectBundleDurability, AFileChangedAroundItsFlushFailsTheSync)
{
    struct Case {
        std::string name;
        Target target;
        std::string path;
        std::function<void(const std::filesystem::path&)> change;
    };
    auto grow = [](const std::filesystem::path& path) { std::ofstream(path, std::ios::app) << "more"; };
    auto chmod = [](const std::filesystem::path& path) { std::filesystem::permissions(path, std::filesystem::perms::owner_read); };
    const std::vector<Case> cases {
        { "project file grows", Target::regularFile("project.json"), "project.json", grow },
        { "media file grows", Target::regularFile("media/clip.mov"), "media/clip.mov", grow },
        { "media file permissions", Target::regularFile("media/clip.mov"), "media/clip.mov", chmod },
        { "folder gains an entry", Target::managedDirectory("backgrounds"), "backgrounds/late.png",
            [](const std::filesystem::path& path) { std::ofstream(path) << "x"; } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SyncFixture fixture;
        fixture.write("media/clip.mov", "video");
        EXPECT_TRUE(refusesAsInvalidDestination([&] {
            fixture.sync([&](const Target& target) {
                if (target == testCase.target)
                    testCase.change(fixture.package / testCase.path);
            });
        }));
    }
}

TEST(ProjectBundleDurability, OnlyTheRootsChangeTimeMayMove)
{
    SyncFixture fixture;
    auto seen = fixture.sync([&](const Target& target) {
        // Setting the same mode again moves only the change time of the root.
        if (target == Target::managedDirectory("backgrounds"))
            std::filesystem::permissions(fixture.package, std::filesystem::status(fixture.package).permissions());
    });
    EXPECT_EQ(seen.back(), Target::root());
}

TEST(ProjectBundleDurability, AFailedFlushReportsItsSystemError)
{
    SyncFixture fixture;
    CallHookFileSystem fileSystem;
    fileSystem.fail(FileCall::sync, EIO);
    EXPECT_EQ(posixErrorNumber([&] { fixture.sync(fileSystem); }), EIO);

    struct HookFailure : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    EXPECT_THROW(fixture.sync([](const Target& target) {
        if (target == Target::root())
            throw HookFailure("stop");
    }),
        HookFailure);
}

TEST(ProjectBundleDurability, ANegativeBudgetIsRefused)
{
    SyncFixture fixture;
    auto folder = openFolder(fixture.package / "media");
    EXPECT_TRUE(refusesAsInvalidDestination([&] { ProjectBundleDurability::boundedEntryNames(folder.get(), -1); }));
    fixture.write("media/a");
    fixture.write("media/b");
    EXPECT_TRUE(refusesAsInvalidDestination([&] { ProjectBundleDurability::boundedEntryNames(folder.get(), 1); }));
    EXPECT_EQ(ProjectBundleDurability::boundedEntryNames(folder.get(), 2).size(), 2u);
}

}
