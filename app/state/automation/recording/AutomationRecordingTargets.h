#pragma once

#include "app/model/coding/CodableRect.h"
#include "platform/json/CodingError.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// What record.targets offers an agent: the displays, the windows that passed its filter and how many
// the filter left out. Frames are global points from the main display's top-left corner, y down.
// Every key is written except a window's absent title and display; decoding requires the others.
struct AutomationRecordingTargets {
    // "x", "y", "width" and "height", always written.
    using Frame = CodableRect;

    struct DisplayTarget {
        std::uint32_t id = 0;
        std::string name;
        bool isMain = false;
        Frame frame;
        bool operator==(const DisplayTarget&) const = default;
    };

    struct WindowTarget {
        std::uint32_t windowID = 0;
        std::string app;
        std::optional<std::string> title;
        Frame frame;
        std::optional<std::uint32_t> displayID;
        bool onScreen = false;
        bool operator==(const WindowTarget&) const = default;
    };

    struct OmissionBreakdown {
        std::int64_t minSize = 0;
        std::int64_t onScreenOnly = 0;
        std::int64_t app = 0;
        bool operator==(const OmissionBreakdown&) const = default;
    };

    // What the window listing answers: the windows kept, in target order, and what was left out.
    struct WindowListing {
        std::vector<WindowTarget> windows;
        std::int64_t omitted = 0;
        OmissionBreakdown omittedBy;
        bool operator==(const WindowListing&) const = default;
    };

    std::vector<DisplayTarget> displays;
    std::vector<WindowTarget> windows;
    std::int64_t windowsOmitted = 0;
    OmissionBreakdown windowsOmittedBy;
    bool operator==(const AutomationRecordingTargets&) const = default;

    // Throws a CodingError for a frame that is not finite.
    nlohmann::json encoded() const;
    static AutomationRecordingTargets decoded(const nlohmann::json&, const CodingPath& = {});

    static nlohmann::json encoded(const DisplayTarget&, const CodingPath& = {});
    static nlohmann::json encoded(const WindowTarget&, const CodingPath& = {});
    static DisplayTarget decodedDisplay(const nlohmann::json&, const CodingPath& = {});
    static WindowTarget decodedWindow(const nlohmann::json&, const CodingPath& = {});
};

// Which windows record.targets lists: on-screen ones only or all, at least this wide and high in
// points (0: any size), and of an application whose label or identifier holds the text.
struct AutomationTargetFilter {
    bool onScreenOnly = false;
    std::optional<std::string> app;
    double minimumSize = 80;
    bool operator==(const AutomationTargetFilter&) const = default;

    // "onScreenOnly", "minSize" and, when present, "app".
    nlohmann::json encoded() const;
    static AutomationTargetFilter decoded(const nlohmann::json&, const CodingPath& = {});
};

}
