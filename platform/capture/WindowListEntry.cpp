#include "platform/capture/WindowListEntry.h"

#include "platform/capture/CaptureStreamError.h"
#include "platform/capture/X11ShareableContent.h"
#include "platform/log/Log.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace kestrovane {

namespace {

const nlohmann::json* member(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::optional<double> finiteNumber(const nlohmann::json* value)
{
    if (!value || !value->is_number())
        return std::nullopt;
    const double number = value->get<double>();
    return std::isfinite(number) ? std::optional(number) : std::nullopt;
}

std::optional<std::string> text(const nlohmann::json* value)
{
    return value && value->is_string() ? std::optional(value->get<std::string>()) : std::nullopt;
}

// A whole number within [minimum, maximum], however the list stored it.
std::optional<std::int64_t> wholeNumber(const nlohmann::json* value, std::int64_t minimum, std::int64_t maximum)
{
    if (!value || !value->is_number_integer())
        return std::nullopt;
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        return number <= static_cast<std::uint64_t>(maximum) ? std::optional(static_cast<std::int64_t>(number)) : std::nullopt;
    }
    const auto number = value->get<std::int64_t>();
    return number >= minimum && number <= maximum ? std::optional(number) : std::nullopt;
}

std::optional<std::int32_t> processID(const nlohmann::json* value)
{
    constexpr auto minimum = std::numeric_limits<std::int32_t>::min();
    constexpr auto maximum = std::numeric_limits<std::int32_t>::max();
    if (const auto whole = wholeNumber(value, minimum, maximum))
        return static_cast<std::int32_t>(*whole);
    const auto number = finiteNumber(value);
    if (!number || std::trunc(*number) < minimum || std::trunc(*number) > maximum)
        return std::nullopt;
    return static_cast<std::int32_t>(std::trunc(*number));
}

std::optional<Rect> boundsRect(const nlohmann::json* value)
{
    if (!value || !value->is_object())
        return std::nullopt;
    const auto x = finiteNumber(member(*value, "X"));
    const auto y = finiteNumber(member(*value, "Y"));
    const auto width = finiteNumber(member(*value, "Width"));
    const auto height = finiteNumber(member(*value, "Height"));
    if (!x || !y || !width || !height)
        return std::nullopt;
    return Rect { *x, *y, *width, *height };
}

}

WindowListEntry WindowListEntry::read(const nlohmann::json& entry)
{
    if (!entry.is_object())
        return {};
    WindowListEntry read;
    if (const auto number = wholeNumber(member(entry, "number"), 0, std::numeric_limits<std::uint32_t>::max()))
        read.number = static_cast<std::uint32_t>(*number);
    read.bounds = boundsRect(member(entry, "bounds"));
    read.ownerProcessID = processID(member(entry, "pid"));
    read.ownerName = text(member(entry, "owner"));
    read.title = text(member(entry, "title"));
    read.layer = wholeNumber(member(entry, "layer"), std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
    if (const auto* alpha = member(entry, "alpha"); alpha && alpha->is_number())
        read.alpha = alpha->get<double>();
    return read;
}

bool WindowListEntry::belongsTo(std::int64_t processID, const std::set<std::uint32_t>& windowIDs) const
{
    return (number && windowIDs.contains(*number)) || (ownerProcessID && *ownerProcessID == processID);
}

std::vector<nlohmann::json> WindowListEntry::onScreenWindows(double pointScale)
{
    try {
        // Where the windows are needs no pixel of the screen, which XWayland's root window does not have.
        return X11ShareableContent::list(true, true, pointScale).windows;
    } catch (const CaptureStreamError& error) {
        Log("WindowList").error("The window list could not be read", { publicField("reason", error.what()) });
        return {};
    }
}

}
