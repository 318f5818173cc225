#include "app/storage/package/ProjectBundleAssetClone.h"

#include "app/storage/package/ProjectBundleDescriptorIO.h"
#include "app/storage/tests/CallHookFileSystem.h"
#include "app/storage/tests/ProjectBundleTestSupport.h"
#include "app/storage/tests/ReflinkVolume.h"
#include "tests/support/FaultInjectingFileSystem.h"
#include "tests/support/TemporaryDirectory.h"

#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace projectBundleAssetCloneTests {

using namespace kestrovane;
using namespace kestrovane::test;
namespace IO = ProjectBundleDescriptorIO;

namespace {

// A private source file and an empty destination folder below one root.
struct CloneSite {
    std::filesystem::path source;
    std::filesystem::path destination;
    IO::OpenedEntry opened;

    CloneSite(const std::filesystem::path& sourceRoot, const std::filesystem::path& destinationRoot, mode_t mode = 0600)
        : source(sourceRoot / "src")
        , destination(destinationRoot / "dst")
    {
        std::filesystem::create_directories(source);
        std::filesystem::create_directories(destination);
        std::ofstream(source / "clip.mov", std::ios::binary) << "recorded bytes that the clone shares";
        ::chmod((source / "clip.mov").c_str(), mode);
        auto folder = openFolder(source);
        opened = IO::openRegularEntry("clip.mov", folder.get());
    }

    Url target(const std::string& name = "clip.mov") const { return Url::fileUrl((destination / name).native()); }

    std::optional<Url> clone(FileSystem& fileSystem = FileSystem::real())
    {
        return ProjectBundleAssetClone::copyIfSupported(opened.descriptor.get(), opened.snapshot, target(), fileSystem);
    }
};

// The stages of a clone at which a test acts, told by the calls the clone makes through its file
// system: it flushes the source, the clone and the clone's folder, in that order, and looks at the
// clone's name again after each step. Each action runs just before the call that tells its stage.
struct CloneStages {
    using Stage = void (CloneStages::*)(std::function<void()>);

    CallHookFileSystem& fileSystem;
    std::string cloneName = "clip.mov";

    // The source checked and flushed, before it is looked at once more and the clone is made.
    void sourceChecked(std::function<void()> action) { fileSystem.onceAfter(FileCall::sync, "", std::move(action)); }

    // The clone made and checked, before its name is checked again: the second look at its name
    // after the clone call.
    void cloneOpened(std::function<void()> action)
    {
        fileSystem.once(FileCall::clone, "", [&fileSystem = fileSystem, name = cloneName, action = std::move(action)] {
            fileSystem.once(FileCall::status, name, [&fileSystem, name, action] { fileSystem.once(FileCall::status, name, action); });
        });
    }

    // The clone flushed (the second flush), before its name is checked again.
    void cloneFlushed(std::function<void()> action)
    {
        fileSystem.once(FileCall::sync, "", [&fileSystem = fileSystem, action = std::move(action)] {
            fileSystem.onceAfter(FileCall::sync, "", action);
        });
    }

    // The clone's folder flushed (the third flush), before the source and the clone are checked a last time.
    void folderFlushed(std::function<void()> action)
    {
        fileSystem.once(FileCall::sync, "", [&fileSystem = fileSystem, action = std::move(action)] {
            fileSystem.once(FileCall::sync, "", [&fileSystem, action] { fileSystem.onceAfter(FileCall::sync, "", action); });
        });
    }
};

class ProjectBundleAssetCloneOnReflinkVolume : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_volume = std::make_unique<ReflinkVolume>(); }
    static void TearDownTestSuite() { s_volume.reset(); }

    void SetUp() override
    {
        if (s_volume->problem())
            GTEST_SKIP() << "no volume that shares extents: " << *s_volume->problem();
        m_root = s_volume->root() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(m_root);
    }
    void TearDown() override
    {
        if (!m_root.empty())
            std::filesystem::remove_all(m_root);
    }

    const std::filesystem::path& root() const { return m_root; }

    static std::unique_ptr<ReflinkVolume> s_volume;

private:
    std::filesystem::path m_root;
};

std::unique_ptr<ReflinkVolume> ProjectBundleAssetCloneOnReflinkVolume::s_volume;

}

TEST(ProjectBundleAssetClone, WhereFilesCannotShareExtentsTheCallerCopiesInstead)
{
    TemporaryDirectory folder;
    CloneSite site(folder.path(), folder.path());
    EXPECT_EQ(site.clone(), std::nullopt);
    EXPECT_TRUE(namesIn(site.destination).empty());

    for (int forced : { EXDEV, EOPNOTSUPP, EINVAL, ENOTTY }) {
        SCOPED_TRACE(forced);
        FaultInjectingFileSystem fileSystem;
        fileSystem.fail(FileCall::clone, forced);
        EXPECT_EQ(site.clone(fileSystem), std::nullopt);
        EXPECT_EQ(fileSystem.calls(FileCall::clone), 1);
        EXPECT_TRUE(namesIn(site.destination).empty());
    }
    FaultInjectingFileSystem failing;
    failing.fail(FileCall::clone, EIO);
    EXPECT_EQ(posixErrorNumber([&] { site.clone(failing); }), EIO);
    EXPECT_TRUE(namesIn(site.destination).empty());
}

TEST(ProjectBundleAssetClone, OnlyPrivateSingleLinkFilesOfThisUserAreCloned)
{
    struct Case {
        const char* name;
        mode_t mode;
        std::function<void(const std::filesystem::path&)> change;
    };
    const std::vector<Case> cases {
        { "readable by others", 0644, {} },
        { "set-user-ID", 04600, {} },
        { "second link", 0600, [](const auto& clip) { ::link(clip.c_str(), (clip.string() + ".2").c_str()); } },
        { "another owner", 0600, [](const auto& clip) { ::chown(clip.c_str(), 4321, static_cast<gid_t>(-1)); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TemporaryDirectory folder;
        CloneSite site(folder.path(), folder.path(), testCase.mode);
        if (testCase.change) {
            testCase.change(site.source / "clip.mov");
            site.opened.snapshot = IO::snapshot(site.opened.descriptor.get());
        }
        FaultInjectingFileSystem fileSystem;
        EXPECT_EQ(site.clone(fileSystem), std::nullopt);
        EXPECT_EQ(fileSystem.calls(FileCall::clone), 0);
        EXPECT_EQ(fileSystem.calls(FileCall::sync), 0);
        EXPECT_TRUE(namesIn(site.destination).empty());
    }
}

TEST(ProjectBundleAssetClone, ASourceThatChangedAfterItsChecksFailsAndLeavesNoClone)
{
    TemporaryDirectory folder;
    CloneSite site(folder.path(), folder.path());
    CallHookFileSystem fileSystem;
    CloneStages { fileSystem }.sourceChecked([&] { ::link((site.source / "clip.mov").c_str(), (site.source / "second").c_str()); });
    EXPECT_TRUE(refusesAsInvalidDestination([&] { site.clone(fileSystem); }));
    EXPECT_TRUE(namesIn(site.destination).empty());

    TemporaryDirectory other;
    CloneSite stale(other.path(), other.path());
    std::ofstream(stale.source / "clip.mov", std::ios::app) << "!";
    EXPECT_EQ(stale.clone(), std::nullopt); // the expected snapshot no longer describes the source
}

TEST_F(ProjectBundleAssetCloneOnReflinkVolume, TheCloneIsAPrivateCopyOfTheHeldBytes)
{
    CloneSite site(root(), root());
    std::vector<int> stages;
    CallHookFileSystem fileSystem;
    CloneStages moments { fileSystem };
    moments.sourceChecked([&] {
        stages.push_back(0);
        // A folder that gains a default access list after the checks hands it to the new clone.
        ASSERT_TRUE(setAccessList(site.destination, "u::rwx,u:12345:rwx,g::r-x,m::rwx,o::r-x", ACL_TYPE_DEFAULT));
    });
    moments.cloneOpened([&] { stages.push_back(1); });
    moments.cloneFlushed([&] { stages.push_back(2); });
    moments.folderFlushed([&] { stages.push_back(3); });
    auto clone = site.clone(fileSystem);
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->path(), (site.destination / "clip.mov").native());
    EXPECT_EQ(stages, (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_EQ(contentOf(clone->path()), "recorded bytes that the clone shares");
    struct stat status {};
    ASSERT_EQ(::lstat(clone->path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(status.st_nlink, 1u);
    EXPECT_NE(status.st_ino, IO::snapshot(site.opened.descriptor.get()).inode);
    EXPECT_EQ(::getxattr(clone->path().c_str(), "system.posix_acl_access", nullptr, 0), -1);
    char names[256];
    auto length = ::listxattr(clone->path().c_str(), names, sizeof names);
    for (std::string_view list(names, length > 0 ? static_cast<std::size_t>(length) : 0); !list.empty();) {
        auto name = list.substr(0, list.find('\0'));
        EXPECT_FALSE(name.starts_with("user.")) << name;
        list.remove_prefix(std::min(list.size(), name.size() + 1));
    }
}

TEST_F(ProjectBundleAssetCloneOnReflinkVolume, ATakenNameGivesTheNextNumberedName)
{
    CloneSite site(root(), root());
    std::ofstream(site.destination / "clip.mov") << "taken";
    auto clone = site.clone();
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->lastPathComponent(), "clip_1.mov");
    EXPECT_EQ(contentOf(site.destination / "clip.mov"), "taken");
}

TEST_F(ProjectBundleAssetCloneOnReflinkVolume, RefusedNormalizationFallsBackToACopyWithNoEntryLeft)
{
    CloneSite site(root(), root());
    FaultInjectingFileSystem fileSystem;
    fileSystem.fail(FileCall::changeMode, EACCES);
    EXPECT_EQ(site.clone(fileSystem), std::nullopt);
    EXPECT_TRUE(namesIn(site.destination).empty());
}

TEST_F(ProjectBundleAssetCloneOnReflinkVolume, AChangeOfTheCloneBeforeItsResetFailsAndRemovesIt)
{
    CloneSite site(root(), root());
    CallHookFileSystem fileSystem;
    CloneStages { fileSystem }.cloneOpened([&] { ::chmod((site.destination / "clip.mov").c_str(), 0666); });
    EXPECT_TRUE(refusesAsInvalidDestination([&] { site.clone(fileSystem); }));
    EXPECT_TRUE(namesIn(site.destination).empty());
}

TEST_F(ProjectBundleAssetCloneOnReflinkVolume, AFailureAfterTheCloneRemovesIt)
{
    struct Case {
        const char* name;
        CloneStages::Stage stage;
    };
    const std::vector<Case> cases {
        { "clone opened", &CloneStages::cloneOpened },
        { "clone flushed", &CloneStages::cloneFlushed },
        { "folder flushed", &CloneStages::folderFlushed },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CloneSite site(root() / testCase.name, root() / testCase.name);
        CallHookFileSystem fileSystem;
        bool failed = false;
        // The look that follows the stage, which tells it, fails.
        (CloneStages { fileSystem }.*testCase.stage)([&] {
            fileSystem.fail(FileCall::status, EIO);
            failed = true;
        });
        EXPECT_EQ(posixErrorNumber([&] { site.clone(fileSystem); }), EIO);
        EXPECT_TRUE(failed);
        EXPECT_TRUE(namesIn(site.destination).empty());
    }
}

TEST_F(ProjectBundleAssetCloneOnReflinkVolume, ASourceOnAnotherVolumeIsCopiedInstead)
{
    TemporaryDirectory elsewhere;
    CloneSite site(elsewhere.path(), root());
    FaultInjectingFileSystem fileSystem;
    EXPECT_EQ(site.clone(fileSystem), std::nullopt);
    EXPECT_EQ(fileSystem.calls(FileCall::clone), 0);
    EXPECT_TRUE(namesIn(site.destination).empty());
}

}
