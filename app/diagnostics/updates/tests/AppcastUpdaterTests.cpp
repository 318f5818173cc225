#include "app/diagnostics/updates/AppcastUpdater.h"
#include "app/diagnostics/updates/UpdateReminderController.h"
#include "app/diagnostics/updates/UpdaterDelegate.h"
#include "app/diagnostics/updates/tests/AppcastTestFeeds.h"
#include "app/state/menu/AppNotificationName.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/NotificationCenter.h"
#include "tests/support/LoopbackHttpsServer.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace kestrovane::appcastUpdaterTests {

using test::appcastFeed;
using test::LoopbackHttpsServer;
using Reply = LoopbackHttpsServer::Reply;

// Writes down every call of the updater, in order, as short lines.
class RecordingDelegate final : public UpdaterDelegate {
public:
    std::optional<std::string> feed;
    std::vector<std::string> events;
    std::optional<UpdaterError> lastError;
    int finishedCycles = 0;
    std::function<void(UpdateCheckKind)> refuse;

    std::optional<std::string> feedURLString() override { return feed; }
    void willScheduleUpdateCheck(double delay) override { events.push_back("schedule " + std::to_string(static_cast<int>(delay))); }
    bool willInstallUpdateOnQuit(const AppcastItem&, std::function<void()>) override { return false; }
    bool shouldPostponeRelaunchForUpdate(const AppcastItem&, std::function<void()>) override { return false; }
    void willNotScheduleUpdateCheck() override { events.push_back("no more checks"); }
    void didFinishLoadingAppcast(const std::vector<AppcastItem>& items) override { events.push_back("loaded " + std::to_string(items.size())); }
    void didFindValidUpdate(const AppcastItem& item) override { events.push_back("found " + item.displayVersionString + " " + item.versionString); }
    void didNotFindUpdate(const UpdaterError& error) override { events.push_back("not found " + std::to_string(error.numericCode())); }
    void didAbort(const UpdaterError& error) override { events.push_back("abort " + std::to_string(error.numericCode())); }
    void mayPerformUpdateCheck(UpdateCheckKind kind) override
    {
        events.push_back("may perform " + std::string(rawValue(kind)));
        if (refuse)
            refuse(kind);
    }
    void didFinishUpdateCycle(UpdateCheckKind kind, const std::optional<UpdaterError>& error) override
    {
        events.push_back("finished " + std::string(rawValue(kind)) + (error ? " " + std::to_string(error->numericCode()) : ""));
        lastError = error;
        ++finishedCycles;
    }
    std::vector<std::string> take() { return std::exchange(events, {}); }
};

// The reminder as the user-driver delegate, with what it is asked noted beside the updater's calls.
class NotingReminder final : public UserDriverDelegate {
public:
    NotingReminder(UpdateReminderController& reminder, std::vector<std::string>& events)
        : m_reminder(reminder)
        , m_events(events)
    {
    }
    bool supportsGentleScheduledUpdateReminders() override { return m_reminder.supportsGentleScheduledUpdateReminders(); }
    bool standardUserDriverShouldHandleShowingScheduledUpdate(const AppcastItem& item, bool focus) override
    {
        return m_reminder.standardUserDriverShouldHandleShowingScheduledUpdate(item, focus);
    }
    void standardUserDriverWillHandleShowingUpdate(bool handles, const AppcastItem& item, const UserUpdateState& state) override
    {
        m_events.push_back(std::string("show ") + (handles ? "itself" : "gently") + (state.userInitiated ? " user" : ""));
        m_reminder.standardUserDriverWillHandleShowingUpdate(handles, item, state);
    }
    void standardUserDriverWillFinishUpdateSession() override
    {
        m_events.push_back("session ends");
        m_reminder.standardUserDriverWillFinishUpdateSession();
    }

private:
    UpdateReminderController& m_reminder;
    std::vector<std::string>& m_events;
};

struct UpdaterFixture : ::testing::Test {
    test::TemporaryDirectory folder;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder / "defaults.json");
    std::string feedBody = appcastFeed({ { "120", "1.2" }, { "130", "1.3" }, { "110", "1.1" } });
    std::function<Reply(const LoopbackHttpsServer::Request&)> respond = [this](const LoopbackHttpsServer::Request&) {
        return Reply { .status = 200, .headers = { { "Content-Type", "application/rss+xml" } }, .body = feedBody };
    };
    LoopbackHttpsServer server { [this](const LoopbackHttpsServer::Request& request) { return respond(request); } };
    ManualClock clock;
    MainExecutor executor { clock };
    NotificationCenter center { executor };
    UpdateReminderController reminder { center, [] { return false; }, executor };
    RecordingDelegate delegate;
    NotingReminder userDriver { reminder, delegate.events };
    std::vector<bool> announced;
    NotificationCenter::Observation observation = center.addObserver(AppNotificationName::betaUpdateAvailable,
        [this](const std::any& object) { announced.push_back(AppNotificationName::userInfoFlag(object, "available", false)); });

    AppcastUpdater::Configuration configuration(std::string hostVersion = "120")
    {
        AppcastUpdater::Configuration configuration { executor, defaults, std::move(hostVersion), std::nullopt, "-----BEGIN PUBLIC KEY-----" };
        configuration.http.trustedCertificates = server.certificate();
        return configuration;
    }
    std::unique_ptr<AppcastUpdater> startedUpdater(AppcastUpdater::Configuration configuration)
    {
        delegate.feed = server.url("/appcast.xml");
        auto updater = std::make_unique<AppcastUpdater>(std::move(configuration), delegate, userDriver);
        updater->startUpdater();
        return updater;
    }
    // Runs the main executor until the cycle under way has finished.
    void awaitCycle()
    {
        const int before = delegate.finishedCycles;
        ASSERT_TRUE(executor.runUntil([&] { return delegate.finishedCycles > before; }, 10));
        executor.runUntilIdle();
    }
};

TEST_F(UpdaterFixture, AUserCheckOffersTheNewestBuildThroughTheUpdaterItselfAndKeepsTheSessionUntilDismissed)
{
    auto updater = startedUpdater(configuration());
    EXPECT_EQ(delegate.take(), std::vector<std::string> { "schedule 60" });
    EXPECT_TRUE(updater->canCheckForUpdates());
    EXPECT_FALSE(updater->sessionInProgress());

    updater->checkForUpdates();
    EXPECT_TRUE(updater->sessionInProgress());
    EXPECT_FALSE(updater->canCheckForUpdates());
    awaitCycle();
    EXPECT_EQ(delegate.take(),
        (std::vector<std::string> { "may perform user", "loaded 3", "found 1.3 130", "show itself user", "finished user", "schedule 86400" }));
    EXPECT_TRUE(updater->sessionInProgress());
    EXPECT_TRUE(updater->canCheckForUpdates());
    ASSERT_TRUE(updater->waitingUpdate());
    EXPECT_EQ(updater->waitingUpdate()->versionString, "130");
    EXPECT_TRUE(announced.empty());

    // Asked again while the update waits: offered again, without reading the feed.
    updater->checkForUpdates();
    EXPECT_EQ(delegate.take(), (std::vector<std::string> { "may perform user", "found 1.3 130", "show itself user", "finished user" }));
    EXPECT_EQ(server.requests().size(), 1u);

    updater->dismissUpdate();
    EXPECT_EQ(delegate.take(), std::vector<std::string> { "session ends" });
    EXPECT_FALSE(updater->sessionInProgress());

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/appcast.xml");
}

TEST_F(UpdaterFixture, AScheduledCheckLeavesItsUpdateToTheReminderWhichAnnouncesItUntilTheSessionEnds)
{
    auto updater = startedUpdater(configuration());
    delegate.take();
    clock.advance(60);
    executor.runUntilIdle();
    awaitCycle();
    EXPECT_EQ(delegate.take(),
        (std::vector<std::string> { "may perform background", "loaded 3", "found 1.3 130", "show gently", "finished background", "schedule 86400" }));
    EXPECT_EQ(announced, std::vector<bool> { true });
    EXPECT_TRUE(reminder.isAvailable());

    // The next scheduled check finds the session still waiting and is put off by a day.
    clock.advance(AppcastUpdater::automaticCheckIntervalSeconds);
    executor.runUntilIdle();
    EXPECT_EQ(delegate.take(), std::vector<std::string> { "schedule 86400" });

    updater->dismissUpdate();
    executor.runUntilIdle();
    EXPECT_EQ(announced, (std::vector<bool> { true, false }));
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(UpdaterFixture, NoNewerBuildEndsTheCycleWithCode1001ForEveryKind)
{
    struct Case {
        const char* name;
        std::function<void(AppcastUpdater&)> check;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        { "user", [](AppcastUpdater& u) { u.checkForUpdates(); },
            { "may perform user", "loaded 3", "not found 1001", "session ends", "finished user 1001", "schedule 86400" } },
        { "background", [](AppcastUpdater& u) { u.checkForUpdatesInBackground(); },
            { "may perform background", "loaded 3", "not found 1001", "session ends", "finished background 1001", "schedule 86400" } },
        { "probe", [](AppcastUpdater& u) { u.checkForUpdateInformation(); }, { "may perform probe", "loaded 3", "not found 1001", "finished probe 1001" } },
    };
    auto updater = startedUpdater(configuration("130"));
    delegate.take();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testCase.check(*updater);
        awaitCycle();
        EXPECT_EQ(delegate.take(), testCase.events);
        ASSERT_TRUE(delegate.lastError);
        EXPECT_EQ(delegate.lastError->updaterCode(), UpdaterError::Code::noUpdateFound);
        EXPECT_EQ(std::string(UpdaterError::domain), "KestrovaneUpdaterErrorDomain");
        EXPECT_FALSE(updater->sessionInProgress());
    }
    EXPECT_TRUE(announced.empty());
}

TEST_F(UpdaterFixture, AProbeReportsAFoundUpdateWithoutOfferingIt)
{
    auto updater = startedUpdater(configuration());
    delegate.take();
    updater->checkForUpdateInformation();
    awaitCycle();
    EXPECT_EQ(delegate.take(), (std::vector<std::string> { "may perform probe", "loaded 3", "found 1.3 130", "finished probe" }));
    EXPECT_FALSE(updater->sessionInProgress());
    EXPECT_TRUE(announced.empty());
}

TEST_F(UpdaterFixture, AFeedThatCannotBeHadAbortsTheCycleWithATypedError)
{
    LoopbackHttpsServer stranger([](const LoopbackHttpsServer::Request&) { return Reply {}; });
    struct Case {
        const char* name;
        Reply reply;
        UpdaterError::Code code;
        std::string message;
        // Another server's certificate is the only one trusted.
        bool trustsStranger = false;
        double timeout = 15;
    };
    const std::string oversized(1024 * 1024 + 1, 'x');
    Reply pausing { .body = feedBody, .pauseAfter = 10 };
    const Case cases[] = {
        { "404", { .status = 404, .body = "Not Found" }, UpdaterError::Code::appcastFetchFailed, "The update feed answered with HTTP status 404." },
        { "announced too large", { .body = oversized }, UpdaterError::Code::appcastFetchFailed, "The update feed is larger than 1 MiB." },
        { "too large without a length", { .body = oversized, .announcesLength = false }, UpdaterError::Code::appcastFetchFailed,
            "The update feed is larger than 1 MiB." },
        { "a redirect to plain http", LoopbackHttpsServer::redirect(server.plainUrl("/appcast.xml")), UpdaterError::Code::appcastFetchFailed,
            "The update feed answered with HTTP status 302." },
        { "malformed XML", { .body = "<rss><channel><item>" }, UpdaterError::Code::appcastParseFailed, "The update feed could not be read." },
        { "a certificate the client does not trust", { .body = feedBody }, UpdaterError::Code::appcastFetchFailed,
            "The update feed could not be loaded. A secure connection to the server could not be made.", true },
        { "a time-out", pausing, UpdaterError::Code::appcastFetchFailed, "The update feed could not be loaded. The server did not answer in time.", false, 0.5 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        respond = [&](const LoopbackHttpsServer::Request&) { return testCase.reply; };
        auto settings = configuration();
        settings.feedLimits.timeoutSeconds = testCase.timeout;
        if (testCase.trustsStranger)
            settings.http.trustedCertificates = stranger.certificate();
        auto updater = startedUpdater(std::move(settings));
        delegate.take();
        updater->checkForUpdates();
        awaitCycle();
        const auto code = std::to_string(static_cast<int>(testCase.code));
        EXPECT_EQ(delegate.take(),
            (std::vector<std::string> { "may perform user", "abort " + code, "session ends", "finished user " + code, "schedule 86400" }));
        ASSERT_TRUE(delegate.lastError);
        EXPECT_EQ(delegate.lastError->message(), testCase.message);
        EXPECT_FALSE(updater->sessionInProgress());
    }
    server.releasePause();
}

TEST_F(UpdaterFixture, StartingNeedsAnHttpsFeedAndAnUpdateKey)
{
    struct Case {
        const char* name;
        std::optional<std::string> delegateFeed;
        std::optional<std::string> storedFeed;
        std::optional<std::string> bundleFeed;
        std::string key;
        std::optional<std::string> message;
    };
    const std::string https = "https://updates.kestrovane.example/appcast.xml";
    const Case cases[] = {
        { "no feed anywhere", std::nullopt, std::nullopt, std::nullopt, "key", "No update feed is configured." },
        { "a blank feed", "  \n", std::nullopt, std::nullopt, "key", "No update feed is configured." },
        { "an http feed", "http://updates.kestrovane.example/appcast.xml", std::nullopt, std::nullopt, "key",
            "The update feed is not a secure (https) address." },
        // A feed stored in the defaults is never read, not even to refuse it.
        { "an http feed stored beside the build's", std::nullopt, "http://updates.kestrovane.example/appcast.xml", https, "key", std::nullopt },
        { "only a feed stored", std::nullopt, https, std::nullopt, "key", "No update feed is configured." },
        { "a file feed from the build", std::nullopt, std::nullopt, "file:///etc/appcast.xml", "key", "The update feed is not a secure (https) address." },
        { "no key", https, std::nullopt, std::nullopt, " ", "No key for checking the signatures of updates is configured." },
        { "the build's feed with a key", std::nullopt, std::nullopt, " " + https + "\n", "key", std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        defaults->remove(AppcastUpdater::feedURLKey);
        if (testCase.storedFeed)
            defaults->set(AppcastUpdater::feedURLKey, *testCase.storedFeed);
        delegate.feed = testCase.delegateFeed;
        AppcastUpdater::Configuration settings { executor, defaults, "1", testCase.bundleFeed, testCase.key };
        AppcastUpdater updater(std::move(settings), delegate, userDriver);
        try {
            updater.startUpdater();
            EXPECT_FALSE(testCase.message);
            EXPECT_TRUE(updater.isStarted());
        } catch (const UpdaterError& error) {
            EXPECT_EQ(error.message(), testCase.message.value_or("started"));
            EXPECT_FALSE(updater.isStarted());
            EXPECT_FALSE(updater.canCheckForUpdates());
        }
    }
}

TEST_F(UpdaterFixture, TheStoredFeedIsOnlyClearedAndAutomaticChecksFollowTheirSetting)
{
    defaults->set(AppcastUpdater::feedURLKey, "https://stale.kestrovane.example/appcast.xml");
    auto updater = startedUpdater(configuration());
    EXPECT_EQ(updater->clearFeedURLFromUserDefaults(), "https://stale.kestrovane.example/appcast.xml");
    EXPECT_FALSE(defaults->value(AppcastUpdater::feedURLKey));
    EXPECT_EQ(updater->clearFeedURLFromUserDefaults(), std::nullopt);
    defaults->set(AppcastUpdater::feedURLKey, 7);
    EXPECT_EQ(updater->clearFeedURLFromUserDefaults(), std::nullopt);
    EXPECT_FALSE(defaults->value(AppcastUpdater::feedURLKey));

    EXPECT_TRUE(updater->automaticallyChecksForUpdates());
    delegate.take();
    updater->setAutomaticallyChecksForUpdates(false);
    EXPECT_EQ(defaults->boolValue(AppcastUpdater::automaticChecksKey), false);
    EXPECT_EQ(delegate.take(), std::vector<std::string> { "no more checks" });
    clock.advance(AppcastUpdater::automaticCheckIntervalSeconds * 2);
    executor.runUntilIdle();
    EXPECT_TRUE(delegate.take().empty());
    EXPECT_TRUE(server.requests().empty());

    updater->setAutomaticallyChecksForUpdates(true);
    EXPECT_EQ(delegate.take(), std::vector<std::string> { "schedule 60" });
    AppcastUpdater again(configuration(), delegate, userDriver);
    again.startUpdater();
    EXPECT_TRUE(again.automaticallyChecksForUpdates());
}

TEST_F(UpdaterFixture, ARefusedCheckOrABadRunningBuildEndsWithoutReadingTheFeed)
{
    auto updater = startedUpdater(configuration("1.0-beta"));
    delegate.take();
    updater->checkForUpdates();
    EXPECT_EQ(delegate.take(), (std::vector<std::string> { "may perform user", "abort 6", "session ends", "finished user 6", "schedule 86400" }));

    // The delegate's feed is judged at every check, not only at the start.
    auto insecure = startedUpdater(configuration());
    delegate.take();
    delegate.feed = server.plainUrl("/appcast.xml");
    insecure->checkForUpdates();
    EXPECT_EQ(delegate.take(), (std::vector<std::string> { "may perform user", "abort 4", "session ends", "finished user 4", "schedule 86400" }));

    auto refused = startedUpdater(configuration());
    delegate.take();
    delegate.refuse = [](UpdateCheckKind) { throw Error("Busy", "Not now."); };
    refused->checkForUpdatesInBackground();
    EXPECT_EQ(delegate.take(),
        (std::vector<std::string> { "may perform background", "abort 4001", "session ends", "finished background 4001", "schedule 86400" }));
    EXPECT_EQ(delegate.lastError->message(), "Not now.");
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(UpdaterFixture, AUserCheckDuringABackgroundReadTakesItsResultAsTheirs)
{
    auto updater = startedUpdater(configuration());
    delegate.take();
    updater->checkForUpdatesInBackground();
    updater->checkForUpdates();
    updater->checkForUpdateInformation();
    awaitCycle();
    EXPECT_EQ(delegate.take(), (std::vector<std::string> { "may perform background", "may perform user", "loaded 3", "found 1.3 130",
                                   "show itself user", "finished user", "schedule 86400" }));
    EXPECT_TRUE(announced.empty());
    EXPECT_EQ(server.requests().size(), 1u);
}

}
