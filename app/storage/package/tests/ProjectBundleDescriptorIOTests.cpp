#include "app/storage/package/ProjectBundleDescriptorIO.h"

#include "app/storage/tests/ProjectBundleTestSupport.h"
#include "tests/support/FaultInjectingFileSystem.h"
#include "tests/support/ScopedUmask.h"
#include "tests/support/TemporaryDirectory.h"

#include <chrono>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace projectBundleDescriptorIOTests {

using namespace kestrovane;
using namespace kestrovane::test;
namespace IO = ProjectBundleDescriptorIO;

namespace {

void touchModificationTime(const std::filesystem::path& path, std::int64_t seconds)
{
    timespec times[2] = { { 0, UTIME_OMIT }, { seconds, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

}

TEST(ProjectBundleDescriptorIO, SnapshotsOfAnUntouchedFileAreEqualAndAnyChangeShows)
{
    TemporaryDirectory folder;
    auto file = folder.write("clip.mov", "abc");
    auto parent = openFolder(folder.path());
    auto first = IO::entrySnapshot("clip.mov", parent.get());
    EXPECT_EQ(IO::entrySnapshot("clip.mov", parent.get()), first);
    EXPECT_EQ(IO::pathSnapshotWithoutFollowingSymlink(file), first);
    EXPECT_EQ(first.size, 3);
    EXPECT_TRUE(first.isRegularFile());

    ::chmod(file.c_str(), 0640);
    auto afterMode = IO::entrySnapshot("clip.mov", parent.get());
    EXPECT_NE(afterMode, first);
    touchModificationTime(file, 1'000'000);
    EXPECT_NE(IO::entrySnapshot("clip.mov", parent.get()), afterMode);
}

TEST(ProjectBundleDescriptorIO, LinksAreDescribedAndNeverFollowed)
{
    TemporaryDirectory folder;
    folder.write("real.mov", "abc");
    std::filesystem::create_directory(folder / "realdir");
    std::filesystem::create_symlink("real.mov", folder / "link.mov");
    std::filesystem::create_directory_symlink("realdir", folder / "linkdir");
    auto parent = openFolder(folder.path());

    EXPECT_EQ(IO::entrySnapshot("link.mov", parent.get()).fileType(), static_cast<std::uint32_t>(S_IFLNK));
    EXPECT_EQ(IO::pathSnapshotWithoutFollowingSymlink(folder / "linkdir").fileType(), static_cast<std::uint32_t>(S_IFLNK));
    EXPECT_EQ(posixErrorNumber([&] { IO::openRegularEntry("link.mov", parent.get()); }), ELOOP);
    EXPECT_EQ(posixErrorNumber([&] { IO::openDirectoryEntry("linkdir", parent.get()); }), ENOTDIR);
    EXPECT_EQ(posixErrorNumber([&] { IO::openRootDirectory(folder / "linkdir"); }), ENOTDIR);
    EXPECT_EQ(posixErrorNumber([&] { IO::openDirectoryEntry("real.mov", parent.get()); }), ENOTDIR);
    EXPECT_EQ(posixErrorNumber([&] { IO::entrySnapshot("absent", parent.get()); }), ENOENT);
}

TEST(ProjectBundleDescriptorIO, OpensEntriesOfTheRequiredKindOnly)
{
    TemporaryDirectory folder;
    folder.write("clip.mov", "abc");
    std::filesystem::create_directory(folder / "media");
    ASSERT_EQ(::mkfifo((folder / "pipe.mov").c_str(), 0600), 0);
    auto parent = openFolder(folder.path());

    auto clip = IO::openRegularEntry("clip.mov", parent.get());
    EXPECT_TRUE(clip.descriptor.isOpen());
    EXPECT_EQ(clip.snapshot, IO::entrySnapshot("clip.mov", parent.get()));
    auto media = IO::openDirectoryEntry("media", parent.get());
    EXPECT_TRUE(media.snapshot.isDirectory());
    auto root = IO::openRootDirectory(folder.path());
    EXPECT_TRUE(root.snapshot.isDirectory());

    EXPECT_TRUE(refusesAsInvalidDestination([&] { IO::openRegularEntry("media", parent.get()); }));
    // A named pipe opens without waiting for a writer and is then refused for its kind.
    EXPECT_TRUE(refusesAsInvalidDestination([&] { IO::openRegularEntry("pipe.mov", parent.get()); }));
    EXPECT_EQ(posixErrorNumber([&] { IO::openRootDirectory(folder / "clip.mov"); }), ENOTDIR);
}

TEST(ProjectBundleDescriptorIO, SafeEntryNames)
{
    struct Case {
        const char* name;
        std::string entry;
        bool safe;
    };
    const std::vector<Case> cases {
        { "leading dot", ".hidden", true },
        { "spaces", "my clip .mov", true },
        { "non-ASCII letters", "\xC3\xA9t\xC3\xA9.mov", true },
        { "empty", "", false },
        { "dot", ".", false },
        { "dot dot", "..", false },
        { "slash", "a/b", false },
        { "backslash", "a\\b", false },
        { "NUL", std::string("x\0y.png", 7), false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (testCase.safe)
            EXPECT_NO_THROW(IO::requireSafeEntryName(testCase.entry));
        else
            EXPECT_TRUE(refusesAsInvalidDestination([&] { IO::requireSafeEntryName(testCase.entry); }));
    }
}

TEST(ProjectBundleDescriptorIO, NamesWithANulByteNeverReachTheSystem)
{
    TemporaryDirectory folder;
    folder.write("x", "secret");
    auto parent = openFolder(folder.path());
    FaultInjectingFileSystem fileSystem;
    const std::string name("x\0y.png", 7);
    EXPECT_TRUE(refusesAsInvalidDestination([&] { IO::openRegularEntry(name, parent.get(), fileSystem); }));
    EXPECT_TRUE(refusesAsInvalidDestination([&] { IO::entrySnapshot(name, parent.get(), fileSystem); }));
    EXPECT_TRUE(refusesAsInvalidDestination([&] { IO::createUniqueRegularEntry(name, parent.get(), fileSystem); }));
    EXPECT_TRUE(refusesAsInvalidDestination([&] { IO::openRootDirectory(std::string("/tmp\0/x", 7), fileSystem); }));
    EXPECT_EQ(fileSystem.calls(FileCall::open), 0);
    EXPECT_EQ(fileSystem.calls(FileCall::status), 0);
}

TEST(ProjectBundleDescriptorIO, StableReadsReturnExactlyTheRecordedFile)
{
    TemporaryDirectory folder;
    folder.write("project.json", "{\"a\":1}");
    folder.write("empty.json", "");
    auto parent = openFolder(folder.path());

    auto opened = IO::openRegularEntry("project.json", parent.get());
    EXPECT_EQ(IO::readStableData(opened.descriptor.get(), opened.snapshot), "{\"a\":1}");
    auto empty = IO::openRegularEntry("empty.json", parent.get());
    EXPECT_EQ(IO::readStableData(empty.descriptor.get(), empty.snapshot), "");

    auto negative = opened.snapshot;
    negative.size = -1;
    EXPECT_EQ(fileErrorCode([&] { IO::readStableData(opened.descriptor.get(), negative); }), FileError::Code::fileReadTooLarge);
}

TEST(ProjectBundleDescriptorIO, AFileThatGrewOrChangedIsRefusedAndOneThatShrankIsAnInputError)
{
    TemporaryDirectory folder;
    auto path = folder.write("project.json", "0123456789");
    auto parent = openFolder(folder.path());
    auto opened = IO::openRegularEntry("project.json", parent.get());

    std::ofstream(path, std::ios::app) << "!";
    EXPECT_TRUE(refusesAsInvalidDestination([&] { IO::readStableData(opened.descriptor.get(), opened.snapshot); }));

    std::filesystem::resize_file(path, 4);
    errno = ENOENT; // a stale code from an earlier lookup must not name the failure
    EXPECT_EQ(posixErrorNumber([&] { IO::readStableData(opened.descriptor.get(), opened.snapshot); }), EIO);

    std::filesystem::resize_file(path, 10);
    touchModificationTime(path, 12345);
    auto changed = opened.snapshot;
    changed.size = 10;
    EXPECT_TRUE(refusesAsInvalidDestination([&] { IO::readStableData(opened.descriptor.get(), changed); }));
}

TEST(ProjectBundleDescriptorIO, UniqueNamesNumberTheStemBeforeTheLastExtension)
{
    struct Case {
        const char* name;
        std::vector<std::string> existing;
        std::string preferred;
        std::string created;
    };
    const std::vector<Case> cases {
        { "free name", {}, "clip.mov", "clip.mov" },
        { "two taken", { "clip.mov", "clip_1.mov" }, "clip.mov", "clip_2.mov" },
        { "two dots", { "a.b.mov" }, "a.b.mov", "a.b_1.mov" },
        { "archive", { "archive.tar.gz" }, "archive.tar.gz", "archive.tar_1.gz" },
        { "no extension", { "notes" }, "notes", "notes_1" },
        { "leading dot", { ".hidden" }, ".hidden", ".hidden_1" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TemporaryDirectory folder;
        for (const auto& name : testCase.existing)
            folder.write(name, "taken");
        auto parent = openFolder(folder.path());
        auto created = IO::createUniqueRegularEntry(testCase.preferred, parent.get());
        EXPECT_EQ(created.name, testCase.created);
        for (const auto& name : testCase.existing) {
            std::ifstream in(folder / name);
            std::string content((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(content, "taken");
        }
    }
}

TEST(ProjectBundleDescriptorIO, CreatedFilesArePrivateWhateverTheUmask)
{
    TemporaryDirectory folder;
    auto parent = openFolder(folder.path());
    ScopedUmask umask(0777);
    auto created = IO::createUniqueRegularEntry("clip.mov", parent.get());
    auto snapshot = IO::snapshot(created.descriptor.get());
    EXPECT_EQ(snapshot.permissions(), 0600u);
    EXPECT_EQ(snapshot.linkCount, 1u);
}

TEST(ProjectBundleDescriptorIO, UniqueNamesFailBeforeAnyCallForAnEmptyNameAndAfterTenThousandTakenNames)
{
    TemporaryDirectory folder;
    auto parent = openFolder(folder.path());
    FaultInjectingFileSystem fileSystem;
    EXPECT_TRUE(refusesAsInvalidDestination([&] { IO::createUniqueRegularEntry("", parent.get(), fileSystem); }));
    EXPECT_EQ(fileSystem.calls(FileCall::open), 0);

    fileSystem.fail(FileCall::open, EEXIST, -1);
    EXPECT_EQ(fileErrorCode([&] { IO::createUniqueRegularEntry("clip.mov", parent.get(), fileSystem); }),
        FileError::Code::fileWriteFileExists);
    EXPECT_EQ(fileSystem.calls(FileCall::open), 10'000);

    FaultInjectingFileSystem denying;
    denying.fail(FileCall::open, EACCES);
    EXPECT_EQ(posixErrorNumber([&] { IO::createUniqueRegularEntry("clip.mov", parent.get(), denying); }), EACCES);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(ProjectBundleDescriptorIO, ARefusedPermissionChangeLeavesNoCreatedFile)
{
    TemporaryDirectory folder;
    auto parent = openFolder(folder.path());
    FaultInjectingFileSystem fileSystem;
    fileSystem.fail(FileCall::changeMode, EPERM);
    EXPECT_EQ(posixErrorNumber([&] { IO::createUniqueRegularEntry("clip.mov", parent.get(), fileSystem); }), EPERM);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(ProjectBundleDescriptorIO, CopiesEveryByteWithoutMovingTheSourceOffset)
{
    TemporaryDirectory folder;
    std::string large(IO::copyBufferSize * 2 + 17, '\0');
    for (std::size_t index = 0; index < large.size(); ++index)
        large[index] = static_cast<char>(index * 31 % 251);
    folder.write("large.bin", large);
    folder.write("empty.bin", "");
    auto parent = openFolder(folder.path());

    auto source = IO::openRegularEntry("large.bin", parent.get());
    ASSERT_EQ(::lseek(source.descriptor.get(), 5, SEEK_SET), 5);
    auto copy = IO::createUniqueRegularEntry("copy.bin", parent.get());
    IO::copyBytes(source.descriptor.get(), copy.descriptor.get());
    EXPECT_EQ(::lseek(source.descriptor.get(), 0, SEEK_CUR), 5);
    std::ifstream in(folder / "copy.bin", std::ios::binary);
    std::string copied((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(copied, large);

    auto empty = IO::openRegularEntry("empty.bin", parent.get());
    auto emptyCopy = IO::createUniqueRegularEntry("empty-copy.bin", parent.get());
    FaultInjectingFileSystem fileSystem;
    IO::copyBytes(empty.descriptor.get(), emptyCopy.descriptor.get(), fileSystem);
    EXPECT_EQ(fileSystem.calls(FileCall::write), 0);
    EXPECT_EQ(std::filesystem::file_size(folder / "empty-copy.bin"), 0u);
}

}
