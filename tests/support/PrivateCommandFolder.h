#pragma once

#include <optional>
#include <string>

namespace kestrovane::test {

// Gives this process (a test's child) a mount namespace of its own in which the machine's command
// folder, /usr/local/bin, is an empty private folder. Set-up treats that folder as its own where the
// user may write it (root), and a journey running beside the test links another installation's command
// there for a while; a test of what a fresh home shows must not see it. Nothing when done, else why not
// (no permission to make a mount namespace: an ordinary user, whose set-up never writes there).
std::optional<std::string> hideMachineCommandFolder();

}
