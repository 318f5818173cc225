#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "tests/support/FaultInjectingFileSystem.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <tuple>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileStatusTests {

using namespace kestrovane;

namespace {

FileDescriptor openWithoutFollowing(const std::filesystem::path& path)
{
    return FileSystem::real().openAt(AT_FDCWD, path.string(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
}

// A file, a folder and a link to the file, side by side.
struct EveryKindOfEntry {
    test::TemporaryDirectory folder;
    std::filesystem::path file = folder.write("file", "bytes");
    std::filesystem::path subfolder = folder / "folder";
    std::filesystem::path link = folder / "link";

    EveryKindOfEntry()
    {
        std::filesystem::create_directory(subfolder);
        std::filesystem::create_symlink(file, link);
    }
};

}

TEST(FileStatus, ByNameAndByDescriptorAgreeForEveryKindOfEntry)
{
    EveryKindOfEntry entries;
    const auto& [file, subfolder, link] = std::tie(entries.file, entries.subfolder, entries.link);

    struct Case {
        const char* name;
        std::filesystem::path path;
        std::uint32_t type;
    };
    for (const auto& testCase : std::vector<Case> { { "file", file, S_IFREG }, { "folder", subfolder, S_IFDIR }, { "link", link, S_IFLNK } }) {
        SCOPED_TRACE(testCase.name);
        auto byName = FileSystem::real().statusAt(AT_FDCWD, testCase.path.string());
        auto descriptor = openWithoutFollowing(testCase.path);
        auto byDescriptor = FileSystem::real().status(descriptor.get());
        EXPECT_EQ(byName.fileType(), testCase.type);
        EXPECT_TRUE(byName.sameIdentity(byDescriptor));
        EXPECT_EQ(byName.generation, byDescriptor.generation);
        EXPECT_EQ(byName, byDescriptor);
    }
}

TEST(FileStatus, ARecordWithoutTheGenerationDiffersInNothingElse)
{
    EveryKindOfEntry entries;
    const auto& folder = entries.folder;
    const auto& [file, subfolder, link] = std::tie(entries.file, entries.subfolder, entries.link);
    // The seam's flags and a file system without birth times: the record is finished the same way.
    test::FaultInjectingFileSystem fileSystem;
    fileSystem.addFlags(FileFlags::hidden);
    fileSystem.withholdBirthTimes();

    for (const auto& path : { file, subfolder, link }) {
        SCOPED_TRACE(path.filename().string());
        auto full = fileSystem.statusAt(AT_FDCWD, path.string());
        auto descriptor = openWithoutFollowing(path);
        auto records = std::vector<std::pair<const char*, FileStatus>> {
            { "by name", fileSystem.statusAt(AT_FDCWD, path.string(), StatusGeneration::notNeeded) },
            { "by name if present", fileSystem.statusAtIfPresent(AT_FDCWD, path.string(), StatusGeneration::notNeeded).value() },
            { "by descriptor", fileSystem.status(descriptor.get(), StatusGeneration::notNeeded) },
        };
        for (auto [how, record] : records) {
            SCOPED_TRACE(how);
            EXPECT_EQ(record.generation, 0u);
            EXPECT_TRUE(record.flags & FileFlags::hidden);
            record.generation = full.generation;
            EXPECT_EQ(record, full);
        }
    }
    EXPECT_FALSE(fileSystem.statusAtIfPresent(AT_FDCWD, (folder / "missing").string(), StatusGeneration::notNeeded));
}

TEST(FileStatus, RecordsTheFieldsOfTheEntry)
{
    test::TemporaryDirectory folder;
    auto file = folder.write("file", "12345");
    ::chmod(file.c_str(), 0640);
    struct stat reference {};
    ASSERT_EQ(::lstat(file.c_str(), &reference), 0);

    auto status = FileSystem::real().statusAt(AT_FDCWD, file.string());
    EXPECT_EQ(status.device, static_cast<std::uint64_t>(reference.st_dev));
    EXPECT_EQ(status.inode, reference.st_ino);
    EXPECT_EQ(status.mode, reference.st_mode);
    EXPECT_EQ(status.permissions(), 0640u);
    EXPECT_EQ(status.owner, reference.st_uid);
    EXPECT_EQ(status.linkCount, 1u);
    EXPECT_EQ(status.size, 5);
    EXPECT_EQ(status.modification.seconds, reference.st_mtim.tv_sec);
    EXPECT_EQ(status.modification.nanoseconds, reference.st_mtim.tv_nsec);
    EXPECT_EQ(status.change.nanoseconds, reference.st_ctim.tv_nsec);
}

TEST(FileStatus, ARecreatedFileIsAnotherObjectEvenWhenItsInodeNumberIsReused)
{
    test::TemporaryDirectory folder;
    auto file = folder.write("file", "first");
    auto before = FileSystem::real().statusAt(AT_FDCWD, file.string());
    std::filesystem::remove(file);
    folder.write("file", "second");
    auto after = FileSystem::real().statusAt(AT_FDCWD, file.string());
    EXPECT_FALSE(before.sameIdentity(after));
    if (before.inode == after.inode && before.generation != 0) {
        EXPECT_NE(before.generation, after.generation);
    }
}

TEST(FileStatus, MissingEntriesAndPathsThroughFilesAreTold)
{
    test::TemporaryDirectory folder;
    auto file = folder.write("file", "x");
    EXPECT_FALSE(FileSystem::real().statusAtIfPresent(AT_FDCWD, (folder / "missing").string()));
    try {
        FileSystem::real().statusAtIfPresent(AT_FDCWD, (file / "below").string());
        FAIL() << "a path below a regular file must not read as missing";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.errorNumber(), ENOTDIR);
    }
    try {
        FileSystem::real().statusAt(AT_FDCWD, (folder / "missing").string());
        FAIL() << "statusAt must throw for a missing entry";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.errorNumber(), ENOENT);
    }
}

TEST(FileStatus, TheSeamAddsFlagsAndFailsCalls)
{
    test::TemporaryDirectory folder;
    auto file = folder.write("file", "x");
    test::FaultInjectingFileSystem fileSystem;
    EXPECT_EQ(fileSystem.statusAt(AT_FDCWD, file.string()).flags & FileFlags::hidden, 0u);
    fileSystem.addFlags(FileFlags::hidden | FileFlags::dataless);
    EXPECT_EQ(fileSystem.statusAt(AT_FDCWD, file.string()).flags & (FileFlags::hidden | FileFlags::dataless),
        FileFlags::hidden | FileFlags::dataless);

    fileSystem.fail(FileCall::status, EACCES);
    try {
        fileSystem.statusAt(AT_FDCWD, file.string());
        FAIL() << "the injected failure must surface";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.errorNumber(), EACCES);
    }
    EXPECT_NO_THROW(fileSystem.statusAt(AT_FDCWD, file.string()));
}

TEST(FileStatus, DescriptorPathNamesTheOpenEntryUntilItIsRemoved)
{
    test::TemporaryDirectory folder;
    auto file = folder.write("file", "x");
    auto descriptor = FileSystem::real().openAt(AT_FDCWD, file.string(), O_RDONLY | O_CLOEXEC);
    auto path = FileSystem::real().fdPath(descriptor.get());
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, std::filesystem::canonical(file));
    std::filesystem::remove(file);
    EXPECT_FALSE(FileSystem::real().fdPath(descriptor.get()));

    test::FaultInjectingFileSystem fileSystem;
    fileSystem.fail(FileCall::descriptorPath, ENOENT);
    auto folderDescriptor = FileSystem::real().openAt(AT_FDCWD, folder.path().string(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_FALSE(fileSystem.fdPath(folderDescriptor.get()));
}

TEST(FileSystem, ReadsAndWritesRepeatInterruptedCalls)
{
    test::TemporaryDirectory folder;
    auto path = folder / "file";
    test::FaultInjectingFileSystem fileSystem;
    auto file = fileSystem.openAt(AT_FDCWD, path.string(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    fileSystem.fail(FileCall::write, EINTR, 2);
    fileSystem.writeAllAt(file.get(), "hello world", 0);
    fileSystem.fail(FileCall::read, EINTR, 2);
    std::string buffer(32, '\0');
    auto count = fileSystem.readAt(file.get(), buffer, 6);
    EXPECT_EQ(buffer.substr(0, count), "world");
    EXPECT_EQ(test::readFile(path), "hello world");
}

TEST(FileSystem, NonBlockingLockReportsAHolderElsewhere)
{
    test::TemporaryDirectory folder;
    auto path = folder.write("lock", "");
    auto first = FileSystem::real().openAt(AT_FDCWD, path.string(), O_RDWR | O_CLOEXEC);
    auto second = FileSystem::real().openAt(AT_FDCWD, path.string(), O_RDWR | O_CLOEXEC);
    EXPECT_TRUE(FileSystem::real().lock(first.get(), LOCK_EX | LOCK_NB));
    EXPECT_FALSE(FileSystem::real().lock(second.get(), LOCK_EX | LOCK_NB));
    FileSystem::real().lock(first.get(), LOCK_UN);
    EXPECT_TRUE(FileSystem::real().lock(second.get(), LOCK_EX | LOCK_NB));
}

TEST(FileSystem, ChangingAModeByNameNeverFollowsALink)
{
    test::TemporaryDirectory folder;
    auto target = folder.write("target", "x");
    ::chmod(target.c_str(), 0644);
    auto link = folder / "link";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);

    try {
        FileSystem::real().changeModeAt(AT_FDCWD, link.string(), 0600);
        ADD_FAILURE() << "a link was accepted";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.errorNumber(), EOPNOTSUPP);
    }
    EXPECT_EQ(FileSystem::real().statusAt(AT_FDCWD, target.string()).permissions(), 0644u);

    FileSystem::real().changeModeAt(AT_FDCWD, target.string(), 0600);
    EXPECT_EQ(FileSystem::real().statusAt(AT_FDCWD, target.string()).permissions(), 0600u);
}

}
