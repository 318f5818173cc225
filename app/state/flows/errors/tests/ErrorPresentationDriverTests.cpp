#include "app/state/flows/errors/ErrorPresentationDriver.h"

#include "app/state/errors/AppErrorQueue.h"
#include "app/state/tests/AppStateTestSupport.h"

#include <gtest/gtest.h>

namespace kestrovane::errorPresentationDriverTests {

using namespace kestrovane;

namespace {

struct ErrorPresentationDriverTest : ::testing::Test, test::AppStateFixture {
    ErrorPresentationDriver driver { state };
};

}

TEST_F(ErrorPresentationDriverTest, AnErrorRaisedBeforeTheStartWaitsAndIsShownWhenItStarts)
{
    state->errors().showError("Disk full.");
    executor.runUntilIdle();
    EXPECT_TRUE(alerts.errors.empty());
    EXPECT_TRUE(state->errors().showsError().get());

    driver.start();
    // The alert is posted, and the flag already set.
    EXPECT_TRUE(driver.isPresenting());
    EXPECT_TRUE(alerts.errors.empty());
    EXPECT_FALSE(state->errors().showsError().get());
    executor.runUntilIdle();
    EXPECT_EQ(alerts.errors, std::vector<std::string> { "Disk full." });
    EXPECT_FALSE(driver.isPresenting());
    EXPECT_FALSE(state->errors().activeErrorPresentation());
    EXPECT_FALSE(state->errors().errorMessage().get());
}

TEST_F(ErrorPresentationDriverTest, AnErrorRaisedWhileTheAlertIsUpComesInASecondAlertRightAfter)
{
    driver.start();
    std::vector<bool> showsErrorWhileUp;
    alerts.whileShowingError = [&](const std::string& message) {
        if (message == "Disk full.") {
            state->errors().showError("Camera gone.");
            state->errors().presentUnreadableRecoveryNotices("/notices.json");
        }
        showsErrorWhileUp.push_back(state->errors().showsError().get());
        EXPECT_TRUE(driver.isPresenting());
    };
    state->errors().showError("Disk full.");
    executor.runUntilIdle();
    ASSERT_EQ(alerts.errors.size(), 2u);
    EXPECT_EQ(alerts.errors[0], "Disk full.");
    EXPECT_EQ(alerts.errors[1],
        "Kestrovane couldn’t read which recovery files you’ve reviewed. Your files were kept. Review this journal:\n/notices.json\n\nCamera gone.");
    EXPECT_EQ(showsErrorWhileUp, (std::vector { false, false }));
    EXPECT_FALSE(driver.isPresenting());
    EXPECT_FALSE(state->errors().showsError().get());

    // Dismissed: the same error is shown anew.
    alerts.whileShowingError = {};
    state->errors().showError("Disk full.");
    executor.runUntilIdle();
    EXPECT_EQ(alerts.errors.size(), 3u);
}

TEST_F(ErrorPresentationDriverTest, StartingAgainWhileAnAlertIsPendingShowsTheErrorOnce)
{
    driver.start();
    state->errors().showError("Disk full.");
    // The change handler's try is a task of its own; the first one posts the alert.
    executor.runReady();
    ASSERT_TRUE(driver.isPresenting());
    ASSERT_TRUE(state->errors().activeErrorPresentation());
    driver.start();
    executor.runUntilIdle();
    EXPECT_EQ(alerts.errors, std::vector<std::string> { "Disk full." });
}

TEST_F(ErrorPresentationDriverTest, NothingIsShownOnceTheDriverIsGone)
{
    auto shortLived = std::make_unique<ErrorPresentationDriver>(state);
    shortLived->start();
    state->errors().showError("Disk full.");
    shortLived.reset();
    executor.runUntilIdle();
    EXPECT_TRUE(alerts.errors.empty());
    // A driver that follows afterwards finds the error still waiting.
    EXPECT_TRUE(state->errors().showsError().get());
    driver.start();
    executor.runUntilIdle();
    EXPECT_EQ(alerts.errors, std::vector<std::string> { "Disk full." });
}

TEST_F(ErrorPresentationDriverTest, AnErrorWithoutTextDoesNotHoldBackTheNextOne)
{
    driver.start();
    state->errors().showError("");
    executor.runUntilIdle();
    EXPECT_TRUE(alerts.errors.empty());
    state->errors().showError("Camera gone.");
    executor.runUntilIdle();
    EXPECT_EQ(alerts.errors, std::vector<std::string> { "Camera gone." });
    EXPECT_FALSE(state->errors().showsError().get());
}

}
