#pragma once

#include <optional>
#include <string>

namespace kestrovane {

// The export settings an agent passes to edit.export or export.start. Every field is optional and
// stored as the router read it: texts untrimmed, numbers unchecked. The handlers judge them against
// the open project's kind, all or nothing.
struct AutomationExportSettingsRequest {
    // "video" or "screenshot", compared exactly with the open project's kind.
    std::optional<std::string> mediaKind;
    std::optional<std::string> format;
    // A video's output scale, by raw value or label.
    std::optional<std::string> resolution;
    std::optional<std::string> gifLoop;
    // A still image's scale preset, by label.
    std::optional<std::string> scale;
    // The video quality percent of a video, the JPEG quality percent of a screenshot.
    std::optional<double> quality;
    std::optional<double> gifQuality;
    // A still image's exact width in pixels.
    std::optional<double> width;

    // Whether anything beyond the kind is asked for.
    bool hasSettings() const { return format || resolution || quality || gifQuality || gifLoop || scale || width; }

    bool operator==(const AutomationExportSettingsRequest&) const = default;
};

}
