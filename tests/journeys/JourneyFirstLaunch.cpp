// The ways into the application a new user takes before any journey of theirs: the welcome window on
// the first launch, and the settings window where they allow local automation.

#include "tests/journeys/JourneyAgentSetup.h"
#include "tests/journeys/JourneyDesktop.h"
#include "tests/journeys/JourneyScreenLook.h"
#include "tests/journeys/PersonJourneyMedia.h"
#include "tests/support/TemporaryDirectory.h"

#include <QImage>
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace kestrovane::test {

namespace {

using Widget = nlohmann::json;

// The permissions step's rows: each shows an action while its permission is not yet allowed, and a
// status once it is.
constexpr const char* permissionRows[] = { "welcome_permissions_screenRecording", "welcome_permissions_accessibility" };

// The settings' panes in the sidebar's order: the name of its button, the title the pane reads and a
// control of its own.
struct SettingsPane {
    const char* name;
    const char* title;
    const char* control;
};
constexpr SettingsPane settingsPanes[] = {
    { "general", "General", "settingsGeneral_launchAtLogin" },
    { "environment", "Default audio", "settingsEnvironment_systemAudio" },
    { "transcription", "Captions", "transcription_language" },
    { "shortcuts", "Shortcuts", "settingsShortcuts_toolbar_keyAction" },
    { "automation", "Automation", "settingsAutomation_toggle" },
    { "advanced", "Advanced", "settingsAdvanced_deleteTemporaryRecordings" },
};

// Where setup links the command for every user of the machine, and where earlier set-ups linked it.
constexpr const char* systemCommands[] = { "/usr/local/bin/kestrovane-mcp", "/usr/local/bin/kestrovane" };


// What the application stored of the user's choices.
nlohmann::json storedDefaults(const std::filesystem::path& home)
{
    return nlohmann::json::parse(readFile(home / ".config/Kestrovane/standard.json"), nullptr, false);
}

// The widget once it has come to rest: a welcome step's lanes rise into place as it shows, and a
// person reads it and clicks once they have.
std::optional<Widget> settled(JourneyWidgetDriver& driver, const std::string& objectName)
{
    auto shown = driver.waitFor(objectName);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (shown && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        auto again = driver.waitFor(objectName);
        if (again && (*again)["y"] == (*shown)["y"] && (*again)["x"] == (*shown)["x"])
            return again;
        shown = again;
    }
    return std::nullopt;
}

}

void JourneyDesktop::welcomeStep(const std::string& step, const std::string& button, const std::string& next)
{
    SCOPED_TRACE("the welcome window's " + step + " step");
    auto shown = settled(*m_driver, button);
    ASSERT_TRUE(m_driver->waitFor("welcome_step_" + step)) << "shown: " << m_driver->shownNames();
    ASSERT_TRUE(shown) << "its button never came to rest; shown: " << m_driver->shownNames();
    expectDrawn(*this, "welcome-" + step, "welcome_step_" + step);
    ASSERT_TRUE(click(button)) << "no " << button << "; shown: " << m_driver->shownNames();
    ASSERT_TRUE(m_driver->waitFor(next)) << button << " did not lead on to " << next << "; shown: " << m_driver->shownNames();
}

void JourneyDesktop::completeOnboardingAsAPerson(const std::vector<std::pair<std::string, std::string>>& rowStatuses, bool everySettingsPaneFirst)
{
    {
        SCOPED_TRACE("the first launch opens the welcome window, not the toolbar");
        ASSERT_TRUE(startApplication());
        ASSERT_TRUE(m_driver->waitFor("welcome_root")) << "shown: " << m_driver->shownNames();
        EXPECT_TRUE(m_driver->find("home_mode_record").empty()) << "the toolbar showed before onboarding";
    }
    welcomeStep("intro", "welcome_intro_continue", "welcome_step_shortcuts");
    if (testing::Test::HasFatalFailure())
        return;
    welcomeStep("shortcuts", "welcome_shortcuts_start", "welcome_step_permissions");
    if (testing::Test::HasFatalFailure())
        return;
    {
        SCOPED_TRACE("the permissions step: each row asked as this desktop answers it, then Continue");
        ASSERT_TRUE(settled(*m_driver, "welcome_permissions_continue"));
        expectDrawn(*this, "welcome-permissions", "welcome_step_permissions");
        for (const std::string row : permissionRows) {
            // A row not yet read allowed offers its action; asking again reads what this desktop allows.
            if (!m_driver->find(row + "_action").empty()) {
                ASSERT_TRUE(click(row + "_action"));
            }
            EXPECT_TRUE(m_driver->waitFor(row + "_status")) << row << " never read as allowed; shown: " << m_driver->shownNames();
        }
        for (const auto& [row, status] : rowStatuses) {
            const auto reads = [&](const Widget& shown) { return shown.value("text", "") == status || shown.value("accessibleName", "") == status; };
            EXPECT_TRUE(m_driver->waitFor(row + "_status", reads)) << row << " does not read " << status << ": " << Widget(m_driver->find(row + "_status")).dump();
        }
        auto allowed = m_driver->waitFor("welcome_permissions_continue", [](const Widget& shown) { return shown.value("enabled", false); });
        ASSERT_TRUE(allowed) << "Continue stayed disabled";
        expectDrawn(*this, "welcome-permissions-allowed", "welcome_permissions_continue");
        ASSERT_TRUE(click("welcome_permissions_continue"));
        auto toolbar = m_driver->waitFor("home_mode_record");
        ASSERT_TRUE(toolbar) << "onboarding did not end on the toolbar; shown: " << m_driver->shownNames();
        expectDrawn(*this, "home-toolbar-after-welcome", "home_toolbar_pills");
        EXPECT_TRUE(m_driver->waitUntilGone("welcome_root"));
        EXPECT_EQ(storedDefaults(m_home)["values"]["hasCompletedOnboarding"], nlohmann::json({ { "bool", true } }));
    }
    if (everySettingsPaneFirst) {
        goThroughEverySettingsPane();
        if (testing::Test::HasFatalFailure())
            return;
    }
    {
        SCOPED_TRACE("quit from the application's menu, and a second launch comes straight to the toolbar");
        ASSERT_TRUE(openApplicationMenu()) << "shown: " << m_driver->shownNames();
        const auto quit = "Quit " + std::string("Kestrovane");
        ASSERT_TRUE(chooseMenuItem(quit)) << "no menu with " << quit << "; shown: " << m_driver->shownNames();
        expectCleanEnd(0);
        if (testing::Test::HasFatalFailure())
            return;
        ASSERT_TRUE(startApplication());
        auto toolbar = m_driver->waitFor("home_mode_record");
        ASSERT_TRUE(toolbar) << "shown: " << m_driver->shownNames();
        expectDrawn(*this, "home-toolbar-second-launch", "home_toolbar_pills");
        EXPECT_TRUE(m_driver->find("welcome_root").empty()) << "the welcome window came again";
    }
}

void JourneyDesktop::goThroughEverySettingsPane()
{
    SCOPED_TRACE("the settings, right after the first launch, pane by pane");
    ASSERT_TRUE(openSettings()) << "no menu with Settings…; shown: " << m_driver->shownNames();
    QImage previous;
    std::optional<Widget> title;
    for (const auto& pane : settingsPanes) {
        SCOPED_TRACE(std::string("the ") + pane.title + " pane");
        ASSERT_TRUE(click(std::string("settingsSidebar_") + pane.name)) << "no settings window; shown: " << m_driver->shownNames();
        title = m_driver->waitFor("settingsPageTitle", [&](const Widget& shown) { return shown.value("text", "") == pane.title; });
        ASSERT_TRUE(title) << "the pane reads " << Widget(m_driver->find("settingsPageTitle")).dump();
        EXPECT_TRUE(m_driver->waitFor(pane.control)) << "no " << pane.control << "; shown: " << m_driver->shownNames();
        const auto column = m_driver->waitFor("settings_pane");
        ASSERT_TRUE(column);
        const QRect shownColumn = rectOf(*column);
        const QImage screen = QImage(QString::fromStdString(screenshot(std::string("settings-") + pane.name).string())).convertToFormat(QImage::Format_RGB32);
        // The title's letters, light on the window's dark colour, and a column unlike the pane before.
        const QRect titleArea = rectOf(*title);
        EXPECT_GT(shareOfColour(screen, titleArea, Qt::white, 60) * titleArea.width() * titleArea.height(), 100) << "the pane's title is not drawn";
        if (!previous.isNull()) {
            EXPECT_GT(meanDifference(screen, shownColumn, previous.copy(shownColumn)), 3) << "the pane looks as the one before it";
        }
        previous = screen;
    }
    auto close = m_driver->waitFor("windowCloseButton", [&](const Widget& shown) { return shown["window"] == (*title)["window"]; });
    ASSERT_TRUE(close) << "the settings window has no close button";
    ASSERT_TRUE(clickAt(*close));
    ASSERT_TRUE(m_driver->waitUntilGone("settingsPageTitle")) << "the settings window stayed";
}

void JourneyDesktop::turnOnLocalAutomationInSettings()
{
    SCOPED_TRACE("the settings window's Automation tab turns local automation on");
    std::optional<SystemCommandFolderLook> look(std::in_place);
    ASSERT_TRUE(openSettings()) << "no menu with Settings…; shown: " << m_driver->shownNames();
    ASSERT_TRUE(click("settingsSidebar_automation")) << "no settings window; shown: " << m_driver->shownNames();
    auto off = m_driver->waitFor("settingsAutomation_runtimeTitle");
    ASSERT_TRUE(off) << "shown: " << m_driver->shownNames();
    expectDrawn(*this, "settings-automation", "settingsAutomation_runtimeTitle");
    EXPECT_EQ(off->value("text", ""), "Off");
    // Nothing was ever set up in this home, and the pane says so once it has looked; the machine's own
    // command place is not the home's, and a command there (a setup of another user's, a test's) is
    // rightly shown for review.
    const bool commandThere = std::ranges::any_of(systemCommands, [](const char* command) {
        std::error_code missing;
        return std::filesystem::exists(std::filesystem::symlink_status(command, missing));
    });
    if (!commandThere) {
        EXPECT_TRUE(m_driver->waitFor("settingsAutomation_setupState", [](const Widget& shown) { return shown["texts"] == Widget { "Not set up" }; }))
            << Widget(m_driver->find("settingsAutomation_setupState")).dump();
    }
    look.reset();
    ASSERT_TRUE(click("settingsAutomation_toggle"));
    auto ready = m_driver->waitFor("settingsAutomation_runtimeTitle", [](const Widget& shown) { return shown.value("text", "") == "Ready"; });
    ASSERT_TRUE(ready) << "the server never read Ready: " << Widget(m_driver->find("settingsAutomation_runtimeTitle")).dump();
    expectDrawn(*this, "settings-automation-on", "settingsAutomation_runtimeTitle");
    EXPECT_EQ(storedDefaults(m_home)["values"]["automation.serverEnabled"], nlohmann::json({ { "bool", true } }));
    auto close = m_driver->waitFor("windowCloseButton", [&](const Widget& shown) { return shown["window"] == (*ready)["window"]; });
    ASSERT_TRUE(close) << "the settings window has no close button";
    ASSERT_TRUE(clickAt(*close));
    ASSERT_TRUE(m_driver->waitUntilGone("settingsAutomation_toggle")) << "the settings window stayed";
}

bool JourneyDesktop::openApplicationMenu()
{
    auto view = m_driver->waitFor("home_view");
    // Its edge, clear of the toolbar's buttons.
    return view
        && xdotool({ "mousemove", "--sync", std::to_string((*view)["x"].get<int>() + 4),
               std::to_string((*view)["y"].get<int>() + (*view)["height"].get<int>() / 2), "click", "3" })
        == 0;
}

bool JourneyDesktop::openSettings()
{
    return openApplicationMenu() && chooseMenuItem("Settings…");
}

bool JourneyDesktop::chooseMenuItem(const std::string& text)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
        for (const auto& item : m_driver->menuItems(text)) {
            if (item.value("enabled", false))
                return clickAt(item);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

}
