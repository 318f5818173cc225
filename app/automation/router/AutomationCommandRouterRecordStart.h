#pragma once

#include "app/automation/router/AutomationCommandRouter.h"
#include "platform/capture/WindowCaptureCrop.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kestrovane::AutomationCommandRouter {

// What a capture request records or shoots. Areas are in global top-left points (origin at the
// main display's top-left corner, y down); a window crop is in points inside the window.
struct RecordStartTarget {
    struct Display {
        std::uint32_t displayID = 0;
        bool operator==(const Display&) const = default;
    };
    struct Window {
        std::uint32_t windowID = 0;
        std::optional<WindowCaptureCrop> crop;
        bool operator==(const Window&) const = default;
    };
    struct Area {
        AutomationRectInfo rect;
        bool operator==(const Area&) const = default;
    };
    // The request named no target.
    struct MainDisplay {
        bool operator==(const MainDisplay&) const = default;
    };

    std::variant<Display, Window, Area, MainDisplay> value;

    // For log lines only: the identifiers, never an area's geometry.
    std::string logDescription() const;

    bool operator==(const RecordStartTarget&) const = default;
};

// A request argument refused with a sentence for the agent, already prefixed by the command's name.
struct RecordStartRejection {
    std::string text;
    bool operator==(const RecordStartRejection&) const = default;
};

using RecordStartTargetResolution = std::variant<RecordStartTarget, RecordStartRejection>;
// No crop records the whole window.
using WindowCropResolution = std::variant<std::optional<WindowCaptureCrop>, RecordStartRejection>;
// No override follows the user's preference.
using RecordStartKeystrokeResolution = std::variant<std::optional<bool>, RecordStartRejection>;

// The one capture target a request names, for record.start and shot alike: every refusal starts
// with the command's wire name. A null key counts as absent.
RecordStartTargetResolution captureTarget(const nlohmann::json& from, std::string_view command);
// The crop of a window target: "windowArea" first, else "excludeTitleBar".
WindowCropResolution windowCrop(const nlohmann::json& from, std::string_view command);
// "keystrokes" must be a JSON Boolean when present (null included), and true only when the user
// lets recordings capture shortcuts.
RecordStartKeystrokeResolution recordStartKeystrokeOverride(const nlohmann::json& from, bool userPreferenceEnabled);

}
