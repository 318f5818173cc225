#include "app/model/project/AppPreferences.h"
#include "app/state/menu/AppCommandMenuModel.h"
#include "app/state/menu/AppNotificationName.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kestrovane::appCommandMenuModelTests {

using namespace kestrovane;
using Slot = AppPreferences::HotkeySlot;

namespace {

// A real main executor driven by the test, real workers, a real defaults file and real project
// files. The existence test is the file system's, counted, and held shut until the test opens it.
class AppCommandMenuModelTest : public ::testing::Test {
protected:
    AppCommandMenuModelTest()
    {
        m_opened = m_gate.get_future().share();
    }
    // A worker still held at the gate would keep the pool from joining.
    ~AppCommandMenuModelTest() override { openGate(); }

    std::unique_ptr<AppCommandMenuModel> makeModel()
    {
        return std::make_unique<AppCommandMenuModel>(AppCommandMenuModel::Services {
            .defaults = defaults,
            .executor = executor,
            .workers = workers,
            .notifications = notifications,
            .fileExists = [this](const Url& url) {
                m_opened.wait();
                {
                    std::lock_guard lock(m_lock);
                    ++m_tests[url.string()];
                }
                if (url.string().ends_with("/unreadable.kestrovane"))
                    throw std::runtime_error("permission denied");
                return AppCommandMenuModel::Services::application().fileExists(url);
            },
        });
    }

    Url project(const std::string& name, bool create = true)
    {
        if (create)
            folder.write(name, "{}");
        return Url::fileUrl((folder / name).string());
    }

    void openGate()
    {
        if (!m_gateOpened) {
            m_gate.set_value();
            m_gateOpened = true;
        }
    }

    // Runs the main executor until the worker has answered and the model has settled.
    void settle(const std::function<bool()>& done)
    {
        openGate();
        ASSERT_TRUE(executor.runUntil(done, 30));
        executor.runUntilIdle();
    }

    int testsOf(const Url& url)
    {
        std::lock_guard lock(m_lock);
        return m_tests[url.string()];
    }

    test::TemporaryDirectory folder;
    MainExecutor executor { Clock::system() };
    WorkerPool workers { 2 };
    NotificationCenter notifications { executor };
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder / "standard.json", executor);

private:
    std::promise<void> m_gate;
    std::shared_future<void> m_opened;
    bool m_gateOpened = false;
    std::mutex m_lock;
    std::map<std::string, int> m_tests;
};

}

TEST_F(AppCommandMenuModelTest, StartsWithTheStoredHotKeysAndNoRecoveryState)
{
    defaults->set("hotkey.area.keyCode", std::int64_t { 1 } << 40);
    defaults->set("hotkey.area.modifiers", 0x100);
    defaults->set("hotkey.toolbar.keyCode", 11);
    auto model = makeModel();
    EXPECT_EQ(model->areaScreenshotHotkey().get(), (HotkeyBinding { AppPreferences::defaultHotkeyBinding(Slot::area).keyCode, 0x100 }));
    EXPECT_EQ(model->showToolbarHotkey().get(), (HotkeyBinding { 11, AppPreferences::defaultHotkeyModifiers }));
    EXPECT_EQ(model->pendingRecoveryCount().get(), 0);
    EXPECT_FALSE(model->hasRecoveryReadError().get());
    EXPECT_TRUE(model->recentProjectURLs()->empty());
    openGate();
}

TEST_F(AppCommandMenuModelTest, RequestsDuringARefreshEndInOnePublicationOfTheListReadAfterTheLast)
{
    const auto first = project("first.kestrovane");
    const auto second = project("second.kestrovane");
    defaults->set(RecentProjectHistory::defaultsKey, DefaultsArray { first.string() });
    auto model = makeModel(); // its own refresh is held at the gate
    std::vector<std::vector<Url>> published;
    auto connection = model->recentProjectURLs().changes().connect([&](const std::vector<Url>& urls) { published.push_back(urls); });

    model->recentHistory().note(second);
    model->refreshRecentProjects();
    model->refreshRecentProjects();
    model->refreshRecentProjects();
    settle([&] { return !model->isRefreshingRecentProjects(); });

    EXPECT_EQ(published, (std::vector<std::vector<Url>> { { second, first } }));
    // The held pass and one more for all three requests; no pass of its own for each request.
    EXPECT_EQ(testsOf(first), 2);
    EXPECT_EQ(testsOf(second), 1);
}

TEST_F(AppCommandMenuModelTest, AMissingProjectLeavesTheMenuWhenTheApplicationBecomesActiveButStaysInTheHistory)
{
    const auto kept = project("kept.kestrovane");
    const auto deleted = project("deleted.kestrovane");
    const auto neverThere = project("never.kestrovane", false);
    const auto unreadable = project("unreadable.kestrovane");
    defaults->set(RecentProjectHistory::defaultsKey, DefaultsArray { deleted.string(), neverThere.string(), kept.string(), unreadable.string() });
    auto model = makeModel();
    settle([&] { return !model->isRefreshingRecentProjects(); });
    EXPECT_EQ(model->recentProjectURLs().get(), (std::vector<Url> { deleted, kept }));

    std::filesystem::remove(folder / "deleted.kestrovane");
    const int passesBefore = testsOf(kept);
    notifications.post(AppNotificationName::applicationDidBecomeActive, {});
    // The refresh may already be over when the executor is idle; its existence test tells it ran.
    settle([&] { return testsOf(kept) > passesBefore && !model->isRefreshingRecentProjects(); });
    EXPECT_EQ(testsOf(kept), passesBefore + 1);

    EXPECT_EQ(model->recentProjectURLs().get(), (std::vector<Url> { kept }));
    EXPECT_EQ(model->recentHistory().urls(), (std::vector<Url> { deleted, neverThere, kept, unreadable }));
    EXPECT_EQ(UserDefaults(folder / "standard.json").arrayValue(RecentProjectHistory::defaultsKey)->size(), 4u);
}

TEST_F(AppCommandMenuModelTest, ClearingEmptiesTheMenuBeforeTheRefreshRuns)
{
    const auto recent = project("recent.kestrovane");
    defaults->set(RecentProjectHistory::defaultsKey, DefaultsArray { recent.string() });
    auto model = makeModel();
    settle([&] { return !model->isRefreshingRecentProjects(); });
    int publications = 0;
    auto connection = model->recentProjectURLs().changes().connect([&](const std::vector<Url>&) { ++publications; });
    const int passesBefore = testsOf(recent);

    model->clearRecentProjects();

    EXPECT_EQ(publications, 1);
    EXPECT_TRUE(model->recentProjectURLs()->empty());
    EXPECT_TRUE(model->recentHistory().urls().empty());
    EXPECT_EQ(UserDefaults(folder / "standard.json").value(RecentProjectHistory::defaultsKey), DefaultsValue(DefaultsArray {}));
    EXPECT_TRUE(model->isRefreshingRecentProjects());
    settle([&] { return !model->isRefreshingRecentProjects(); });
    EXPECT_EQ(publications, 1);
    EXPECT_EQ(testsOf(recent), passesBefore);
}

TEST_F(AppCommandMenuModelTest, AHotKeyIsRepublishedOnlyWhenItsKeyCodeOrModifiersChange)
{
    struct Case {
        const char* name;
        std::function<void(UserDefaults&)> change;
        int areaPublications;
        int toolbarPublications;
    };
    const std::vector<Case> cases = {
        { "an unrelated preference", [](UserDefaults& d) { d.set("filenameName.screenshot", "Shot"); }, 0, 0 },
        { "the area modifiers", [](UserDefaults& d) { d.set("hotkey.area.modifiers", 0x900); }, 1, 0 },
        { "the toolbar key code", [](UserDefaults& d) { d.set("hotkey.toolbar.keyCode", 3); }, 0, 1 },
        { "the stored value of the default", [](UserDefaults& d) { d.set("hotkey.area.keyCode", 21); }, 0, 0 },
        { "an out-of-range key code reads as the default", [](UserDefaults& d) { d.set("hotkey.area.keyCode", -1); }, 0, 0 },
        { "removing a stored key code goes back to the default", [](UserDefaults& d) { d.remove("hotkey.toolbar.keyCode"); }, 0, 1 },
    };
    auto model = makeModel();
    settle([&] { return !model->isRefreshingRecentProjects(); });
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        int area = 0;
        int toolbar = 0;
        auto areaConnection = model->areaScreenshotHotkey().changes().connect([&](const HotkeyBinding&) { ++area; });
        auto toolbarConnection = model->showToolbarHotkey().changes().connect([&](const HotkeyBinding&) { ++toolbar; });
        testCase.change(*defaults);
        executor.runUntilIdle();
        EXPECT_EQ(area, testCase.areaPublications);
        EXPECT_EQ(toolbar, testCase.toolbarPublications);
        EXPECT_EQ(model->areaScreenshotHotkey().get(), AppPreferences::hotkeyBinding(Slot::area, *defaults));
        EXPECT_EQ(model->showToolbarHotkey().get(), AppPreferences::hotkeyBinding(Slot::toolbar, *defaults));
    }
    EXPECT_EQ(model->areaScreenshotHotkey().get(), (HotkeyBinding { 21, 0x900 }));
}

TEST_F(AppCommandMenuModelTest, AReleasedModelObservesNothingAndItsPendingRefreshEndsQuietly)
{
    const auto recent = project("recent.kestrovane");
    defaults->set(RecentProjectHistory::defaultsKey, DefaultsArray { recent.string() });
    auto model = makeModel(); // its refresh waits at the gate
    model.reset();
    defaults->set("hotkey.area.modifiers", 0x100);
    notifications.post(AppNotificationName::applicationDidBecomeActive, {});
    executor.runUntilIdle();
    openGate();
    ASSERT_TRUE(executor.runUntil([&] { return testsOf(recent) == 1; }, 30));
    executor.runUntilIdle();
    // Only the pass that was already under way tested the file; the activation started none.
    EXPECT_EQ(testsOf(recent), 1);
}

}
