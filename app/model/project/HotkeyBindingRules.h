#pragma once

#include "app/model/project/AppPreferences.h"
#include "app/model/recording/HotkeyManagerAction.h"

#include <map>
#include <optional>
#include <set>
#include <string>

namespace kestrovane {

class Localizer;

namespace HotkeyBindingRules {

// What repairing the stored shortcuts did.
struct SanitizationResult {
    // The shortcut of every slot afterwards.
    std::map<AppPreferences::HotkeySlot, HotkeyManager::Binding> bindings;
    // Every slot set back to its default, for either reason.
    std::set<AppPreferences::HotkeySlot> resetSlots;
    // The slots set back to their default because they duplicated another slot.
    std::set<AppPreferences::HotkeySlot> conflictResetSlots;
    // The slots that kept their default, found it taken by a shortcut chosen for another slot, and
    // moved to a free alternate key.
    std::set<AppPreferences::HotkeySlot> reassignedSlots;

    // The notice for the user, its sentences joined by single spaces; none when nothing changed.
    std::optional<std::string> resetMessage() const;
    std::optional<std::string> resetMessage(const Localizer&) const;

    bool operator==(const SanitizationResult&) const = default;
};

}

}
