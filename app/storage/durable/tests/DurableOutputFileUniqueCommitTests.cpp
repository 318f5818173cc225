#include "app/storage/durable/DurableOutputFile.h"
#include "app/storage/durable/ExportError.h"
#include "app/storage/durable/ExportOutputPathRegistry.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/fs/FileError.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "tests/support/FaultInjectingFileSystem.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace durableOutputFileUniqueCommitTests {

using namespace kestrovane;
namespace Output = DurableOutputFile;

namespace {

struct CommitFixture {
    test::TemporaryDirectory folder;
    UserDefaults defaults { folder / "defaults.json" };

    std::filesystem::path writtenTemporary(const std::string& destination, std::string_view content)
    {
        auto temporary = Output::temporaryReplacementURL(folder / destination, FileSystem::real(), defaults, nullptr);
        test::writeFile(temporary, content);
        return temporary;
    }
};

}

TEST(DurableOutputFileUniqueCommit, TheFirstFreeUnleasedNameIsTaken)
{
    CommitFixture fixture;
    fixture.folder.write("clip.mp4", "first");
    fixture.folder.write("clip 2.mp4", "second");
    auto& registry = ExportOutputPathRegistry::shared();
    auto running = registry.withState([&](auto& state) { return state.acquire(Url::fileUrl((fixture.folder / "clip 3.mp4").string())); });
    ASSERT_TRUE(running);

    auto temporary = fixture.writtenTemporary("clip.mp4", "new recording");
    auto committed = Output::commitTemporaryFileToUniqueOutput(temporary, fixture.folder / "clip.mp4", FileSystem::real(), fixture.defaults, nullptr);
    registry.withState([&](auto& state) { return state.release(*running); });

    EXPECT_EQ(committed, fixture.folder / "clip 4.mp4");
    EXPECT_EQ(test::readFile(committed), "new recording");
    EXPECT_EQ(test::readFile(fixture.folder / "clip.mp4"), "first");
    EXPECT_EQ(test::readFile(fixture.folder / "clip 2.mp4"), "second");
    EXPECT_FALSE(std::filesystem::exists(fixture.folder / "clip 3.mp4"));
    EXPECT_FALSE(std::filesystem::exists(temporary.parent_path()));
    EXPECT_FALSE(fixture.defaults.value(Output::pendingTemporaryPathsKey));

    fixture.folder.write("notes", "old");
    auto notes = fixture.writtenTemporary("notes", "new");
    EXPECT_EQ(Output::commitTemporaryFileToUniqueOutput(notes, fixture.folder / "notes", FileSystem::real(), fixture.defaults, nullptr),
        fixture.folder / "notes 2");
}

TEST(DurableOutputFileUniqueCommit, AFailedMoveEndsTheCommitAndKeepsTheTemporary)
{
    CommitFixture fixture;
    auto temporary = fixture.writtenTemporary("shot.png", "pixels");
    test::FaultInjectingFileSystem fileSystem;
    fileSystem.fail(FileCall::renameNoReplace, ENOSPC);
    try {
        Output::commitTemporaryFileToUniqueOutput(temporary, fixture.folder / "shot.png", fileSystem, fixture.defaults, nullptr);
        FAIL() << "a full volume must fail the commit";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.errorNumber(), ENOSPC);
    }
    EXPECT_EQ(fileSystem.calls(FileCall::renameNoReplace), 1);
    EXPECT_TRUE(std::filesystem::exists(temporary));
    EXPECT_EQ(fixture.defaults.arrayValue(Output::pendingTemporaryPathsKey)->size(), 1u);
    auto lease = ExportOutputPathRegistry::shared().withState([&](auto& state) { return state.acquire(Url::fileUrl((fixture.folder / "shot.png").string())); });
    EXPECT_TRUE(lease);
    ExportOutputPathRegistry::shared().withState([&](auto& state) { return state.release(*lease); });
}

TEST(DurableOutputFileUniqueCommit, CommitsWithoutReplacingNeverReplace)
{
    CommitFixture fixture;
    fixture.folder.write("movie.mp4", "old");
    auto temporary = fixture.writtenTemporary("movie.mp4", "new");
    EXPECT_THROW(Output::commitTemporaryFileWithoutReplacing(temporary, fixture.folder / "movie.mp4", FileSystem::real(), fixture.defaults,
                     {}, nullptr),
        PosixError);
    EXPECT_EQ(test::readFile(fixture.folder / "movie.mp4"), "old");
    EXPECT_THROW(Output::commitTemporaryFileWithoutReplacing(temporary, fixture.folder / "other.mp4", FileSystem::real(), fixture.defaults,
                     [] { throw ExportError::invalidOutputDestination(); }, nullptr),
        ExportError);
    EXPECT_FALSE(std::filesystem::exists(fixture.folder / "other.mp4"));
    EXPECT_EQ(Output::commitTemporaryFileWithoutReplacing(temporary, fixture.folder / "other.mp4", FileSystem::real(), fixture.defaults, {}, nullptr),
        fixture.folder / "other.mp4");
    EXPECT_EQ(test::readFile(fixture.folder / "other.mp4"), "new");
}

TEST(DurableOutputFileUniqueCommit, FileExistsErrorsAreRecognisedAlsoUnderneath)
{
    auto exists = std::make_shared<PosixError>(EEXIST, "rename");
    struct Case {
        const char* name;
        std::shared_ptr<std::exception> error;
        bool fileExists;
    };
    for (const auto& testCase : std::vector<Case> {
             { "EEXIST", exists, true },
             { "file error 516", std::make_shared<FileError>(FileError::Code::fileWriteFileExists), true },
             { "EEXIST underneath", std::make_shared<FileError>(FileError::Code::fileWriteUnknown, "", exists), true },
             { "ENOSPC", std::make_shared<PosixError>(ENOSPC, "rename"), false },
             { "file error numbered like EEXIST", std::make_shared<FileError>(FileError::Code::fileWriteUnknown), false },
             { "foreign", std::make_shared<std::runtime_error>("exists"), false },
         }) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(Output::isFileExistsError(*testCase.error), testCase.fileExists);
    }
}

TEST(DurableOutputFileUniqueCommit, APreviousItemLeftBehindIsRestoredOrReported)
{
    test::TemporaryDirectory folder;
    auto output = folder / "report.pdf";
    auto recovery = folder.write("recovery-item", "previous");
    FileError failure(FileError::Code::fileWriteUnknown);
    failure.setOriginalItemLocation(recovery);

    folder.write("report.pdf", "half-written");
    EXPECT_EQ(Output::restoreOriginalItemAfterFailedReplacementIfNeeded(failure, output, FileSystem::real()), recovery);
    EXPECT_EQ(test::readFile(recovery), "previous");
    EXPECT_EQ(test::readFile(output), "half-written");

    std::filesystem::remove(output);
    EXPECT_FALSE(Output::restoreOriginalItemAfterFailedReplacementIfNeeded(failure, output, FileSystem::real()));
    EXPECT_EQ(test::readFile(output), "previous");
    EXPECT_FALSE(std::filesystem::exists(recovery));

    EXPECT_FALSE(Output::restoreOriginalItemAfterFailedReplacementIfNeeded(failure, output, FileSystem::real()));
    EXPECT_FALSE(Output::restoreOriginalItemAfterFailedReplacementIfNeeded(PosixError(EIO, "replace"), output, FileSystem::real()));
}

}
