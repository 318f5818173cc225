#pragma once

#include "platform/capture/ScreenCastSession.h"

#include <optional>
#include <string>

namespace kestrovane {

// What a Wayland desktop says of our reading the screen before anything is cast: whether its portal
// offers screen casts at all, and the person's answer to the portal's dialog, asked without casting.
struct ScreenCastGrant {
    // Whether the portal on the session bus at `busAddress` (the user's when none) offers the ScreenCast
    // interface; false where no bus or no portal answers. Never shows a dialog.
    static bool isOffered(const std::optional<std::string>& busAddress);
    // Shows the portal's dialog, or lets a kept restore token stand for it, and closes the session once
    // answered: the grant store learns the answer and keeps the new token. Throws as ScreenCastSession does
    // (userDeclined for a refusal, displayUnavailable where no screen cast portal is offered).
    static void ask(ScreenCastRequest, const ScreenCastGrantStore&);
};

}
