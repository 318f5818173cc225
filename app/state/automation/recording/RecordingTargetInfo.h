#pragma once

#include "app/state/automation/project/AutomationRectInfo.h"
#include "platform/json/CodingError.h"
#include "platform/json/EnumRawValues.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace kestrovane {

// What is being recorded. Areas are in global points with the origin at the top-left corner of the
// primary display and y growing downwards; a window area lies inside the recorded window.
struct RecordingTargetInfo {
    enum class Kind { display, window, area, windowArea, device };

    Kind kind = Kind::display;
    std::optional<std::uint32_t> windowId;
    std::optional<std::string> app;
    std::optional<std::string> title;
    std::optional<std::uint32_t> displayId;
    std::optional<AutomationRectInfo> windowArea;
    std::optional<AutomationRectInfo> area;

    // Absent fields are left out on writing and read as absent; "kind" is required.
    static RecordingTargetInfo decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const RecordingTargetInfo&, const CodingPath& = {});

    bool operator==(const RecordingTargetInfo&) const = default;
};

template<>
struct EnumRawValues<RecordingTargetInfo::Kind> {
    static constexpr std::string_view typeName = "RecordingTargetInfo.Kind";
    static constexpr RawValueCase<RecordingTargetInfo::Kind> cases[] = { { RecordingTargetInfo::Kind::display, "display" },
        { RecordingTargetInfo::Kind::window, "window" }, { RecordingTargetInfo::Kind::area, "area" },
        { RecordingTargetInfo::Kind::windowArea, "windowArea" }, { RecordingTargetInfo::Kind::device, "device" } };
};

}
