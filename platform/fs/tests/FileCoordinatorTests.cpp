#include "platform/fs/FileCoordinator.h"
#include "platform/fs/FileError.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace fileCoordinatorTests {

using namespace kestrovane;
using namespace std::chrono_literals;

TEST(FileCoordinator, RunsTheAccessorOnTheCallingThreadWithTheURLAsGiven)
{
    test::TemporaryDirectory folder;
    auto url = folder / "Linked" / ".." / "Project.kestrovane";
    std::thread::id accessorThread;
    std::filesystem::path granted;
    FileCoordinator().coordinateWritingForReplacing(url, [&](const std::filesystem::path& grantedURL) {
        accessorThread = std::this_thread::get_id();
        granted = grantedURL;
    });
    EXPECT_EQ(accessorThread, std::this_thread::get_id());
    EXPECT_EQ(granted, url);
}

TEST(FileCoordinator, KeysAnItemByItsParentWithLinksResolvedAndItsOwnNameAsWritten)
{
    test::TemporaryDirectory folder;
    std::filesystem::create_directory(folder / "Real");
    std::filesystem::create_directory_symlink(folder / "Real", folder / "Linked");
    std::filesystem::create_directory_symlink(folder / "Real", folder / "Real" / "Alias.kestrovane");

    auto real = std::filesystem::canonical(folder.path()) / "Real";
    EXPECT_EQ(FileCoordinator::canonicalKey(folder / "Linked" / "Project.kestrovane"), (real / "Project.kestrovane").string());
    EXPECT_EQ(FileCoordinator::canonicalKey(folder / "Linked" / "." / "Project.kestrovane/"), (real / "Project.kestrovane").string());
    EXPECT_EQ(FileCoordinator::canonicalKey(folder / "Linked" / "Alias.kestrovane"), (real / "Alias.kestrovane").string());
}

TEST(FileCoordinator, AWriterOfTheSameItemWaitsUntilTheAccessorReturns)
{
    test::TemporaryDirectory folder;
    std::filesystem::create_directory(folder / "Real");
    std::filesystem::create_directory_symlink(folder / "Real", folder / "Linked");

    std::mutex eventsMutex;
    std::vector<std::string> events;
    auto note = [&](std::string event) {
        std::lock_guard lock(eventsMutex);
        events.push_back(std::move(event));
    };
    std::promise<void> firstEntered;
    std::promise<void> releaseFirst;
    std::thread first([&] {
        FileCoordinator().coordinateWritingForReplacing(folder / "Real" / "P.kestrovane", [&](const std::filesystem::path&) {
            note("first entered");
            firstEntered.set_value();
            releaseFirst.get_future().wait();
            note("first leaving");
        });
    });
    firstEntered.get_future().wait();
    std::thread second([&] {
        FileCoordinator().coordinateWritingForReplacing(folder / "Linked" / "P.kestrovane", [&](const std::filesystem::path&) { note("second entered"); });
    });
    // Gives the second writer time to reach the lock; were it not waiting it would enter meanwhile.
    std::this_thread::sleep_for(50ms);
    releaseFirst.set_value();
    first.join();
    second.join();
    EXPECT_EQ(events, (std::vector<std::string> { "first entered", "first leaving", "second entered" }));
}

TEST(FileCoordinator, DifferentItemsDoNotWaitForEachOther)
{
    test::TemporaryDirectory folder;
    FileCoordinator().coordinateWritingForReplacing(folder / "A.kestrovane", [&](const std::filesystem::path&) {
        auto other = std::async(std::launch::async, [&] {
            FileCoordinator().coordinateWritingForReplacing(folder / "B.kestrovane", [](const std::filesystem::path&) {});
        });
        ASSERT_EQ(other.wait_for(10s), std::future_status::ready);
        // The same thread may coordinate another item inside an accessor, too.
        bool nestedRan = false;
        FileCoordinator().coordinateWritingForReplacing(folder / "C.kestrovane", [&](const std::filesystem::path&) { nestedRan = true; });
        EXPECT_TRUE(nestedRan);
    });
}

TEST(FileCoordinator, AnAccessorThatThrowsReleasesTheItem)
{
    test::TemporaryDirectory folder;
    auto url = folder / "P.kestrovane";
    EXPECT_THROW(FileCoordinator().coordinateWritingForReplacing(url, [](const std::filesystem::path&) { throw std::runtime_error("accessor failed"); }),
        std::runtime_error);
    auto again = std::async(std::launch::async, [&] {
        bool ran = false;
        FileCoordinator().coordinateWritingForReplacing(url, [&](const std::filesystem::path&) { ran = true; });
        return ran;
    });
    ASSERT_EQ(again.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(again.get());
}

TEST(FileCoordinatorDeathTest, CoordinatingAnItemAgainFromItsOwnAccessorIsAProgrammingError)
{
    test::TemporaryDirectory folder;
    auto url = folder / "P.kestrovane";
    auto nested = [&] {
        FileCoordinator().coordinateWritingForReplacing(url, [&](const std::filesystem::path&) {
            FileCoordinator().coordinateWritingForReplacing(folder / "." / "P.kestrovane", [](const std::filesystem::path&) {});
        });
    };
#ifdef NDEBUG
    try {
        nested();
        FAIL() << "a nested coordination must not wait for itself";
    } catch (const FileError& error) {
        EXPECT_EQ(error.fileCode(), FileError::Code::fileWriteUnknown);
    }
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(nested(), "coordinated again");
#endif
}

}
