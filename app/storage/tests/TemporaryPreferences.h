#pragma once

#include "platform/defaults/UserDefaults.h"
#include "tests/support/TemporaryDirectory.h"

#include <memory>

namespace kestrovane::test {

// Preferences in a real suite file of a temporary folder of their own, shared the way a draft store
// holds them.
struct TemporaryPreferences {
    TemporaryDirectory folder;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder / "preferences.json");
};

}
