#include "app/diagnostics/updates/BetaUpdateController.h"
#include "app/diagnostics/updates/UpdateController.h"
#include "app/diagnostics/updates/tests/AppcastTestFeeds.h"
#include "app/diagnostics/updates/tests/UpdateControllerTestEnvironment.h"
#include "app/state/menu/AppNotificationName.h"
#include "app/storage/bundle/BundleInfoDictionary.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/NotificationCenter.h"
#include "platform/log/Log.h"
#include "tests/support/LoopbackHttpsServer.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <map>

namespace kestrovane::channelUpdateControllerTests {

using test::appcastFeed;
using test::LoopbackHttpsServer;
using Channel = DistributionConfiguration::Channel;
using Reply = LoopbackHttpsServer::Reply;
using Strings = std::map<std::string, std::string, std::less<>>;

struct Line {
    std::string category;
    LogLevel level;
    std::string message;
    bool operator==(const Line&) const = default;
};

void PrintTo(const Line& line, std::ostream* out)
{
    *out << line.category << " " << logLevelName(line.level) << " \"" << line.message << "\"";
}

struct Report {
    HandledDiagnostics::UpdaterOperation operation;
    std::string checkType;
    long long code;
    bool captureMessage;
    bool operator==(const Report&) const = default;
};

void PrintTo(const Report& report, std::ostream* out)
{
    *out << rawValue(report.operation) << " " << report.checkType << " " << report.code << (report.captureMessage ? " capture" : "");
}

struct ControllerFixture : ::testing::Test {
    test::TemporaryDirectory folder;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder / "defaults.json");
    std::string feedBody = appcastFeed({ { "120", "1.2" }, { "110", "1.1" } });
    int feedStatus = 200;
    LoopbackHttpsServer server { [this](const LoopbackHttpsServer::Request&) {
        return Reply { .status = feedStatus, .headers = { { "Content-Type", "application/rss+xml" } }, .body = feedBody };
    } };
    ManualClock clock;
    MainExecutor executor { clock };
    NotificationCenter center { executor };
    std::vector<bool> announced;
    NotificationCenter::Observation observation = center.addObserver(AppNotificationName::betaUpdateAvailable,
        [this](const std::any& object) { announced.push_back(AppNotificationName::userInfoFlag(object, "available", false)); });
    std::vector<Report> reports;
    std::vector<Line> lines;
    ScopedLogCapture capture { [this](const LogRecord& record) {
        if (record.category == "BetaUpdate" || record.category == "Update")
            lines.push_back({ record.category, record.level, record.message });
    } };

    UpdateControllerEnvironment environment(Channel channel)
    {
        return test::loopbackControllerEnvironment(channel, executor, center, defaults, server.certificate(), "-----BEGIN PUBLIC KEY-----",
                [this](HandledDiagnostics::UpdaterOperation operation, std::string_view type, const std::exception_ptr& error, bool capture) {
                    long long code = -1;
                    try {
                        std::rethrow_exception(error);
                    } catch (const UpdaterError& updaterError) {
                        code = updaterError.numericCode();
                    } catch (...) {
                    }
                    reports.push_back({ operation, std::string(type), code, capture });
                });
    }

    BundleInfoDictionary bundle(Strings strings)
    {
        strings.emplace(BundleInfoDictionary::identifierKey, "com.velunor.Kestrovane");
        return BundleInfoDictionary(std::move(strings));
    }

    std::unique_ptr<UpdateController> production(Strings strings = {}, Channel channel = Channel::production)
    {
        strings.emplace(BundleInfoDictionary::updateFeedURLKey, server.url("/appcast.xml"));
        return UpdateController::make(bundle(std::move(strings)), environment(channel));
    }

    std::unique_ptr<BetaUpdateController> beta(Strings strings = {})
    {
        strings.emplace(BetaUpdateController::feedKey, server.url("/beta.xml"));
        return BetaUpdateController::make(bundle(std::move(strings)), environment(Channel::beta));
    }

    // Runs the executor until the next cycle has been reported finished.
    void awaitCycle(ChannelUpdateController& controller)
    {
        ASSERT_TRUE(executor.runUntil([&] { return !controller.isSessionInProgress() || controller.updater()->waitingUpdate(); }, 10));
        executor.runUntilIdle();
    }

    std::vector<Line> take() { return std::exchange(lines, {}); }
};

TEST_F(ControllerFixture, EachControllerIsMadeOnlyForItsChannelAndAValidFeedWithItsRefusalLine)
{
    struct Case {
        const char* name;
        bool betaController;
        Channel channel;
        Strings strings;
        bool made;
        Line line;
    };
    const Case cases[] = {
        { "beta with a blank feed", true, Channel::beta, { { "KestrovaneBetaAppcastURL", "  \n " } }, false,
            { "BetaUpdate", LogLevel::error, "No valid appcast URL found in Info.plist (raw=<private>)" } },
        { "beta without the key", true, Channel::beta, {}, false,
            { "BetaUpdate", LogLevel::error, "No valid appcast URL found in Info.plist (raw=<private>)" } },
        { "beta controller on production", true, Channel::production, { { "KestrovaneBetaAppcastURL", "https://a.example/beta.xml" } }, false,
            { "BetaUpdate", LogLevel::info, "Skipping beta updater setup because distribution channel is 'production'" } },
        { "production controller on beta", false, Channel::beta, { { "KestrovaneUpdateFeedURL", "https://a.example/feed.xml" } }, false,
            { "Update", LogLevel::info, "Skipping production updater setup because distribution channel is beta" } },
        { "production without a feed", false, Channel::production, { { "KestrovaneUpdateFeedURL", "   " } }, false,
            { "Update", LogLevel::info, "No valid feed URL found; skipping production updater setup" } },
        { "production with a feed in white space", false, Channel::production,
            { { "KestrovaneUpdateFeedURL", " \thttps://a.example/feed.xml\n" }, { "KestrovaneDistributionChannel", " Production " } }, true,
            { "Update", LogLevel::info, "Starting updater (channel=Production, feed=<private>)" } },
        { "dev with a feed and a blank channel text", false, Channel::dev,
            { { "KestrovaneUpdateFeedURL", "https://a.example/feed.xml" }, { "KestrovaneDistributionChannel", "  " } }, true,
            { "Update", LogLevel::info, "Starting updater (channel=(empty), feed=<private>)" } },
        { "beta with a feed and no channel text", true, Channel::beta, { { "KestrovaneBetaAppcastURL", "https://a.example/beta.xml" } }, true,
            { "BetaUpdate", LogLevel::info, "Starting updater (channel=(missing), feed=<private>)" } },
        { "a feed that is no address", false, Channel::production, { { "KestrovaneUpdateFeedURL", "https://exa mple/%zz" } }, false,
            { "Update", LogLevel::info, "No valid feed URL found; skipping production updater setup" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        lines.clear();
        std::unique_ptr<ChannelUpdateController> controller;
        if (testCase.betaController)
            controller = BetaUpdateController::make(bundle(testCase.strings), environment(testCase.channel));
        else
            controller = UpdateController::make(bundle(testCase.strings), environment(testCase.channel));
        EXPECT_EQ(controller != nullptr, testCase.made);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), testCase.line);
        if (!testCase.made) {
            EXPECT_EQ(lines.size(), 1u);
            continue;
        }
        EXPECT_EQ(controller->feedURL(), "https://a.example/" + std::string(testCase.betaController ? "beta.xml" : "feed.xml"));
        EXPECT_EQ(controller->feedURLString(), controller->feedURL());
    }
}

TEST_F(ControllerFixture, AStartLogsItsStepsAndClearsAStaleStoredFeedOnce)
{
    defaults->set(AppcastUpdater::feedURLKey, std::string("https://elsewhere.example/feed.xml"));
    auto controller = production();
    ASSERT_TRUE(controller);
    const std::vector<Line> expected {
        { "Update", LogLevel::info, "Starting updater (channel=(missing), feed=<private>)" },
        { "Update", LogLevel::info, "Updater scheduled next automatic check in 60 seconds" },
        { "Update", LogLevel::info, "Updater started successfully" },
        { "Update", LogLevel::error, "Cleared a stale feed URL stored in the user defaults: <private>" },
        { "Update", LogLevel::info, "Updater state: canCheck=true sessionInProgress=false automaticallyChecks=true" },
    };
    EXPECT_EQ(take(), expected);
    EXPECT_FALSE(defaults->value(AppcastUpdater::feedURLKey));

    // With none stored, the next start has nothing to clear.
    controller.reset();
    controller = production();
    auto again = take();
    EXPECT_EQ(again.size(), expected.size() - 1);
    EXPECT_EQ(std::count(again.begin(), again.end(), expected[3]), 0);
}

TEST_F(ControllerFixture, AutomaticChecksTurnedOffComeBackOnForProductionAndStayOffForBeta)
{
    struct Case {
        const char* name;
        bool betaChannel;
        bool onAfterwards;
    };
    for (const Case& testCase : { Case { "production", false, true }, Case { "beta", true, false } }) {
        SCOPED_TRACE(testCase.name);
        defaults->set(AppcastUpdater::automaticChecksKey, false);
        lines.clear();
        std::unique_ptr<ChannelUpdateController> controller;
        if (testCase.betaChannel)
            controller = beta();
        else
            controller = production();
        ASSERT_TRUE(controller);
        EXPECT_EQ(controller->updater()->automaticallyChecksForUpdates(), testCase.onAfterwards);
        const Line enabled { "Update", LogLevel::info, "Enabled automatic update checks" };
        EXPECT_EQ(std::count(lines.begin(), lines.end(), enabled), testCase.onAfterwards ? 1 : 0);
    }
}

TEST_F(ControllerFixture, AManualCheckRunsWhenTheUpdaterCanCheckOrASessionIsUnderWay)
{
    auto controller = production();
    ASSERT_TRUE(controller);
    take();
    struct Case {
        const char* name;
        bool result;
        Line line;
    };
    const Case cases[] = {
        { "idle", true, { "Update", LogLevel::info, "Running user-initiated update check (canCheck=true, sessionInProgress=false)" } },
        // The first check is still reading the feed: the updater cannot check, but the session counts.
        { "reading the feed", true, { "Update", LogLevel::info, "Running user-initiated update check (canCheck=false, sessionInProgress=true)" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(controller->checkForUpdates(), testCase.result);
        auto taken = take();
        ASSERT_FALSE(taken.empty());
        EXPECT_EQ(taken.front(), testCase.line);
    }
    awaitCycle(*controller);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(ControllerFixture, FinishedAndAbortedCyclesAreLoggedClearedAndReportedByTheirKind)
{
    auto controller = production();
    ASSERT_TRUE(controller);
    take();

    // Nothing newer: a user cycle asks for a message (which the diagnostics drop for 1001), a background one does not.
    controller->checkForUpdates();
    awaitCycle(*controller);
    controller->updater()->checkForUpdatesInBackground();
    awaitCycle(*controller);
    EXPECT_EQ(reports, (std::vector<Report> { { HandledDiagnostics::UpdaterOperation::finish, "user", 1001, true },
                           { HandledDiagnostics::UpdaterOperation::finish, "background", 1001, false } }));
    const auto quiet = take();
    EXPECT_NE(std::find(quiet.begin(), quiet.end(), Line { "Update", LogLevel::info, "No update found: domain=KestrovaneUpdaterErrorDomain code=1001 description=<private>" }),
        quiet.end());
    EXPECT_NE(std::find(quiet.begin(), quiet.end(), Line { "Update", LogLevel::info, "Loaded appcast with 2 item(s)" }), quiet.end());

    // A feed the server fails: the abort is reported as "unknown", the user's cycle with a message.
    reports.clear();
    controller->willInstallUpdateOnQuit(AppcastItem {}, {});
    feedStatus = 500;
    controller->checkForUpdates();
    awaitCycle(*controller);
    EXPECT_EQ(reports, (std::vector<Report> { { HandledDiagnostics::UpdaterOperation::abort, "unknown", 1002, false },
                           { HandledDiagnostics::UpdaterOperation::finish, "user", 1002, true } }));
    const auto failed = take();
    EXPECT_NE(std::find(failed.begin(), failed.end(), Line { "Update", LogLevel::error, "Update cycle aborted: domain=KestrovaneUpdaterErrorDomain code=1002 description=<private>" }),
        failed.end());
    EXPECT_NE(std::find(failed.begin(), failed.end(),
                  Line { "Update", LogLevel::error,
                      "Update cycle finished with error (type=user, domain=KestrovaneUpdaterErrorDomain, code=1002, description=<private>)" }),
        failed.end());
    executor.runUntilIdle();
    EXPECT_EQ(announced, (std::vector<bool> { true, false }));
    EXPECT_FALSE(controller->updateReminder().isAvailable());
}

TEST_F(ControllerFixture, AFoundUpdateIsLoggedAndInstallOnQuitAnnouncesItOnceAndKeepsTheInstallation)
{
    feedBody = appcastFeed({ { "130", "1.3" } });
    auto controller = beta();
    ASSERT_TRUE(controller);
    take();
    controller->checkForUpdates();
    awaitCycle(*controller);
    const auto taken = take();
    EXPECT_NE(std::find(taken.begin(), taken.end(), Line { "BetaUpdate", LogLevel::info, "Valid update found: shortVersion=1.3 build=130" }), taken.end());
    EXPECT_NE(std::find(taken.begin(), taken.end(), Line { "BetaUpdate", LogLevel::info, "Update cycle finished successfully (type=user)" }), taken.end());
    EXPECT_TRUE(reports.empty());

    EXPECT_FALSE(controller->willInstallUpdateOnQuit(*controller->updater()->waitingUpdate(), {}));
    EXPECT_FALSE(controller->willInstallUpdateOnQuit(*controller->updater()->waitingUpdate(), {}));
    executor.runUntilIdle();
    EXPECT_EQ(announced, std::vector<bool> { true });

    // Nothing runs now: the relaunch may happen at once.
    bool relaunched = false;
    EXPECT_FALSE(controller->shouldPostponeRelaunchForUpdate(*controller->updater()->waitingUpdate(), [&] { relaunched = true; }));
    EXPECT_FALSE(relaunched);
    EXPECT_EQ(server.requests().front().target, "/beta.xml");
}

}
