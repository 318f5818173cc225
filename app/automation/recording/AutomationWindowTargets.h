#pragma once

#include "app/automation/recording/AutomationWindowDescriptor.h"
#include "app/state/automation/recording/AutomationRecordingTargets.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// The display whose frame holds the centre of a rectangle in global top-left points; none when none does.
using AutomationDisplayResolver = std::function<std::optional<std::uint32_t>(const Rect&)>;

// The windows an agent may record, from the descriptors in the listing's order: windows on another
// layer, without area, or (unless included) our own are skipped and counted nowhere; the filter omits
// the rest under its first failing reason (on-screen only, then minimum size, then application); the
// kept ones come on-screen first, then larger first, then in listing order. Pure.
AutomationRecordingTargets::WindowListing automationWindowTargets(const std::vector<AutomationWindowDescriptor>& from, bool includesOwnWindows,
    std::int32_t ownProcessID, const std::optional<std::string>& ownBundleIdentifier, const AutomationTargetFilter& filter,
    const AutomationDisplayResolver& resolveDisplayID);

}
