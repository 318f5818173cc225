#include "tests/journeys/JourneyDesktop.h"

#include <QImage>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace kestrovane::installedTreeTests {
namespace {

using test::JourneyDesktop;

std::string contentsOf(const std::filesystem::path& file)
{
    std::ifstream stream(file);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// The application's log once the status item's last check at launch is behind it.
std::string logAfterLaunch(const JourneyDesktop& desktop)
{
    const auto log = desktop.outputFolder() / "application.log";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string text = contentsOf(log);
    // Another process writes it: there is nothing of ours to wait on.
    while (text.find("reason: initialize-after-1000ms") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        text = contentsOf(log);
    }
    return text;
}

}

// What the install tree gives the desktop and the desktop gives back: the application's icon in the
// hicolor theme (the scalable picture and the PNG sizes), a desktop file that names it and that the
// desktop's validator accepts, and windows and a status item that carry the icon, so that the toolkit
// never warns of an item without one.
TEST(InstalledTree, TheApplicationsIconIsInstalledNamedByAValidDesktopFileAndShown)
{
    JourneyDesktop desktop("installed-tree");
    KV_REQUIRE_JOURNEY_DESKTOP(desktop);
    const auto theme = desktop.tree() / "share/icons/hicolor";
    EXPECT_TRUE(std::filesystem::is_regular_file(theme / "scalable/apps/kestrovane.svg"));
    for (const int side : { 16, 24, 32, 48, 64, 128, 256 }) {
        SCOPED_TRACE(side);
        const QImage icon(QString::fromStdString((theme / (std::to_string(side) + "x" + std::to_string(side)) / "apps/kestrovane.png").string()));
        EXPECT_EQ(icon.size(), QSize(side, side));
    }
    const auto desktopFile = desktop.tree() / "share/applications/kestrovane.desktop";
    EXPECT_NE(contentsOf(desktopFile).find("\nIcon=kestrovane\n"), std::string::npos);
    EXPECT_EQ(desktop.run({ "desktop-file-validate", desktopFile.string() }, "desktop-file-validate"), 0)
        << contentsOf(desktop.outputFolder() / "desktop-file-validate.log");

    ASSERT_NO_FATAL_FAILURE(desktop.completeOnboardingAsAPerson());
    desktop.screenshot("home-toolbar");
    // Every window of ours on the screen, the toolbar among them, names its icon to the window manager.
    EXPECT_EQ(desktop.run({ "sh", "-c",
                  "for window in $(xdotool search --onlyvisible --classname '^kestrovane$'); do "
                  "xprop -id \"$window\" -notype WM_NAME _NET_WM_ICON | head -n 3; done" },
                  "window-icons"),
        0);
    const auto icons = contentsOf(desktop.outputFolder() / "window-icons.log");
    EXPECT_NE(icons.find("WM_NAME = \"Kestrovane\"\n_NET_WM_ICON = \tIcon (16 x 16):"), std::string::npos) << icons.substr(0, 400);
    EXPECT_EQ(icons.find("_NET_WM_ICON:  not found."), std::string::npos) << icons.substr(0, 400);
    const auto log = logAfterLaunch(desktop);
    ASSERT_NE(log.find("reason: initialize-after-1000ms"), std::string::npos) << "the status item's checks at launch never ran";
    EXPECT_EQ(log.find("No Icon set"), std::string::npos);
    desktop.expectCleanEnd();
}

}
