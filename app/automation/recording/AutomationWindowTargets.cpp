#include "app/automation/recording/AutomationWindowTargets.h"

#include "platform/text/TextTrimming.h"
#include "platform/text/UnicodeCaseMapping.h"

#include <algorithm>

namespace kestrovane {

namespace {

using Descriptor = AutomationWindowDescriptor;
using WindowTarget = AutomationRecordingTargets::WindowTarget;

constexpr const char* unknownApplication = "unknown";

bool isOwnWindow(const Descriptor& window, std::int32_t ownProcessID, const std::optional<std::string>& ownBundleIdentifier)
{
    // A window nobody claims is never taken for ours.
    if (!window.owner)
        return false;
    return window.owner->processID == ownProcessID || (ownBundleIdentifier && window.owner->bundleIdentifier == *ownBundleIdentifier);
}

std::string appLabel(const std::optional<Descriptor::Owner>& owner)
{
    if (!owner)
        return unknownApplication;
    if (const auto name = trimmedWhitespaceAndNewlines(owner->applicationName); !name.empty())
        return std::string(name);
    if (const auto identifier = trimmedWhitespaceAndNewlines(owner->bundleIdentifier); !identifier.empty())
        return std::string(identifier);
    return unknownApplication;
}

bool containsIgnoringCase(const std::string& text, const std::string& loweredNeedle)
{
    return lowercasedEnglishPOSIX(text).find(loweredNeedle) != std::string::npos;
}

std::optional<std::string> trimmedTitle(const std::optional<std::string>& title)
{
    if (!title)
        return std::nullopt;
    const auto trimmed = trimmedWhitespaceAndNewlines(*title);
    return trimmed.empty() ? std::nullopt : std::optional<std::string>(trimmed);
}

struct Kept {
    WindowTarget target;
    double area = 0;
};

}

AutomationRecordingTargets::WindowListing automationWindowTargets(const std::vector<AutomationWindowDescriptor>& from, bool includesOwnWindows,
    std::int32_t ownProcessID, const std::optional<std::string>& ownBundleIdentifier, const AutomationTargetFilter& filter,
    const AutomationDisplayResolver& resolveDisplayID)
{
    const auto appText = filter.app ? std::optional(lowercasedEnglishPOSIX(*filter.app)) : std::nullopt;
    const bool filtersByApp = appText && !appText->empty();
    AutomationRecordingTargets::WindowListing listing;
    std::vector<Kept> kept;
    for (const auto& window : from) {
        if (window.windowLayer != 0)
            continue;
        const Rect frame = window.frame.standardized();
        if (!(frame.width > 0) || !(frame.height > 0))
            continue;
        if (!includesOwnWindows && isOwnWindow(window, ownProcessID, ownBundleIdentifier))
            continue;
        const auto label = appLabel(window.owner);
        std::int64_t* omission = nullptr;
        if (filter.onScreenOnly && !window.isOnScreen)
            omission = &listing.omittedBy.onScreenOnly;
        else if (filter.minimumSize > 0 && (frame.width < filter.minimumSize || frame.height < filter.minimumSize))
            omission = &listing.omittedBy.minSize;
        else if (filtersByApp && !containsIgnoringCase(label, *appText)
            && !(window.owner && containsIgnoringCase(window.owner->bundleIdentifier, *appText)))
            omission = &listing.omittedBy.app;
        if (omission) {
            ++*omission;
            ++listing.omitted;
            continue;
        }
        kept.push_back({ { window.windowID, label, trimmedTitle(window.title), { frame.x, frame.y, frame.width, frame.height },
                             resolveDisplayID ? resolveDisplayID(frame) : std::nullopt, window.isOnScreen },
            frame.width * frame.height });
    }
    // Stable, so that equals keep the listing's order.
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& left, const Kept& right) {
        if (left.target.onScreen != right.target.onScreen)
            return left.target.onScreen;
        return left.area > right.area;
    });
    listing.windows.reserve(kept.size());
    for (auto& window : kept)
        listing.windows.push_back(std::move(window.target));
    return listing;
}

}
