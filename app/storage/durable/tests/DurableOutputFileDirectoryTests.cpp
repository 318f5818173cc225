#include "app/storage/durable/DurableOutputFile.h"
#include "app/storage/durable/ExportError.h"
#include "platform/fs/FileError.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "tests/support/FaultInjectingFileSystem.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace durableOutputFileDirectoryTests {

using namespace kestrovane;
namespace Output = DurableOutputFile;

namespace {

struct OutputFolder {
    test::TemporaryDirectory folder;
    FileDescriptor descriptor = Output::openRegularCommitDirectory(folder.path(), FileSystem::real());
};

}

TEST(DurableOutputFileDirectory, EntriesThatAreNotRegularFilesComeBackAsThemselves)
{
    OutputFolder output;
    output.folder.write("target", "x");
    std::filesystem::create_symlink(output.folder / "target", output.folder / "link");
    std::filesystem::create_directory(output.folder / "folder");
    test::FaultInjectingFileSystem fileSystem;
    for (auto [name, type] : std::vector<std::pair<std::string, std::uint32_t>> { { "link", S_IFLNK }, { "folder", S_IFDIR } }) {
        SCOPED_TRACE(name);
        auto version = Output::regularEntryVersion(name, output.descriptor.get(), true, fileSystem);
        ASSERT_TRUE(version);
        EXPECT_EQ(version->identity.fileType, type);
        EXPECT_FALSE(version->metadataVersion);
        EXPECT_EQ(Output::regularEntryIdentity(name, output.descriptor.get(), fileSystem)->fileType, type);
    }
    EXPECT_EQ(fileSystem.calls(FileCall::open), 0);

    EXPECT_FALSE(Output::regularEntryVersion("missing", output.descriptor.get(), true, fileSystem));
    EXPECT_FALSE(Output::regularEntryIdentity("missing", output.descriptor.get(), fileSystem));
    EXPECT_FALSE(Output::regularEntryFlags("missing", output.descriptor.get(), fileSystem));
    auto present = Output::regularEntryVersion("target", output.descriptor.get(), true, fileSystem);
    ASSERT_TRUE(present && present->contentProof);
}

TEST(DurableOutputFileDirectory, OnlyTheExpectedFileIsFlushed)
{
    OutputFolder output;
    output.folder.write("file", "content");
    auto expected = *Output::regularEntryVersion("file", output.descriptor.get(), true, FileSystem::real());
    EXPECT_NO_THROW(Output::regularSyncFile("file", output.descriptor.get(), expected, FileSystem::real()));

    output.folder.write("file", "changed content");
    test::FaultInjectingFileSystem fileSystem;
    EXPECT_THROW(Output::regularSyncFile("file", output.descriptor.get(), expected, fileSystem), ExportError);
    EXPECT_EQ(fileSystem.calls(FileCall::sync), 0);
    try {
        Output::regularSyncFile("missing", output.descriptor.get(), expected, FileSystem::real());
        FAIL() << "a missing file cannot be flushed";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.errorNumber(), ENOENT);
    }
}

TEST(DurableOutputFileDirectory, ExclusiveRenamesNeverReplace)
{
    OutputFolder output;
    output.folder.write("a", "a");
    output.folder.write("b", "b");
    try {
        Output::regularRenameExclusive("a", output.descriptor.get(), "b", output.descriptor.get(), FileSystem::real());
        FAIL() << "a taken name must not be replaced";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.errorNumber(), EEXIST);
        EXPECT_FALSE(Output::isUnsupportedExclusiveRenameError(error));
    }
    EXPECT_EQ(test::readFile(output.folder / "b"), "b");
}

TEST(DurableOutputFileDirectory, UnsupportedRenameErrorsAreTheFivePosixCodes)
{
    for (int code : { ENOTSUP, ENOSYS, EINVAL, EXDEV, EROFS })
        EXPECT_TRUE(Output::isUnsupportedExclusiveRenameError(PosixError(code, "rename"))) << code;
    for (int code : { EEXIST, EACCES, ENOSPC })
        EXPECT_FALSE(Output::isUnsupportedExclusiveRenameError(PosixError(code, "rename"))) << code;
    // The same numbers in the file-error domain are other errors.
    EXPECT_FALSE(Output::isUnsupportedExclusiveRenameError(FileError(FileError::Code::fileReadNoPermission)));
    EXPECT_FALSE(Output::isUnsupportedExclusiveRenameError(std::runtime_error("22")));
}

TEST(DurableOutputFileDirectory, ANamespaceIsUnchangedOnlyWhenEveryNameHoldsWhatItHeld)
{
    OutputFolder output;
    output.folder.write("output", "old");
    output.folder.write("temporary", "new");
    auto& fileSystem = FileSystem::real();
    auto expected = Output::regularEntryVersion("output", output.descriptor.get(), true, fileSystem);
    auto temporaryIdentity = *Output::regularEntryIdentity("temporary", output.descriptor.get(), fileSystem);
    auto unchanged = [&] {
        return Output::regularCommitLeftNamespaceUnchanged(expected, "output", output.descriptor.get(), std::string("recovery"),
            temporaryIdentity, "temporary", output.descriptor.get(), fileSystem);
    };
    EXPECT_TRUE(unchanged());
    output.folder.write("recovery", "");
    EXPECT_FALSE(unchanged());
    std::filesystem::remove(output.folder / "recovery");
    std::filesystem::remove(output.folder / "temporary");
    output.folder.write("temporary", "new");
    EXPECT_FALSE(unchanged());
}

TEST(DurableOutputFileDirectory, NamesAndUrls)
{
    EXPECT_EQ(Output::regularEntryName("/out/movie.mp4"), "movie.mp4");
    for (const char* bad : { "/out/.", "/out/..", "/out/" })
        EXPECT_THROW(Output::regularEntryName(bad), ExportError) << bad;

    OutputFolder output;
    EXPECT_EQ(Output::regularEntryURL("a.png", output.descriptor.get(), "/fallback", FileSystem::real()),
        std::filesystem::canonical(output.folder.path()) / "a.png");
    test::FaultInjectingFileSystem noPath;
    noPath.fail(FileCall::descriptorPath, ENOENT);
    EXPECT_EQ(Output::regularEntryURL("a.png", output.descriptor.get(), "/fallback", noPath), "/fallback/a.png");
    output.folder.write("file", "");
    EXPECT_THROW(Output::openRegularCommitDirectory(output.folder / "file", FileSystem::real()), PosixError);
}

}
