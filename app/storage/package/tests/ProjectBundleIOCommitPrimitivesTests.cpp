#include "app/storage/package/ProjectBundleIOCommit.h"

#include "app/model/project/ProjectBundleError.h"
#include "platform/fs/FileError.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "tests/support/FaultInjectingFileSystem.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>

namespace projectBundleIOCommitPrimitivesTests {

using namespace kestrovane;

namespace {

FileDescriptor openFolder(const std::filesystem::path& path)
{
    return FileSystem::real().openAt(AT_FDCWD, path.string(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}

TEST(ProjectBundleCommitPrimitives, OnlyAMissingRenameModeCountsAsUnsupported)
{
    struct Case {
        const char* name;
        std::shared_ptr<std::exception> error;
        bool unsupported;
    };
    const std::vector<Case> cases {
        { "EINVAL", std::make_shared<PosixError>(EINVAL, "swap"), true },
        { "EOPNOTSUPP", std::make_shared<PosixError>(EOPNOTSUPP, "swap"), true },
        { "ENOSYS", std::make_shared<PosixError>(ENOSYS, "swap"), true },
        { "EEXIST", std::make_shared<PosixError>(EEXIST, "swap"), false },
        { "EXDEV", std::make_shared<PosixError>(EXDEV, "swap"), false },
        { "ENOTEMPTY", std::make_shared<PosixError>(ENOTEMPTY, "swap"), false },
        { "file error 45", std::make_shared<FileError>(static_cast<FileError::Code>(45)), false },
        { "package error", std::make_shared<ProjectBundleError>(ProjectBundleError::invalidSaveDestination()), false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(ProjectBundleIO::isUnsupportedAtomicRenameError(*testCase.error), testCase.unsupported);
    }
}

TEST(ProjectBundleCommitPrimitives, RenamesKeepTheFolderItselfOnTheBuildDiskAndInMemory)
{
    for (const auto& base : { test::privateFixtureBase(), std::filesystem::path("/dev/shm") }) {
        SCOPED_TRACE(base.string());
        test::TemporaryDirectory folder(base);
        folder.write("temporary/project.json", "new");
        folder.write("Project.kestrovane/project.json", "old");
        auto root = openFolder(folder.path());
        auto& fileSystem = FileSystem::real();
        auto temporary = fileSystem.statusAt(root.get(), "temporary");
        auto earlier = fileSystem.statusAt(root.get(), "Project.kestrovane");

        EXPECT_THROW(ProjectBundleIO::renameEntry("temporary", root.get(), "Project.kestrovane", root.get(),
                         ProjectBundleIO::AtomicRenameMode::exclusive, fileSystem),
            PosixError);
        ProjectBundleIO::renameEntry("temporary", root.get(), "Project.kestrovane", root.get(), ProjectBundleIO::AtomicRenameMode::swap, fileSystem);
        ProjectBundleIO::synchronizeDirectoryDescriptor(root.get(), fileSystem);
        EXPECT_TRUE(fileSystem.statusAt(root.get(), "Project.kestrovane").sameIdentity(temporary));
        EXPECT_TRUE(fileSystem.statusAt(root.get(), "temporary").sameIdentity(earlier));
        EXPECT_EQ(test::readFile(folder / "Project.kestrovane" / "project.json"), "new");

        ProjectBundleIO::renameEntry("temporary", root.get(), "Other.kestrovane", root.get(), ProjectBundleIO::AtomicRenameMode::exclusive, fileSystem);
        EXPECT_TRUE(fileSystem.statusAt(root.get(), "Other.kestrovane").sameIdentity(earlier));
    }
}

TEST(ProjectBundleCommitPrimitives, TheErrnoSeamMakesARenameModeUnsupported)
{
    test::TemporaryDirectory folder;
    folder.write("temporary/project.json", "new");
    auto root = openFolder(folder.path());
    test::FaultInjectingFileSystem fileSystem;
    fileSystem.fail(FileCall::renameNoReplace, EOPNOTSUPP);
    try {
        ProjectBundleIO::renameEntry("temporary", root.get(), "Project.kestrovane", root.get(), ProjectBundleIO::AtomicRenameMode::exclusive, fileSystem);
        FAIL() << "the forced failure must be reported";
    } catch (const PosixError& error) {
        EXPECT_TRUE(ProjectBundleIO::isUnsupportedAtomicRenameError(error));
    }
    EXPECT_TRUE(std::filesystem::exists(folder / "temporary" / "project.json"));
}

}
