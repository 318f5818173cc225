#pragma once

#include "platform/capture/ScreenCastSession.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kestrovane {

// What a desktop's screen cast portal can cast.
struct ScreenCastOffer {
    bool displays = false;
    bool windows = false;
    bool operator==(const ScreenCastOffer&) const = default;
};

// Why a desktop's portal casts nothing: no portal answers on its session bus, or the one that answers
// has no ScreenCast interface (no backend for it is installed), and no Screenshot interface either.
// Without a portal there are no screenshots.
enum class ScreenCastAbsence { noPortal, noScreenCast, noScreenCastNorScreenshot };

// What a Wayland desktop says of our reading the screen before anything is cast: whether its portal
// offers screen casts at all, and the person's answer to the portal's dialog, asked without casting.
struct ScreenCastGrant {
    // What the portal on the session bus at `busAddress` (the user's when none) casts; none where no bus,
    // no portal or no ScreenCast interface answers. Never shows a dialog.
    static std::optional<ScreenCastOffer> offer(const std::optional<std::string>& busAddress);
    // Why the portal there offers no screen casts, for a bus where offer() found none. Never shows a dialog.
    static ScreenCastAbsence absence(const std::optional<std::string>& busAddress);
    // The package of the portal backend that casts the screen on the desktop `currentDesktop` names (as
    // XDG_CURRENT_DESKTOP does: names separated by colons), where it is known.
    static std::optional<std::string> backendPackage(std::string_view currentDesktop);
    // Whether it offers the ScreenCast interface at all.
    static bool isOffered(const std::optional<std::string>& busAddress) { return offer(busAddress).has_value(); }
    // Shows the portal's dialog, or lets a kept restore token stand for it, and closes the session once
    // answered: the grant store learns the answer and keeps the new token. Throws as ScreenCastSession does
    // (userDeclined for a refusal, displayUnavailable where no screen cast portal is offered).
    static void ask(ScreenCastRequest, const ScreenCastGrantStore&);
    // Shows the portal's window dialog whatever token is kept and closes the session once answered; the
    // grant store keeps the new window token, so that a cast of a window that follows casts the window
    // chosen here without asking again. The chosen window's size in pixels, where the portal gives it.
    // Throws as ask() does, and invalidParameter where the portal casts no single window.
    static std::optional<std::pair<int, int>> chooseWindow(ScreenCastRequest, const ScreenCastGrantStore&);
};

}
