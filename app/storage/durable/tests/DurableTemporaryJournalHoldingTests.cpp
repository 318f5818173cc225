#include "app/storage/durable/DurableTemporaryJournal.h"
#include "platform/fs/FileError.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <sys/acl.h>
#include <sys/stat.h>

namespace durableTemporaryJournalHoldingTests {

using namespace kestrovane;
using Journal = DurableTemporaryJournal;

namespace {

FileSystem& fs()
{
    return FileSystem::real();
}

std::optional<FileError::Code> fileErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const FileError& error) {
        return error.fileCode();
    }
    return std::nullopt;
}

std::optional<int> posixErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const PosixError& error) {
        return error.errorNumber();
    }
    return std::nullopt;
}

}

TEST(DurableTemporaryJournalHolding, FreshNamesAndTheStructuralRule)
{
    auto holding = Journal::freshSecureCleanupHoldingDirectoryURL("/out/item.mov");
    EXPECT_EQ(holding.parent_path(), "/out");
    EXPECT_EQ(holding.filename().string().size(), 56u);
    EXPECT_TRUE(holding.filename().string().starts_with(".kestrovane-cleanup-"));

    struct Case {
        const char* claim;
        bool valid;
    };
    for (const auto& testCase : std::vector<Case> {
             { "/out/.kestrovane-cleanup-6F9619FF-8B86-D011-B42D-00C04FC964FF/artifact", true },
             { "/out/.kestrovane-cleanup-anything/artifact", true },
             { "/out/./.kestrovane-cleanup-x/artifact/", true },
             { "/out/.kestrovane-cleanup-x/Artifact", false },
             { "/out/.kestrovane-cleanup-x/artifact.mov", false },
             { "/elsewhere/.kestrovane-cleanup-x/artifact", false },
             { "/out/.kestrovane-other-x/artifact", false },
         }) {
        SCOPED_TRACE(testCase.claim);
        EXPECT_EQ(Journal::cleanupClaimPathIsStructurallyValid(testCase.claim, "/out/item.mov"), testCase.valid);
    }
}

TEST(DurableTemporaryJournalHolding, OnlyAPrivateFolderOfOursPassesValidation)
{
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> arrange;
        bool passes;
    };
    const std::vector<Case> cases {
        { "0700", [](const auto&) {}, true },
        { "sticky 01700", [](const auto& path) { ::chmod(path.c_str(), 01700); }, true },
        { "0750", [](const auto& path) { ::chmod(path.c_str(), 0750); }, false },
        { "another owner", [](const auto& path) { ASSERT_EQ(::chown(path.c_str(), 12345, 12345), 0); }, false },
        { "an access list", [](const auto& path) {
             acl_t acl = acl_from_text("u::rwx,u:12345:r-x,g::---,m::r-x,o::---");
             bool applied = acl_set_file(path.c_str(), ACL_TYPE_ACCESS, acl) == 0;
             acl_free(acl);
             if (!applied)
                 GTEST_SKIP() << "no ACL support";
         }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::TemporaryDirectory folder;
        auto holding = Journal::freshSecureCleanupHoldingDirectoryURL(folder / "item");
        Journal::createSecureCleanupHoldingDirectory(holding, fs());
        testCase.arrange(holding);
        if (::testing::Test::IsSkipped())
            return;
        auto error = fileErrorOf([&] { Journal::openValidatedSecureCleanupHoldingDirectory(holding, fs()); });
        EXPECT_EQ(!error, testCase.passes);
        if (error) {
            EXPECT_EQ(*error, FileError::Code::fileWriteNoPermission);
        }
    }

    test::TemporaryDirectory folder;
    auto link = folder / ".kestrovane-cleanup-link";
    std::filesystem::create_directory_symlink(folder.path(), link);
    EXPECT_TRUE(posixErrorOf([&] { Journal::openValidatedSecureCleanupHoldingDirectory(link, fs()); }));
}

TEST(DurableTemporaryJournalHolding, CreationEmptinessAndRemoval)
{
    test::TemporaryDirectory folder;
    auto holding = Journal::freshSecureCleanupHoldingDirectoryURL(folder / "item");
    Journal::createSecureCleanupHoldingDirectory(holding, fs());
    EXPECT_TRUE(Journal::secureCleanupHoldingDirectoryIsEmpty(holding, fs()));
    test::writeFile(holding / ".hidden", "");
    EXPECT_FALSE(Journal::secureCleanupHoldingDirectoryIsEmpty(holding, fs()));
    EXPECT_EQ(posixErrorOf([&] { Journal::createSecureCleanupHoldingDirectory(holding, fs()); }), EEXIST);
    EXPECT_TRUE(std::filesystem::exists(holding / ".hidden"));

    EXPECT_NO_THROW(Journal::removeEmptyCleanupHoldingDirectory(holding, fs()));
    EXPECT_TRUE(std::filesystem::exists(holding));
    std::filesystem::remove(holding / ".hidden");
    Journal::removeEmptyCleanupHoldingDirectory(holding, fs());
    EXPECT_FALSE(std::filesystem::exists(holding));
    EXPECT_NO_THROW(Journal::removeEmptyCleanupHoldingDirectory(holding, fs()));

    std::filesystem::create_directory(folder / "ordinary");
    Journal::removeEmptyCleanupHoldingDirectory(folder / "ordinary", fs());
    EXPECT_TRUE(std::filesystem::exists(folder / "ordinary"));
    EXPECT_EQ(fileErrorOf([&] { Journal::createSecureCleanupHoldingDirectory(folder / "ordinary-2", fs()); }), FileError::Code::fileWriteNoPermission);
    EXPECT_FALSE(std::filesystem::exists(folder / "ordinary-2"));
}

TEST(DurableTemporaryJournalHolding, ItemsMoveOnlyIntoTheRecordedHoldingFolder)
{
    test::TemporaryDirectory folder;
    auto item = folder.write("item.mov", "data");
    auto holding = Journal::freshSecureCleanupHoldingDirectoryURL(item);
    auto claim = holding / Journal::cleanupClaimName;
    Journal::createSecureCleanupHoldingDirectory(holding, fs());
    auto identity = DurableTemporaryIdentity::capture(holding);

    EXPECT_NO_THROW(Journal::moveArtifactIntoSecureClaimIfNeeded(claim, item, claim, std::nullopt, fs()));
    EXPECT_TRUE(std::filesystem::exists(item));
    EXPECT_EQ(fileErrorOf([&] { Journal::moveArtifactIntoSecureClaimIfNeeded(item, item, claim, std::nullopt, fs()); }),
        FileError::Code::fileWriteNoPermission);
    EXPECT_EQ(fileErrorOf([&] { Journal::moveArtifactIntoSecureClaimIfNeeded(folder / "other", item, claim, identity, fs()); }),
        FileError::Code::fileWriteNoPermission);
    auto otherIdentity = *identity;
    otherIdentity.inode += 1;
    EXPECT_EQ(fileErrorOf([&] { Journal::moveArtifactIntoSecureClaimIfNeeded(item, item, claim, otherIdentity, fs()); }),
        FileError::Code::fileWriteNoPermission);
    EXPECT_TRUE(std::filesystem::exists(item));

    test::writeFile(claim, "squatter");
    EXPECT_EQ(posixErrorOf([&] { Journal::moveArtifactIntoSecureClaimIfNeeded(item, item, claim, identity, fs()); }), EEXIST);
    std::filesystem::remove(claim);
    Journal::moveArtifactIntoSecureClaimIfNeeded(item, item, claim, identity, fs());
    EXPECT_EQ(test::readFile(claim), "data");
    EXPECT_FALSE(std::filesystem::exists(item));
}

TEST(DurableTemporaryJournalHolding, ForeignDataGoesBackOnlyToAFreeName)
{
    test::TemporaryDirectory folder;
    auto item = folder / "item.mov";
    auto holding = Journal::freshSecureCleanupHoldingDirectoryURL(item);
    auto claim = holding / Journal::cleanupClaimName;
    Journal::createSecureCleanupHoldingDirectory(holding, fs());
    test::writeFile(claim, "foreign");

    test::writeFile(item, "taken meanwhile");
    EXPECT_EQ(Journal::restoreForeignClaimIfPossible(claim, item, fs()), claim);
    EXPECT_EQ(test::readFile(claim), "foreign");

    std::filesystem::remove(item);
    EXPECT_EQ(Journal::restoreForeignClaimIfPossible(claim, item, fs()), item);
    EXPECT_EQ(test::readFile(item), "foreign");
    EXPECT_FALSE(std::filesystem::exists(holding));
}

}
