#include "app/shell/AppDelegate.h"
#include "app/shell/AppEnvironment.h"
#include "app/shell/menus/MenuBarLifecycleCoordinator.h"
#include "app/shell/SoftwareUpdating.h"
#include "app/recovery/notices/SharedRecoveryStartupOutcome.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "platform/log/Log.h"
#include "tests/support/TemporaryDirectory.h"

#include "app/storage/recordings/KeptTerminationRecordingNote.h"

#include <gtest/gtest.h>
#include <fstream>

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace kestrovane::appDelegateTests {
namespace {

using Channel = DistributionConfiguration::Channel;

// The install flow as a test drives it: it releases when told, the way the real flow orders its steps.
class ScriptedGate final : public AppLaunchGate {
public:
    std::function<void()> resume;
    AppLaunchPhase currentPhase = AppLaunchPhase::idle;
    bool permits = false;
    int cancelledCopies = 0;
    std::function<bool()> hasPendingDocuments;

    void begin(std::function<bool()> pending, std::function<void()> resumeLaunch) override
    {
        hasPendingDocuments = std::move(pending);
        resume = std::move(resumeLaunch);
    }
    AppLaunchPhase phase() const override { return currentPhase; }
    bool permitsRuntime() const override { return permits; }
    void cancelCopyTask() override { ++cancelledCopies; }

    void release()
    {
        currentPhase = AppLaunchPhase::released;
        resume();
        permits = true;
    }
};

class ScriptedUpdater final : public SoftwareUpdating {
public:
    ScriptedUpdater(bool starts, std::vector<std::string>& calls) : m_starts(starts), m_calls(calls) { }
    bool checkForUpdates() override { return m_starts; }
    bool canCheckForUpdates() const override { return false; }
    bool isSessionInProgress() const override { return true; }
    void applicationWillTerminate() override { m_calls.push_back("install waiting update"); }

private:
    bool m_starts;
    std::vector<std::string>& m_calls;
};

struct Launch : test::AppStateFixture {
    std::vector<LogRecord> lines;
    ScopedLogCapture capture { [this](const LogRecord& line) { lines.push_back(line); } };
    ScriptedGate gate;
    MenuBarLifecycleCoordinator menuBar;
    bool maintenanceFails = false;
    std::atomic<int> maintenanceRuns = 0;
    std::unique_ptr<AppEnvironment> environment;
    std::vector<std::string> calls;
    std::vector<Url> imported;
    std::optional<bool> updaterStarts;
    std::size_t exportLeases = 0;
    std::function<void(AppDelegate::ObservedEvent)> observed;
    std::unique_ptr<AppDelegate> delegate;

    explicit Launch(Channel channel = Channel::production)
    {
        delegate = std::make_unique<AppDelegate>(services(channel));
    }

    // The recovery start-up waits for the main thread; it must end before the lease does.
    ~Launch()
    {
        auto task = lease.startupTask();
        const auto ended = [&] { return !task || task->wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
        for (int round = 0; round < 3000 && !ended(); ++round)
            executor.runUntil(ended, 0.01);
    }

    AppDelegate::Services services(Channel channel)
    {
        AppDelegate::Services services { executor, workers, clock, preferences.defaults, gate, lease, menuBar,
            [this]() -> AppEnvironment& { return this->environmentMade(); } };
        services.channel = channel;
        services.shortVersion = "2.1";
        services.startCrashReporter = [this] { calls.push_back("crash reporter"); };
        services.flushTextRecognitionHealth = [this] { calls.push_back("flush text recognition"); };
        services.stopAutomationServerForTermination = [this] { calls.push_back("stop automation"); };
        services.showWelcomeWindow = [this](AppDelegate::WelcomeMode mode) {
            calls.push_back(mode == AppDelegate::WelcomeMode::onboarding ? "welcome onboarding" : "welcome other");
        };
        services.warmUpDefaultCursor = [this] { calls.push_back("cursor warm-up"); };
        const auto updater = [this]() -> std::unique_ptr<SoftwareUpdating> {
            if (!updaterStarts)
                return nullptr;
            return std::make_unique<ScriptedUpdater>(*updaterStarts, calls);
        };
        services.makeBetaUpdater = updater;
        services.makeProductionUpdater = updater;
        services.activeExportOutputLeaseCount = [this] { return exportLeases; };
        services.observe = [this](AppDelegate::ObservedEvent event, std::function<void()>) -> AppDelegate::ObserverToken {
            if (observed)
                observed(event);
            return std::make_shared<int>(0);
        };
        services.isReadableSourceImageFile = [](const Url& url) { return url.pathExtension() == "png" && std::filesystem::exists(url.path()); };
        services.isVideoImportURL = [](const Url& url) { return url.pathExtension() == "mov" && std::filesystem::exists(url.path()); };
        services.importMediaForEditing = [this](AppState&, const Url& url) {
            imported.push_back(url);
            return true;
        };
        return services;
    }

    AppEnvironment& environmentMade()
    {
        if (!environment)
            environment = std::make_unique<AppEnvironment>(AppEnvironment::Services {
                executor, lease, notifications, clock, [this] { return state; }, {}, [this] {
                    ++maintenanceRuns;
                    if (maintenanceFails)
                        throw std::runtime_error("scripted maintenance failure");
                    return SharedRecoveryStartupOutcome {};
                } });
        return *environment;
    }

    void launch()
    {
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching();
        gate.release();
    }

    // Runs the main thread until the recovery start-up has ended and what it posted ran.
    void settleRecovery()
    {
        ASSERT_TRUE(lease.startupTask());
        executor.runUntil([this] { return delegate->hasEndedSharedStorageLaunchMutations(); }, 30);
        executor.runUntilIdle();
    }

    std::vector<std::string> startupMessages() const
    {
        std::vector<std::string> messages;
        for (const auto& line : lines)
            if (line.category == "Startup" && line.subsystem == "com.kestrovane")
                messages.push_back(line.message);
        return messages;
    }

    // A field of the first line that begins so.
    std::optional<std::string> field(const std::string& opening, const std::string& name) const
    {
        for (const auto& line : lines)
            if (line.message.starts_with(opening))
                for (const auto& [key, value] : line.fields)
                    if (key == name)
                        return value;
        return std::nullopt;
    }

    std::vector<std::string> stageNames() const { return fieldValues("startup stage=", "stage"); }
    std::vector<std::string> configureBranches() const { return fieldValues("configureMainWindow branch=", "branch"); }
    // The field of every line that begins so, in order.
    std::vector<std::string> fieldValues(const std::string& opening, const std::string& name) const
    {
        std::vector<std::string> values;
        for (const auto& line : lines)
            if (line.message.starts_with(opening))
                for (const auto& [key, value] : line.fields)
                    if (key == name)
                        values.push_back(value);
        return values;
    }
    bool logged(const std::string& category, const std::string& message) const
    {
        return std::any_of(lines.begin(), lines.end(), [&](const LogRecord& line) { return line.category == category && line.message == message; });
    }
    Url file(const std::string& name, bool create = true) const
    {
        const auto path = folder / "files" / name;
        if (create) {
            std::filesystem::create_directories(path.parent_path());
            test::writeFile(path, "content");
        }
        return Url::fileUrl(path.string());
    }
};

TEST(AppDelegateLaunch, TheStagesRunOnceInOrderWithTheirTimes)
{
    Launch launch;
    std::vector<AppDelegate::ObservedEvent> observed;
    launch.observed = [&](AppDelegate::ObservedEvent event) { observed.push_back(event); };
    EXPECT_EQ(AppDelegate::shared(), nullptr);

    launch.launch();

    EXPECT_EQ(AppDelegate::shared(), launch.delegate.get());
    EXPECT_EQ(launch.stageNames(), (std::vector<std::string> { "appearanceAndMenuTitle", "commandMenuInstallScheduled", "crashReporter",
                                       "updaterAndLaunchVersion", "welcomeAndHomePreparation", "queuedProjectOpenHandling",
                                       "menuBarAndBootstrapSchedule", "workspaceAndWindowObservers" }));
    const auto messages = launch.startupMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "applicationDidFinishLaunching complete total=0.00ms uiTesting=false queuedProjectOpenCount=0");
    EXPECT_EQ(launch.field("startup stage=", "elapsed"), "0.00");
    EXPECT_EQ(observed.size(), 4u);
    EXPECT_TRUE(launch.delegate->hasFinishedLaunching());
    const auto& defaults = *launch.preferences.defaults;
    EXPECT_EQ(defaults.boolValue("NSQuitAlwaysKeepsWindows"), false);
    EXPECT_EQ(defaults.stringValue("lastLaunchedVersion"), "2.1");
    EXPECT_EQ(launch.calls, std::vector<std::string> { "crash reporter" });

    // The cursor warms up 2 s on; the bootstrap shows the welcome window 0.1 s on (no onboarding yet).
    launch.clock.advance(2.0);
    launch.settleRecovery();
    EXPECT_NE(std::find(launch.calls.begin(), launch.calls.end(), "cursor warm-up"), launch.calls.end());
    EXPECT_EQ(launch.configureBranches(), std::vector<std::string> { "onboarding" });
    EXPECT_EQ(defaults.stringValue("lastLaunchedDistributionChannel"), "production");

    launch.delegate->applicationWillTerminate();
    EXPECT_EQ(launch.calls.back(), "stop automation");
}

// The system ended the last run mid-recording, which kept the recording with no one there to be told.
TEST(AppDelegateLaunch, TheLaunchAfterASignalsQuitTellsOnceWhereTheKeptRecordingWent)
{
    Launch launch;
    const auto movie = launch.folder / "Videos" / "Kestrovane" / "Standup demo_2027-01-02_21-27-28.mov";
    std::filesystem::create_directories(movie.parent_path());
    std::ofstream(movie) << "frames";
    KeptTerminationRecordingNote::remember(movie, *launch.preferences.defaults);

    launch.launch();
    launch.clock.advance(0.3);
    launch.settleRecovery();

    ASSERT_EQ(launch.alerts.notices.size(), 1u);
    EXPECT_EQ(launch.alerts.notices[0].title, "Recording kept");
    EXPECT_EQ(launch.alerts.notices[0].message, "Kestrovane was closed while recording. The recording was kept as \u201CStandup demo_2027-01-02_21-27-28.mov\u201D in "
            + movie.parent_path().string() + ".");
    EXPECT_EQ(launch.preferences.defaults->stringValue(KeptTerminationRecordingNote::key), std::nullopt) << "told once";
}

TEST(AppDelegateLaunch, AGateThatNeverReleasesRunsNothing)
{
    Launch launch;
    bool observed = false;
    launch.observed = [&](AppDelegate::ObservedEvent) { observed = true; };
    launch.delegate->applicationWillFinishLaunching();
    launch.delegate->applicationDidFinishLaunching();
    launch.clock.advance(5.0);
    launch.executor.runUntilIdle();

    EXPECT_TRUE(launch.stageNames().empty());
    EXPECT_FALSE(launch.delegate->configureMainWindow());
    EXPECT_FALSE(launch.delegate->applicationShouldHandleReopen(false));
    launch.delegate->applicationWillTerminate();
    EXPECT_FALSE(observed);
    EXPECT_TRUE(launch.calls.empty());
    EXPECT_EQ(AppDelegate::shared(), nullptr);
    EXPECT_TRUE(launch.preferences.defaults->keys().empty());
    EXPECT_FALSE(launch.environment);
}


TEST(AppDelegateLaunch, OnboardingIsResetOnceOnlyFromBetaToProductionAndOnlyWithTheLeaseReady)
{
    struct Case {
        const char* name;
        Channel channel;
        bool completed;
        bool completedProduction;
        std::optional<std::string> previous;
        bool resets;
    };
    const std::vector<Case> cases {
        { "beta to production", Channel::production, true, false, "beta", true },
        { "production again", Channel::production, true, false, "production", false },
        { "first launch", Channel::production, true, false, std::nullopt, false },
        { "onboarding not completed", Channel::production, false, false, "beta", false },
        { "production onboarding done", Channel::production, true, true, "beta", false },
        { "beta build", Channel::beta, true, false, "beta", false },
        { "dev build", Channel::dev, true, false, "beta", false },
    };
    for (const auto& row : cases) {
        for (const bool leaseFails : { false, true }) {
            SCOPED_TRACE(std::string(row.name) + (leaseFails ? ", lease failed" : ", lease ready"));
            Launch launch(row.channel);
            launch.maintenanceFails = leaseFails;
            auto& defaults = *launch.preferences.defaults;
            defaults.set("hasCompletedOnboarding", row.completed);
            defaults.set("hasCompletedProductionOnboarding", row.completedProduction);
            if (row.previous)
                defaults.set("lastLaunchedDistributionChannel", *row.previous);
            launch.launch();
            launch.settleRecovery();

            const bool resets = row.resets && !leaseFails;
            EXPECT_EQ(defaults.boolValue("hasCompletedOnboarding"), row.completed && !resets);
            EXPECT_EQ(defaults.stringValue("welcomeCurrentStep"), resets ? std::optional<std::string>("intro") : std::nullopt);
            EXPECT_EQ(launch.logged("BetaUpdate", "Resetting onboarding once for beta-to-production launch"), resets);
            EXPECT_EQ(defaults.stringValue("lastLaunchedDistributionChannel"),
                leaseFails ? row.previous : std::optional<std::string>(std::string(rawValue(row.channel))));
            EXPECT_EQ(defaults.boolValue("hasCompletedProductionOnboarding"), row.completedProduction);
            const bool welcomed = std::find(launch.calls.begin(), launch.calls.end(), "welcome onboarding") != launch.calls.end();
            if (resets) {
                EXPECT_TRUE(welcomed);
            }
        }
    }
}

// Support storage below a folder anyone may change is refused before the launch recovery can run; the
// launch says so once, naming that folder. A recovery that ran and failed warns once, for itself.
TEST(AppDelegateLaunch, StorageRefusedBeforeTheRecoveryIsExplainedOnceByTheFolder)
{
    const std::string unavailable = SharedRecoveryProcessLease::LeaseError(SharedRecoveryProcessLease::LeaseError::Kind::unavailable).message();
    for (const bool refused : { true, false }) {
        SCOPED_TRACE(refused ? "storage refused" : "recovery failed");
        Launch launch;
        if (refused)
            std::filesystem::permissions(launch.dataHome, std::filesystem::perms::all);
        launch.maintenanceFails = !refused;
        launch.launch();
        launch.settleRecovery();

        EXPECT_EQ(launch.lease.state().phase, SharedRecoveryProcessLease::Phase::failed);
        EXPECT_EQ(launch.maintenanceRuns, refused ? 0 : 1);
        const std::string shown = refused ? "Kestrovane turned off saving and automation because others can change the folder \u201c"
                + launch.dataHome.string() + "\u201d. Make it a folder that only you can change, then reopen the app."
                                          : unavailable;
        EXPECT_EQ(launch.takeQueuedErrors(), std::vector<std::string> { shown });
        // Nothing was made in the refused folder.
        if (refused) {
            EXPECT_TRUE(std::filesystem::is_empty(launch.dataHome));
        }
        std::filesystem::permissions(launch.dataHome, std::filesystem::perms::owner_all);
    }
}

TEST(AppDelegateLaunch, AChangedVersionIsOnlyLogged)
{
    Launch launch;
    launch.preferences.defaults->set("lastLaunchedVersion", std::string("2.0"));
    launch.launch();
    EXPECT_EQ(launch.preferences.defaults->stringValue("lastLaunchedVersion"), "2.1");
    EXPECT_EQ(launch.field("Version changed (", "previous"), "2.0");
    EXPECT_EQ(launch.field("Version changed (", "current"), "2.1");
    EXPECT_TRUE(std::any_of(launch.lines.begin(), launch.lines.end(),
        [](const LogRecord& line) { return line.message == "Version changed (2.0 → 2.1); continuing without self-relaunch"; }));
}

TEST(AppDelegateLaunch, ConfigureMainWindowTakesEachBranch)
{
    {
        SCOPED_TRACE("visible editor");
        Launch launch;
        launch.editorWindows.visibleEditorWindow = true;
        launch.launch();
        EXPECT_TRUE(launch.delegate->configureMainWindow());
        EXPECT_EQ(launch.configureBranches(), std::vector<std::string> { "pendingProjectOrVisibleEditor" });
        EXPECT_TRUE(launch.calls.size() == 1);
    }
    {
        SCOPED_TRACE("onboarding completed");
        Launch launch;
        launch.preferences.defaults->set("hasCompletedOnboarding", true);
        launch.launch();
        EXPECT_TRUE(launch.delegate->configureMainWindow());
        EXPECT_EQ(launch.configureBranches(), std::vector<std::string> { "homeToolbar" });
        EXPECT_EQ(std::count(launch.calls.begin(), launch.calls.end(), "welcome onboarding"), 0);
    }
    {
        SCOPED_TRACE("onboarding");
        Launch launch;
        launch.launch();
        EXPECT_TRUE(launch.delegate->configureMainWindow());
        EXPECT_EQ(launch.configureBranches(), std::vector<std::string> { "onboarding" });
        EXPECT_EQ(std::count(launch.calls.begin(), launch.calls.end(), "welcome onboarding"), 1);
    }
}

TEST(AppDelegateLaunch, WithTheRuntimeHeldTheBootstrapStopsSilentlyAfterItsLastAttempt)
{
    Launch launch;
    launch.delegate->applicationDidFinishLaunching();
    // The flow resumes the launch but takes the runtime back before permitting it.
    launch.gate.currentPhase = AppLaunchPhase::released;
    launch.gate.resume();
    launch.gate.currentPhase = AppLaunchPhase::prompting;

    for (int step = 0; step < 25; ++step) {
        launch.clock.advance(0.1);
        launch.executor.runUntilIdle();
    }
    EXPECT_TRUE(launch.configureBranches().empty());
    launch.clock.advance(2.0);
    launch.executor.runUntilIdle();
    EXPECT_FALSE(launch.executor.nextDeadline());
    EXPECT_EQ(std::count(launch.calls.begin(), launch.calls.end(), "welcome onboarding"), 0);

    // Once permitted, the next configuration shows the welcome window.
    launch.gate.permits = true;
    EXPECT_TRUE(launch.delegate->configureMainWindow());
}

TEST(AppDelegateUpdates, TheManualCheckIsRefusedOrFailsWithItsLineAndMessage)
{
    struct Case {
        const char* name;
        Channel channel;
        std::size_t exportLeases;
        std::optional<bool> updaterStarts;
        std::optional<std::string> line;
        std::optional<std::string> message;
    };
    const std::string couldNot = "Couldn’t check for updates.";
    const std::vector<Case> cases {
        { "exporting", Channel::beta, 1, true, std::nullopt, "Finish recording or exporting before updating Kestrovane." },
        { "no beta updater", Channel::beta, 0, std::nullopt, "Manual update check unavailable — beta updater not configured", couldNot },
        { "beta refuses", Channel::beta, 0, false,
            "Manual update check request deferred (canCheck=false, sessionInProgress=true)", couldNot },
        { "beta starts", Channel::beta, 0, true, std::nullopt, std::nullopt },
        { "no production updater", Channel::production, 0, std::nullopt, "Manual update check unavailable — production updater not configured",
            couldNot },
        { "production refuses", Channel::production, 0, false, "Manual update check blocked or deferred", couldNot },
        { "production starts", Channel::production, 0, true, std::nullopt, std::nullopt },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Launch launch(row.channel);
        launch.updaterStarts = row.updaterStarts;
        launch.exportLeases = row.exportLeases;
        launch.launch();
        launch.lines.clear();

        AppDelegate::requestBetaUpdateCheckFromMenu();

        std::vector<std::string> updateLines;
        for (const auto& line : launch.lines)
            if (line.category == "BetaUpdate")
                updateLines.push_back(line.message);
        EXPECT_EQ(updateLines, row.line ? std::vector<std::string> { *row.line } : std::vector<std::string> {});
        EXPECT_EQ(launch.takeQueuedErrors(), row.message ? std::vector<std::string> { *row.message } : std::vector<std::string> {});
    }
}

TEST(AppDelegateUpdates, AQuitHandsAWaitingUpdateToTheUpdaterLast)
{
    for (const auto channel : { Channel::beta, Channel::production }) {
        SCOPED_TRACE(rawValue(channel));
        Launch launch(channel);
        launch.updaterStarts = true;
        launch.launch();
        AppDelegate::requestBetaUpdateCheckFromMenu();
        launch.calls.clear();
        launch.delegate->applicationWillTerminate();
        EXPECT_EQ(launch.calls, (std::vector<std::string> { "flush text recognition", "stop automation", "install waiting update" }));
    }
}

TEST(AppDelegateUpdates, AMenuCheckBeforeTheDelegateExistsIsOnlyLogged)
{
    std::vector<LogRecord> lines;
    ScopedLogCapture capture([&](const LogRecord& line) { lines.push_back(line); });
    AppDelegate::requestBetaUpdateCheckFromMenu();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].category, "BetaUpdate");
    EXPECT_EQ(lines[0].message, "Check for Updates menu invoked before AppDelegate became available");
}

TEST(AppDelegateOpenQueue, BatchesAreClassifiedDeduplicatedAndQueuedDuringLaunch)
{
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> batches; // file names; "!" prefix: not created
        std::vector<std::string> queuedProjects;
        std::optional<std::string> queuedMedia;
        // The first file that cannot be opened, as its refusal will name it.
        std::optional<std::string> refused = std::nullopt;
    };
    const std::vector<Case> cases {
        { "capital extension", { { "Demo.KESTROVANE" } }, { "Demo.KESTROVANE" }, std::nullopt },
        { "project suppresses media", { { "shot.png", "Demo.kestrovane" } }, { "Demo.kestrovane" }, std::nullopt },
        { "image and movie", { { "shot.png", "clip.mov" } }, {}, "shot.png" },
        { "duplicates in a batch", { { "Demo.kestrovane", "Demo.kestrovane" } }, { "Demo.kestrovane" }, std::nullopt },
        { "duplicate in a later batch", { { "Demo.kestrovane" }, { "Demo.kestrovane" } }, { "Demo.kestrovane" }, std::nullopt },
        { "two media events", { { "clip.mov" }, { "shot.png" } }, {}, "clip.mov" },
        { "unsupported and missing", { { "notes.txt", "!gone.png" } }, {}, std::nullopt, "notes.txt" },
        { "a missing picture beside a movie", { { "!gone.png", "clip.mov" } }, {}, "clip.mov", "gone.png" },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Launch launch;
        launch.gate.currentPhase = AppLaunchPhase::copying;
        launch.delegate->applicationDidFinishLaunching();
        for (const auto& batch : row.batches) {
            std::vector<Url> urls;
            for (const auto& name : batch)
                urls.push_back(name[0] == '!' ? launch.file(name.substr(1), false) : launch.file(name));
            launch.delegate->application(urls);
        }
        std::vector<std::string> projects;
        for (const auto& url : launch.delegate->queuedProjectOpenURLs())
            projects.push_back(url.lastPathComponent());
        EXPECT_EQ(projects, row.queuedProjects);
        const auto& media = launch.delegate->queuedMediaImportURL();
        EXPECT_EQ(media ? std::optional(media->lastPathComponent()) : std::nullopt, row.queuedMedia);
        const bool accepted = !row.queuedProjects.empty() || row.queuedMedia;
        EXPECT_EQ(launch.gate.hasPendingDocuments(), accepted);
        EXPECT_EQ(launch.gate.cancelledCopies > 0, accepted);
        EXPECT_EQ(launch.delegate->pendingProjectOpenCount(), static_cast<long>(row.queuedProjects.size()));
        const auto& refusal = launch.delegate->queuedOpenRefusal();
        EXPECT_EQ(refusal.has_value(), row.refused.has_value());
        if (refusal && row.refused) {
            EXPECT_TRUE(refusal->starts_with("“" + launch.file(*row.refused, false).path() + "” couldn’t be opened.")) << *refusal;
        }
    }
}

// `kestrovane /no/such.png` and the like: the file is named with what is wrong with it, once the
// launch has a state to show it.
TEST(AppDelegateOpenQueue, AFileThatCannotBeOpenedIsToldWithWhy)
{
    struct Case {
        const char* name;
        std::function<Url(Launch&)> file;
        std::string reason;
    };
    const std::vector<Case> cases {
        { "a missing picture", [](Launch& launch) { return launch.file("such.png", false); }, "It is missing." },
        { "a picture in a folder that is not there", [](Launch&) { return Url::fileUrl("/no/such.png"); }, "It is missing." },
        { "a folder", [](Launch& launch) {
             std::filesystem::create_directories(launch.folder / "files" / "Album");
             return launch.file("Album", false);
         },
            "It is not a regular file." },
        { "a file that is no medium", [](Launch& launch) { return launch.file("notes.txt"); }, "It is not a movie or picture Kestrovane opens." },
    };
    for (const bool duringLaunch : { true, false }) {
        for (const auto& row : cases) {
            SCOPED_TRACE(std::string(row.name) + (duringLaunch ? ", during the launch" : ", once launched"));
            Launch launch;
            const auto url = row.file(launch);
            if (duringLaunch) {
                launch.delegate->applicationWillFinishLaunching();
                launch.delegate->applicationDidFinishLaunching();
                launch.delegate->application({ url });
                EXPECT_TRUE(launch.AppStateFixture::takeQueuedErrors(*launch.state).empty()) << "nothing shows before the launch ends";
                launch.gate.release();
            } else {
                launch.launch();
                launch.delegate->application({ url });
            }
            EXPECT_EQ(test::AppStateFixture::takeQueuedErrors(*launch.state),
                std::vector<std::string> { "“" + url.path() + "” couldn’t be opened. " + row.reason });
            EXPECT_TRUE(launch.imported.empty());
        }
    }
}

TEST(AppDelegateOpenQueue, ALinkedMediaFileIsImportedFromItsTarget)
{
    Launch launch;
    const auto target = launch.file("clip.mov");
    const auto link = launch.folder / "files" / "link.mov";
    std::filesystem::create_symlink(target.path(), link);
    launch.launch();
    launch.delegate->application({ Url::fileUrl(link.string()), launch.file("shot.png") });
    launch.executor.runUntilIdle();
    ASSERT_EQ(launch.imported.size(), 1u);
    EXPECT_EQ(launch.imported[0].path(), std::filesystem::canonical(target.path()).string());
}

TEST(AppDelegateOpenQueue, ProjectsQueuedAtLaunchLogTheirCountAndTheLastFailedOpenConfiguresTheMainWindow)
{
    Launch launch;
    launch.delegate->applicationDidFinishLaunching();
    launch.delegate->application({ launch.file("One.kestrovane"), launch.file("Two.kestrovane"), launch.file("Three.kestrovane"),
        Url::fromString("https://example.com/Four.kestrovane").value() });
    EXPECT_EQ(launch.delegate->pendingProjectOpenCount(), 3);
    launch.gate.release();
    EXPECT_EQ(launch.field("queued project opens processed elapsed=", "count"), "3");

    // Each open fails (the packages hold no project), and only the last one configures the window.
    launch.executor.runUntilIdle();
    EXPECT_EQ(launch.delegate->pendingProjectOpenCount(), 0);
    EXPECT_EQ(launch.configureBranches(), std::vector<std::string> { "onboarding" });

    // Finished, a project is accepted again.
    launch.delegate->application({ launch.file("One.kestrovane") });
    EXPECT_EQ(launch.delegate->pendingProjectOpenCount(), 1);
    launch.delegate->application({ launch.file("One.kestrovane") });
    EXPECT_EQ(launch.delegate->pendingProjectOpenCount(), 1);
    launch.executor.runUntilIdle();
    EXPECT_EQ(launch.delegate->pendingProjectOpenCount(), 0);
}

}
}
