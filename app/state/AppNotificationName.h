#pragma once

namespace kestrovane {

// The names of the in-process notifications by which the menus, the menu-bar item, the toolbar and the
// application state ask each other for window work. All are posted on the default notification centre
// with no object.
namespace AppNotificationName {

// Start an area screenshot, as the menu asks.
inline constexpr const char* didRequestAreaScreenshotFromMenu = "didRequestAreaScreenshotFromMenu";
// Open the settings window.
inline constexpr const char* didRequestOpenSettings = "didRequestOpenSettings";
// The home toolbar has been ordered out.
inline constexpr const char* didHideHomeToolbar = "didHideHomeToolbar";
// A beta update is available.
inline constexpr const char* betaUpdateAvailable = "betaUpdateAvailable";
// The application has become the active one; posted by the shell.
inline constexpr const char* applicationDidBecomeActive = "applicationDidBecomeActive";

}

}
