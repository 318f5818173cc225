#include "app/storage/durable/DurableOutputFile.h"
#include "app/storage/durable/ExportError.h"
#include "app/storage/tests/RegularCommitFixture.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/fs/FileError.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "platform/log/Log.h"
#include "tests/support/FaultInjectingFileSystem.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace durableOutputFileRegularCommitTests {

using namespace kestrovane;
namespace Output = DurableOutputFile;
using test::CommitFixture;
using test::inodeOf;

namespace {

template<typename Action>
ExportError exportErrorOf(Action&& action)
{
    try {
        action();
    } catch (const ExportError& error) {
        return error;
    }
    throw std::runtime_error("no export error");
}

// Reports an output file as dataless once armed, as a file evicted to the cloud would read.
class EvictingFileSystem : public FileSystem {
public:
    std::uint64_t inode = 0;
    bool armed = false;

protected:
    std::uint32_t injectedFlags(const FileStatus& status) override { return armed && status.inode == inode ? FileFlags::dataless : 0; }
};

}

TEST(DurableOutputFileRegularCommit, ANewOutputIsPublishedByOneRenameWithoutJournal)
{
    CommitFixture fixture;
    auto temporary = fixture.temporaryWith("movie.mp4", "frames");
    auto inode = inodeOf(temporary);
    auto result = fixture.commit(temporary, "movie.mp4");
    EXPECT_EQ(result.outputURL, fixture.outputs / "movie.mp4");
    EXPECT_FALSE(result.recoveryWarning);
    EXPECT_EQ(inodeOf(fixture.outputs / "movie.mp4"), inode);
    EXPECT_EQ(fixture.namesInOutputs(), std::vector<std::string> { "movie.mp4" });
    EXPECT_FALSE(std::filesystem::exists(fixture.journalFile()));
    EXPECT_FALSE(fixture.defaults.value(Output::pendingTemporaryPathsKey));
}

TEST(DurableOutputFileRegularCommit, AReplacementKeepsTheOldFileUntilTheNewOneIsProved)
{
    CommitFixture fixture;
    test::writeFile(fixture.outputs / "movie.mp4", "old frames");
    std::vector<std::string> recoveryNamesSeen;
    auto watch = [&] { recoveryNamesSeen.push_back(fixture.recoveryNames().at(0)); };
    for (const char* content : { "new frames", "newer frames" }) {
        auto temporary = fixture.temporaryWith("movie.mp4", content);
        auto result = fixture.commitActingAt(temporary, "movie.mp4", "displaced", watch);
        EXPECT_FALSE(result.recoveryWarning);
        EXPECT_EQ(test::readFile(fixture.outputs / "movie.mp4"), content);
    }
    ASSERT_EQ(recoveryNamesSeen.size(), 2u);
    EXPECT_NE(recoveryNamesSeen[0], recoveryNamesSeen[1]);
    EXPECT_TRUE(recoveryNamesSeen[0].ends_with(".mp4"));
    EXPECT_EQ(fixture.namesInOutputs(), std::vector<std::string> { "movie.mp4" });
    EXPECT_TRUE(fixture.sharedJournal->recordsSnapshot().empty());
    EXPECT_FALSE(fixture.defaults.value(Output::pendingTemporaryPathsKey));
}

TEST(DurableOutputFileRegularCommit, ADatalessOutputMustBeDownloadedFirst)
{
    for (bool lateEviction : { false, true }) {
        SCOPED_TRACE(lateEviction ? "seen by its flags after the check" : "seen at the start");
        CommitFixture fixture;
        test::writeFile(fixture.outputs / "movie.mp4", "in the cloud");
        auto temporary = fixture.temporaryWith("movie.mp4", "new");
        EvictingFileSystem fileSystem;
        fileSystem.inode = inodeOf(fixture.outputs / "movie.mp4");
        fileSystem.armed = !lateEviction;
        auto error = exportErrorOf([&] { fixture.commit(temporary, "movie.mp4", fileSystem, [&] { fileSystem.armed = true; }); });
        EXPECT_EQ(error.kind(), ExportError::Kind::outputNotDownloaded);
        EXPECT_EQ(test::readFile(fixture.outputs / "movie.mp4"), "in the cloud");
        EXPECT_TRUE(std::filesystem::exists(temporary));
    }
}

TEST(DurableOutputFileRegularCommit, PreparationFailuresChangeNothing)
{
    struct Case {
        const char* name;
        std::function<void(CommitFixture&)> arrange;
        std::function<void(CommitFixture&)> duringValidation;
        std::function<void(const std::exception&)> check;
    };
    auto invalidDestination = [](const std::exception& error) {
        auto exportError = dynamic_cast<const ExportError*>(&error);
        ASSERT_TRUE(exportError) << error.what();
        EXPECT_EQ(exportError->kind(), ExportError::Kind::invalidOutputDestination);
    };
    const std::vector<Case> cases {
        { "validation refuses", [](CommitFixture&) {}, [](CommitFixture&) { throw std::runtime_error("the export was cancelled"); },
            [](const std::exception& error) { EXPECT_STREQ(error.what(), "the export was cancelled"); } },
        { "output folder replaced", [](CommitFixture&) {}, [](CommitFixture& f) {
             std::filesystem::rename(f.outputs, f.folder / "moved");
             std::filesystem::create_directory(f.outputs);
         }, invalidDestination },
        { "output folder moved away", [](CommitFixture&) {}, [](CommitFixture& f) { std::filesystem::rename(f.outputs, f.folder / "moved"); },
            [](const std::exception& error) {
                auto posix = dynamic_cast<const PosixError*>(&error);
                ASSERT_TRUE(posix) << error.what();
                EXPECT_EQ(posix->errorNumber(), ENOENT);
            } },
        { "folder at the output name", [](CommitFixture& f) { std::filesystem::create_directory(f.outputs / "movie.mp4"); },
            [](CommitFixture&) {}, invalidDestination },
        { "link at the output name", [](CommitFixture& f) { std::filesystem::create_symlink(f.folder / "elsewhere", f.outputs / "movie.mp4"); },
            [](CommitFixture&) {}, invalidDestination },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CommitFixture fixture;
        testCase.arrange(fixture);
        auto temporary = fixture.temporaryWith("movie.mp4", "new", true);
        test::FaultInjectingFileSystem fileSystem;
        bool thrown = false;
        try {
            fixture.commit(temporary, "movie.mp4", fileSystem, [&] { testCase.duringValidation(fixture); });
        } catch (const std::exception& error) {
            thrown = true;
            testCase.check(error);
        }
        EXPECT_TRUE(thrown);
        EXPECT_EQ(fileSystem.calls(FileCall::sync), 0);
        EXPECT_EQ(test::readFile(temporary), "new");
        EXPECT_FALSE(std::filesystem::exists(fixture.journalFile()));
    }
}

TEST(DurableOutputFileRegularCommit, AnOutputThatAppearsDuringTheCommitIsNeverReplaced)
{
    CommitFixture fixture;
    auto temporary = fixture.temporaryWith("movie.mp4", "new");
    auto error = exportErrorOf([&] { fixture.commit(temporary, "movie.mp4", FileSystem::real(), [&] {
        test::writeFile(fixture.outputs / "movie.mp4", "another program's file");
    }); });
    EXPECT_EQ(error.kind(), ExportError::Kind::outputRecoveryRequired);
    EXPECT_EQ(test::readFile(fixture.outputs / "movie.mp4"), "another program's file");
    EXPECT_EQ(error.paths(), (std::vector<std::string> { (fixture.outputs / "movie.mp4").string(), temporary.string() }));
    EXPECT_FALSE(error.unverifiedDestination());
}

TEST(DurableOutputFileRegularCommit, WithoutExclusiveRenamesNewFilesFallBackAndReplacementsAreRefused)
{
    CommitFixture fixture;
    test::FaultInjectingFileSystem noExclusiveRename;
    noExclusiveRename.fail(FileCall::renameNoReplace, EINVAL, -1);

    auto fresh = fixture.temporaryWith("new.png", "pixels");
    EXPECT_EQ(fixture.commit(fresh, "new.png", noExclusiveRename).outputURL, fixture.outputs / "new.png");
    EXPECT_EQ(test::readFile(fixture.outputs / "new.png"), "pixels");

    test::writeFile(fixture.outputs / "old.png", "old pixels");
    auto replacement = fixture.temporaryWith("old.png", "new pixels");
    auto error = exportErrorOf([&] { fixture.commit(replacement, "old.png", noExclusiveRename); });
    EXPECT_EQ(error.kind(), ExportError::Kind::overwriteUnsupportedOnVolume);
    EXPECT_EQ(test::readFile(fixture.outputs / "old.png"), "old pixels");
    EXPECT_TRUE(fixture.sharedJournal->recordsSnapshot().empty());
    EXPECT_TRUE(fixture.recoveryNames().empty());
    auto pending = fixture.defaults.arrayValue(Output::pendingTemporaryPathsKey);
    ASSERT_TRUE(pending);
    EXPECT_EQ(*pending->front().as<std::string>(), replacement.string());
}

TEST(DurableOutputFileRegularCommit, ANameTakenWhileTheOldFileIsAsideKeepsBoth)
{
    CommitFixture fixture;
    test::writeFile(fixture.outputs / "movie.mp4", "old frames");
    auto temporary = fixture.temporaryWith("movie.mp4", "new frames");
    auto error = exportErrorOf([&] {
        fixture.commitActingAt(temporary, "movie.mp4", "displacedRecorded", [&] { test::writeFile(fixture.outputs / "movie.mp4", "squatter"); });
    });
    EXPECT_EQ(error.kind(), ExportError::Kind::outputRecoveryRequired);
    EXPECT_EQ(test::readFile(fixture.outputs / "movie.mp4"), "squatter");
    auto recovery = fixture.recoveryNames();
    ASSERT_EQ(recovery.size(), 1u);
    EXPECT_EQ(test::readFile(fixture.outputs / recovery[0]), "old frames");
    EXPECT_NE(std::find(error.paths().begin(), error.paths().end(), (fixture.outputs / recovery[0]).string()), error.paths().end());
    EXPECT_EQ(test::readFile(temporary), "new frames");
    EXPECT_FALSE(error.unverifiedDestination());
}

TEST(DurableOutputFileRegularCommit, AFailedCleanupStillSavesWithAWarning)
{
    CommitFixture fixture;
    test::writeFile(fixture.outputs / "movie.mp4", "old frames");
    auto temporary = fixture.temporaryWith("movie.mp4", "new frames");
    auto result = fixture.commitActingAt(temporary, "movie.mp4", "claimRecorded",
        [&] { test::writeFile(fixture.outputs / fixture.recoveryNames().at(0), "changed behind our back"); });
    EXPECT_EQ(test::readFile(result.outputURL), "new frames");
    ASSERT_TRUE(result.recoveryWarning);
    EXPECT_EQ(result.recoveryWarning->code, "cleanup_incomplete");
    EXPECT_EQ(result.recoveryWarning->journalPath, fixture.journalFile().string());
    auto paths = result.recoveryWarning->recoveryPaths;
    EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end()));
    EXPECT_EQ(paths, std::vector<std::string> { (fixture.outputs / fixture.recoveryNames().at(0)).string() });
    auto records = fixture.sharedJournal->recordsSnapshot();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].phase, DurableTemporaryRecord::Phase::cleanupPending);
    EXPECT_TRUE(records[0].cleanupClaimPath);
}

TEST(DurableOutputFileRegularCommit, ATemporaryNameStillPresentAfterPublishingFailsTheFinish)
{
    CommitFixture fixture;
    auto temporary = fixture.temporaryWith("movie.mp4", "frames");
    std::vector<LogRecord> records;
    ScopedLogCapture capture([&](const LogRecord& record) { records.push_back(record); });
    auto error = exportErrorOf([&] {
        fixture.commitActingAt(temporary, "movie.mp4", "published", [&] { std::filesystem::create_hard_link(fixture.outputs / "movie.mp4", temporary); });
    });
    EXPECT_EQ(error.kind(), ExportError::Kind::outputRecoveryRequired);
    EXPECT_EQ(error.unverifiedDestination(), (fixture.outputs / "movie.mp4").string());
    EXPECT_EQ(error.paths(), std::vector<std::string> { (fixture.outputs / "movie.mp4").string() });
    bool logged = false;
    for (const auto& record : records) {
        if (record.message == "Regular output publication validation failed")
            logged = record.renderedText().find("temporaryPresent=true") != std::string::npos;
    }
    EXPECT_TRUE(logged);
}

TEST(DurableOutputFileRegularCommit, ARollbackMovesOnlyTheFileItExpects)
{
    test::TemporaryDirectory folder;
    auto directory = Output::openRegularCommitDirectory(folder.path(), FileSystem::real());
    folder.write(".kestrovane-output-recovery-X", "old");
    auto identity = *Output::regularEntryIdentity(".kestrovane-output-recovery-X", directory.get(), FileSystem::real());
    auto other = identity;
    other.inode += 1;
    auto kept = Output::rollbackRegularDestination(".kestrovane-output-recovery-X", other, "out", directory.get(), folder.path(), FileSystem::real());
    EXPECT_EQ(kept, std::filesystem::canonical(folder.path()) / ".kestrovane-output-recovery-X");
    EXPECT_FALSE(std::filesystem::exists(folder / "out"));
    EXPECT_FALSE(Output::rollbackRegularDestination(".kestrovane-output-recovery-X", identity, "out", directory.get(), folder.path(), FileSystem::real()));
    EXPECT_EQ(test::readFile(folder / "out"), "old");
}

TEST(DurableOutputFileRegularCommit, RecoveryNamesAreFreshAndBounded)
{
    EXPECT_NE(Output::regularRecoveryName("/out/a.mp4"), Output::regularRecoveryName("/out/a.mp4"));
    EXPECT_EQ(Output::regularRecoveryName("/out/notes").size(), Output::regularRecoveryNamePrefix.size() + 36);
    CommitFixture fixture;
    // The temporary's own name still fits; the recovery name, eight bytes longer, does not.
    std::string longName = "x." + std::string(192, 'e');
    test::writeFile(fixture.outputs / longName, "old");
    auto temporary = fixture.temporaryWith(longName, "new");
    try {
        fixture.commit(temporary, longName);
        FAIL() << "a recovery name that long cannot exist";
    } catch (const FileError& error) {
        EXPECT_EQ(error.fileCode(), FileError::Code::fileWriteInvalidFileName);
    }
    EXPECT_FALSE(std::filesystem::exists(fixture.journalFile()));
    EXPECT_EQ(test::readFile(fixture.outputs / longName), "old");
}

TEST(DurableOutputFileRegularCommit, ACommitStoppedHalfWayLeavesItsRecordAndTheOldFile)
{
    CommitFixture fixture;
    test::writeFile(fixture.outputs / "movie.mp4", "old frames");
    auto temporary = fixture.temporaryWith("movie.mp4", "new frames");
    pid_t child = ::fork();
    if (child == 0) {
        try {
            fixture.commitActingAt(temporary, "movie.mp4", "displaced", [] { ::_exit(0); });
        } catch (...) {
        }
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    auto records = fixture.sharedJournal->recordsSnapshot();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].phase, DurableTemporaryRecord::Phase::renamePrepared);
    EXPECT_FALSE(std::filesystem::exists(fixture.outputs / "movie.mp4"));
    auto recovery = fixture.recoveryNames();
    ASSERT_EQ(recovery.size(), 1u);
    EXPECT_EQ(test::readFile(fixture.outputs / recovery[0]), "old frames");
    EXPECT_EQ(records[0].recoveryPath, (fixture.outputs / recovery[0]).string());
}

TEST(DurableOutputFileRegularCommit, BackgroundChecksAnswerCancelledCallersWithCancellation)
{
    test::TemporaryDirectory folder;
    std::stop_source cancelled;
    cancelled.request_stop();
    int checks = 0;
    auto counting = [&](const std::filesystem::path&) { ++checks; };
    EXPECT_THROW(Output::validateRegularFileDestinationInBackground(folder / "a.mp4", cancelled.get_token(), counting), OperationCancelledError);
    EXPECT_EQ(checks, 0);

    std::stop_source caller;
    EXPECT_THROW(Output::validateRegularFileDestinationInBackground(folder / "a.mp4", caller.get_token(),
                     [&](const std::filesystem::path&) { caller.request_stop(); }),
        OperationCancelledError);
    EXPECT_THROW(Output::validateRegularFileDestinationInBackground(folder / "a.mp4", std::stop_source().get_token(),
                     [](const std::filesystem::path&) { throw ExportError::invalidOutputDestination(); }),
        ExportError);
    std::filesystem::create_directory(folder / "folder.mp4");
    EXPECT_THROW(Output::validateRegularFileDestinationInBackground(folder / "folder.mp4", std::stop_source().get_token()), ExportError);
    EXPECT_NO_THROW(Output::validateRegularFileDestinationInBackground(folder / "free.mp4", std::stop_source().get_token()));
}

TEST(DurableOutputFileRegularCommit, BackgroundChecksRunAwayFromTheCallersThread)
{
    test::TemporaryDirectory folder;
    std::thread::id checkThread;
    Output::validateRegularFileDestinationInBackground(folder / "a.mp4", std::stop_source().get_token(),
        [&](const std::filesystem::path&) { checkThread = std::this_thread::get_id(); });
    EXPECT_NE(checkThread, std::thread::id());
    EXPECT_NE(checkThread, std::this_thread::get_id());
}

TEST(DurableOutputFileRegularCommit, BackgroundChecksThatNeverRanAnswerWithCancellation)
{
    test::TemporaryDirectory folder;
    int checks = 0;
    auto dropping = [](std::function<void()>) {};
    EXPECT_THROW(Output::validateRegularFileDestinationInBackground(folder / "a.mp4", std::stop_source().get_token(),
                     [&](const std::filesystem::path&) { ++checks; }, dropping),
        OperationCancelledError);
    EXPECT_EQ(checks, 0);
}

TEST(DurableOutputFileRegularCommit, TheRecoveryReportLeavesOutOnlyEntriesProvedAbsent)
{
    test::TemporaryDirectory folder;
    auto base = std::filesystem::canonical(folder.path());
    auto directory = Output::openRegularCommitDirectory(base, FileSystem::real());
    folder.write("present", "kept");
    folder.write("plain-file", "not a folder");
    UserDefaults defaults { folder / "defaults.json" };
    // A name longer than any the file system allows cannot be inspected (ENAMETOOLONG), which says
    // nothing about what is there; a missing name (ENOENT) and a path through a regular file
    // (ENOTDIR) prove that nothing is.
    const std::string tooLong(300, 'n');
    std::vector<LogRecord> records;
    ExportError error = ExportError::invalidOutputDestination();
    {
        ScopedLogCapture capture([&](const LogRecord& record) { records.push_back(record); });
        error = Output::regularCommitRecoveryError(base / "temporary", "temporary", directory.get(), tooLong, directory.get(), base,
            std::string("missing-recovery"), { base / "missing", base / "plain-file" / "child", base / "present", base / tooLong / "child" }, defaults,
            std::runtime_error("cause"), true, FileSystem::real());
    }
    EXPECT_EQ(error.kind(), ExportError::Kind::outputRecoveryRequired);
    EXPECT_EQ(error.paths(), (std::vector<std::string> { (base / tooLong).string(), (base / "present").string(), (base / tooLong / "child").string() }));
    EXPECT_EQ(error.unverifiedDestination(), (base / tooLong).string());
    int uninspectable = 0;
    for (const auto& record : records) {
        if (record.message == "Could not inspect a commit entry; keeping it in the report") {
            ++uninspectable;
            EXPECT_NE(record.renderedText().find("code=" + std::to_string(ENAMETOOLONG)), std::string::npos) << record.renderedText();
        }
    }
    EXPECT_EQ(uninspectable, 2);
}

}
