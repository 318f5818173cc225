#include "app/storage/history/tests/HistoryFixture.h"

#include "app/storage/history/ScreenshotError.h"
#include "platform/fs/PosixError.h"
#include "platform/fs/UserTrash.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace screenshotHistoryRemovalTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

bool isSaveFailure(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const ScreenshotError& error) {
        return error.kind() == ScreenshotError::Kind::saveFailed;
    }
    return false;
}

class ScreenshotHistoryRemoval : public ::testing::Test, protected HistoryFixture {
protected:
    ScreenshotHistoryRemoval() { std::filesystem::create_directories(history()); }

    std::filesystem::path shot(const std::string& name = "shot.png")
    {
        writeFile(history() / name, "png");
        return history() / name;
    }
};

}

TEST_F(ScreenshotHistoryRemoval, AnOwnedFileIsRemovedWithOrWithoutALeaseAndAGoneOneIsNoError)
{
    const auto file = shot();
    const int syncs = fileSystem.calls(FileCall::sync);
    EXPECT_TRUE(service.removeOwnedHistoryItem(file, &lease));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(fileSystem.calls(FileCall::sync) - syncs, 1) << "the removal is flushed";
    EXPECT_FALSE(service.removeOwnedHistoryItem(file, &lease));
    EXPECT_EQ(service.trashOwnedHistoryItem(file, &lease), std::nullopt);

    const auto another = shot("another.png");
    EXPECT_TRUE(service.removeOwnedHistoryItem(history() / "sub" / ".." / "another.png", nullptr));
    EXPECT_FALSE(std::filesystem::exists(another));
    EXPECT_FALSE(service.removeOwnedHistoryItem(another, nullptr));

    std::filesystem::remove(history());
    EXPECT_FALSE(service.removeOwnedHistoryItem(another, &lease));
    EXPECT_EQ(service.trashOwnedHistoryItem(another, &lease), std::nullopt);
    EXPECT_TRUE(trashed.empty());
}

TEST_F(ScreenshotHistoryRemoval, ACandidateThatIsNoDirectChildOfHistoryIsRefusedAndKept)
{
    std::filesystem::create_directories(history() / "sub");
    writeFile(history() / "sub" / "nested.png", "png");
    writeFile(storageRoot() / "beside.png", "png");
    const std::filesystem::path candidates[] = { history() / "sub" / "nested.png", storageRoot() / "beside.png", history() / ".", history() / "..",
        history(), history() / "", "shot.png" };
    shot();
    for (const auto& candidate : candidates) {
        SCOPED_TRACE(candidate);
        EXPECT_TRUE(isSaveFailure([&] { service.validatedOwnedHistoryCandidate(candidate); }));
        EXPECT_TRUE(isSaveFailure([&] { service.removeOwnedHistoryItem(candidate, &lease); }));
        EXPECT_TRUE(isSaveFailure([&] { service.trashOwnedHistoryItem(candidate, &lease); }));
    }
    EXPECT_TRUE(std::filesystem::exists(history() / "sub" / "nested.png"));
    EXPECT_TRUE(std::filesystem::exists(storageRoot() / "beside.png"));
    EXPECT_TRUE(std::filesystem::exists(history() / "shot.png"));
    EXPECT_TRUE(trashed.empty());
    EXPECT_EQ(service.validatedOwnedHistoryCandidate(history() / "." / "shot.png"), history() / "shot.png");
}

TEST_F(ScreenshotHistoryRemoval, LinksHardLinksAndFoldersAreRefusedNeverFollowed)
{
    const auto outside = folder / "outside.png";
    writeFile(outside, "png");
    std::filesystem::create_symlink(outside, history() / "link.png");
    const auto linked = shot("linked.png");
    std::filesystem::create_hard_link(linked, folder / "second.png");
    std::filesystem::create_directory(history() / "folder.png");
    ::mkfifo((history() / "pipe.png").c_str(), 0600);
    for (const std::string name : { "link.png", "linked.png", "folder.png", "pipe.png" }) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(isSaveFailure([&] { service.removeOwnedHistoryItem(history() / name, &lease); }));
        EXPECT_TRUE(isSaveFailure([&] { service.trashOwnedHistoryItem(history() / name, &lease); }));
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(history() / name)));
    }
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_TRUE(trashed.empty());
}

TEST_F(ScreenshotHistoryRemoval, AHistoryFolderThatIsALinkGivesTheFileSystemsError)
{
    const auto real = folder / "real history";
    std::filesystem::create_directory(real);
    writeFile(real / "shot.png", "png");
    std::filesystem::remove(history());
    std::filesystem::create_directory_symlink(real, history());
    try {
        service.removeOwnedHistoryItem(history() / "shot.png", &lease);
        FAIL() << "removed through a link";
    } catch (const PosixError& error) {
        // Linux answers a link opened as a folder without following it so.
        EXPECT_EQ(error.errorNumber(), ENOTDIR);
    }
    EXPECT_THROW(service.trashOwnedHistoryItem(history() / "shot.png", &lease), PosixError);
    EXPECT_TRUE(std::filesystem::exists(real / "shot.png"));
}

TEST_F(ScreenshotHistoryRemoval, ANameSwappedToAnotherFileAfterItWasOpenedIsRefused)
{
    const auto file = shot();
    writeFile(folder / "impostor.png", "impostor");
    bool armed = true;
    // The name is replaced after the open and before it is checked by name.
    fileSystem.onCall = [&](FileCall call, std::string_view name) {
        if (armed && call == FileCall::status && name == "shot.png") {
            armed = false;
            std::filesystem::rename(folder / "impostor.png", file);
        }
    };
    EXPECT_TRUE(isSaveFailure([&] { service.removeOwnedHistoryItem(file, &lease); }));
    EXPECT_EQ(readFile(file), "impostor");

    writeFile(folder / "impostor.png", "second impostor");
    armed = true;
    EXPECT_TRUE(isSaveFailure([&] { service.trashOwnedHistoryItem(file, &lease); }));
    EXPECT_EQ(readFile(file), "second impostor");
    EXPECT_TRUE(trashed.empty());
}

TEST_F(ScreenshotHistoryRemoval, ATrashThatLeavesTheFileInPlaceIsASaveFailure)
{
    const auto file = shot();
    std::vector<std::filesystem::path> asked;
    const ScreenshotService::Trash stays = [&](const std::filesystem::path& url) -> std::optional<std::filesystem::path> {
        asked.push_back(url);
        return folder / "Trash" / url.filename();
    };
    EXPECT_TRUE(isSaveFailure([&] { service.trashOwnedHistoryItem(file, &lease, stays); }));
    EXPECT_EQ(asked, std::vector<std::filesystem::path> { file });
    EXPECT_TRUE(std::filesystem::exists(file));

    const ScreenshotService::Trash refuses = [](const std::filesystem::path&) -> std::optional<std::filesystem::path> {
        throw PosixError(EACCES, "trash");
    };
    EXPECT_THROW(service.trashOwnedHistoryItem(file, &lease, refuses), PosixError);
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(ScreenshotHistoryRemoval, TheFreedesktopTrashGivesTheFilesNewPath)
{
    const auto file = shot();
    const auto inTrash = service.trashOwnedHistoryItem(file, &lease, moveItemToUserTrash);
    ASSERT_TRUE(inTrash);
    EXPECT_EQ(*inTrash, dataHome / "Trash" / "files" / "shot.png");
    EXPECT_EQ(readFile(*inTrash), "png");
    EXPECT_TRUE(std::filesystem::exists(dataHome / "Trash" / "info" / "shot.png.trashinfo"));
    EXPECT_FALSE(std::filesystem::exists(file));

    // Without a lease the storage folder is opened by its path; the environment's trash is the default.
    const auto another = shot("another.png");
    EXPECT_EQ(service.trashOwnedHistoryItem(another, nullptr), folder / "trashed" / "another.png");
    EXPECT_FALSE(std::filesystem::exists(another));
}

TEST_F(ScreenshotHistoryRemoval, WithoutMutationOwnershipTheLeasesErrorIsThrownAndNothingChanges)
{
    const auto file = shot();
    EXPECT_THROW(service.removeOwnedHistoryItem(file, &unstartedLease), SharedRecoveryProcessLease::LeaseError);
    EXPECT_THROW(service.trashOwnedHistoryItem(file, &unstartedLease), SharedRecoveryProcessLease::LeaseError);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(trashed.empty());
}

TEST_F(ScreenshotHistoryRemoval, AFileOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file away";
    const auto file = shot();
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    EXPECT_TRUE(isSaveFailure([&] { service.removeOwnedHistoryItem(file, &lease); }));
    EXPECT_TRUE(std::filesystem::exists(file));
}

}
