#include "app/storage/durable/DurableOutputFile.h"
#include "app/storage/durable/ExportError.h"
#include "app/storage/tests/RegularCommitMoments.h"
#include "platform/fs/FileError.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <sys/acl.h>
#include <sys/stat.h>

namespace durableOutputFileCleanupClaimTests {

using namespace kestrovane;
namespace Output = DurableOutputFile;

namespace {

// An output folder holding a displaced file under its recovery name, with its recorded version.
struct ClaimFixture {
    test::TemporaryDirectory folder;
    FileDescriptor directory = Output::openRegularCommitDirectory(folder.path(), FileSystem::real());
    std::string name = ".kestrovane-output-recovery-1.mp4";
    RegularCommitFileVersion expected;
    std::filesystem::path claimURL;

    ClaimFixture()
    {
        folder.write(name, "the old movie");
        expected = *Output::regularEntryVersion(name, directory.get(), true, FileSystem::real());
        claimURL = Output::makeRegularCleanupClaimURL(name, directory.get(), folder.path(), FileSystem::real());
    }

    std::filesystem::path holding() const { return claimURL.parent_path(); }
    std::filesystem::path source() const { return std::filesystem::canonical(folder.path()) / name; }

    void remove(FileSystem& fileSystem = FileSystem::real())
    {
        Output::removeQuarantinedRegularFile(name, expected, claimURL, directory.get(), folder.path(), fileSystem);
    }

    // The moments of this fixture's removal through the file system.
    test::CleanupClaimMoments moments(test::CallHookFileSystem& fileSystem) const
    {
        return { fileSystem, [name = name](std::string_view made) { return made == name; } };
    }

    // The removal's claim error, checked to carry the given underlying error type.
    template<typename Underlying>
    std::pair<RegularCleanupClaimError, Underlying> refusal()
    {
        try {
            remove();
        } catch (const RegularCleanupClaimError& error) {
            try {
                std::rethrow_exception(error.underlyingError());
            } catch (const Underlying& underlying) {
                return { error, underlying };
            }
        }
        throw std::runtime_error("the removal was not refused as expected");
    }
};

}

TEST(DurableOutputFileCleanupClaim, TheRecordedFileIsClaimedProvedAndRemoved)
{
    ClaimFixture fixture;
    EXPECT_EQ(fixture.claimURL.filename(), "artifact");
    EXPECT_TRUE(fixture.holding().filename().string().starts_with(".kestrovane-cleanup-"));
    EXPECT_EQ(fixture.holding().parent_path(), std::filesystem::canonical(fixture.folder.path()));
    fixture.remove();
    EXPECT_FALSE(std::filesystem::exists(fixture.source()));
    EXPECT_FALSE(std::filesystem::exists(fixture.holding()));

    // Already gone and nothing claimed: nothing to do, nothing left behind.
    EXPECT_NO_THROW(fixture.remove());
    EXPECT_FALSE(std::filesystem::exists(fixture.holding()));
}

TEST(DurableOutputFileCleanupClaim, AForeignFileAtTheNameIsNeverMoved)
{
    ClaimFixture fixture;
    std::filesystem::remove(fixture.source());
    fixture.folder.write(fixture.name, "somebody else's file");
    auto [error, underlying] = fixture.refusal<FileError>();
    EXPECT_EQ(underlying.fileCode(), FileError::Code::fileWriteUnknown);
    ASSERT_FALSE(error.recoveryURLs().empty());
    EXPECT_EQ(error.recoveryURLs().front(), fixture.source());
    EXPECT_EQ(test::readFile(fixture.source()), "somebody else's file");
    EXPECT_FALSE(std::filesystem::exists(fixture.holding()));
}

TEST(DurableOutputFileCleanupClaim, AClaimedFileThatDiffersGoesBack)
{
    ClaimFixture fixture;
    std::filesystem::create_directory(fixture.holding());
    ::chmod(fixture.holding().c_str(), 0700);
    std::filesystem::remove(fixture.source());
    test::writeFile(fixture.claimURL, "a different file");
    auto [error, underlying] = fixture.refusal<FileError>();
    EXPECT_EQ(underlying.fileCode(), FileError::Code::fileWriteUnknown);
    EXPECT_EQ(test::readFile(fixture.source()), "a different file");
    EXPECT_FALSE(std::filesystem::exists(fixture.holding()));
    EXPECT_EQ(error.recoveryURLs(), std::vector<std::filesystem::path> { fixture.source() });
}

TEST(DurableOutputFileCleanupClaim, AnInterruptedClaimIsFinishedByTheNextCall)
{
    ClaimFixture fixture;
    std::filesystem::create_directory(fixture.holding());
    ::chmod(fixture.holding().c_str(), 0700);
    std::filesystem::rename(fixture.source(), fixture.claimURL);
    fixture.remove();
    EXPECT_FALSE(std::filesystem::exists(fixture.holding()));
    EXPECT_FALSE(std::filesystem::exists(fixture.source()));
}

TEST(DurableOutputFileCleanupClaim, AFileReplacedJustBeforeTheUnlinkIsPutBack)
{
    ClaimFixture fixture;
    test::CallHookFileSystem fileSystem;
    fixture.moments(fileSystem).beforeTheUnlink([&] { fixture.folder.write(fixture.name, "a new file appeared"); });
    try {
        fixture.remove(fileSystem);
        FAIL() << "a file appearing at the name must stop the removal";
    } catch (const RegularCleanupClaimError& error) {
        EXPECT_EQ(error.recoveryURLs().front(), fixture.source());
    }
    EXPECT_EQ(test::readFile(fixture.source()), "a new file appeared");
    EXPECT_EQ(test::readFile(fixture.claimURL), "the old movie");
}

TEST(DurableOutputFileCleanupClaim, UnsafeHoldingFoldersAreRefusedWithNothingMoved)
{
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& holding)> arrange;
        std::optional<int> posixError; // else file error 513
    };
    const std::vector<Case> cases {
        { "readable by others", [](const auto& holding) { std::filesystem::create_directory(holding); ::chmod(holding.c_str(), 0755); }, std::nullopt },
        { "another owner", [](const auto& holding) {
             std::filesystem::create_directory(holding);
             ::chmod(holding.c_str(), 0700);
             ASSERT_EQ(::chown(holding.c_str(), 12345, 12345), 0);
         }, std::nullopt },
        { "a link", [](const auto& holding) { std::filesystem::create_directory_symlink("/tmp", holding); }, ENOTDIR },
        { "an access list", [](const auto& holding) {
             std::filesystem::create_directory(holding);
             ::chmod(holding.c_str(), 0700);
             acl_t acl = acl_from_text("u::rwx,u:12345:r-x,g::---,m::r-x,o::---");
             bool applied = acl_set_file(holding.c_str(), ACL_TYPE_ACCESS, acl) == 0;
             acl_free(acl);
             if (!applied)
                 GTEST_SKIP() << "no ACL support";
         }, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ClaimFixture fixture;
        testCase.arrange(fixture.holding());
        if (::testing::Test::IsSkipped())
            return;
        try {
            fixture.remove();
            ADD_FAILURE() << "the holding folder must be refused";
        } catch (const RegularCleanupClaimError& error) {
            try {
                std::rethrow_exception(error.underlyingError());
            } catch (const PosixError& posix) {
                EXPECT_EQ(testCase.posixError, posix.errorNumber());
            } catch (const FileError& file) {
                EXPECT_FALSE(testCase.posixError);
                EXPECT_EQ(file.fileCode(), FileError::Code::fileWriteNoPermission);
            }
        }
        EXPECT_EQ(test::readFile(fixture.source()), "the old movie");
    }
}

TEST(DurableOutputFileCleanupClaim, AnExtraEntryKeepsTheHoldingFolder)
{
    ClaimFixture fixture;
    test::CallHookFileSystem fileSystem;
    fixture.moments(fileSystem).beforeTheUnlink([&] { test::writeFile(fixture.holding() / "extra", ""); });
    try {
        fixture.remove(fileSystem);
        FAIL() << "a holding folder with another entry cannot be removed";
    } catch (const RegularCleanupClaimError& error) {
        try {
            std::rethrow_exception(error.underlyingError());
        } catch (const PosixError& posix) {
            EXPECT_EQ(posix.errorNumber(), ENOTEMPTY);
        }
        EXPECT_EQ(error.recoveryURLs(), std::vector<std::filesystem::path> { fixture.holding() });
    }
    EXPECT_FALSE(std::filesystem::exists(fixture.source()));
}

TEST(DurableOutputFileCleanupClaim, MalformedClaimsAreRefusedBeforeAnythingIsTouched)
{
    ClaimFixture fixture;
    auto folder = std::filesystem::canonical(fixture.folder.path());
    for (const auto& claim : std::vector<std::filesystem::path> {
             folder / ".kestrovane-cleanup-not-a-uuid" / "artifact",
             fixture.holding() / "other",
             fixture.folder / "sub" / fixture.holding().filename() / "artifact" }) {
        SCOPED_TRACE(claim.string());
        EXPECT_THROW(Output::removeQuarantinedRegularFile(fixture.name, fixture.expected, claim, fixture.directory.get(), fixture.folder.path(),
                         FileSystem::real()),
            ExportError);
    }
    auto folderVersion = fixture.expected;
    folderVersion.identity.fileType = S_IFDIR;
    EXPECT_THROW(Output::removeQuarantinedRegularFile(fixture.name, folderVersion, fixture.claimURL, fixture.directory.get(), fixture.folder.path(),
                     FileSystem::real()),
        FileError);
    EXPECT_THROW(Output::makeRegularCleanupClaimURL("..", fixture.directory.get(), fixture.folder.path(), FileSystem::real()), ExportError);
    EXPECT_FALSE(std::filesystem::exists(fixture.holding()));
    EXPECT_EQ(test::readFile(fixture.source()), "the old movie");
}

}
