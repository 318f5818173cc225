#pragma once

#include "app/state/automation/project/AutomationRectInfo.h"
#include "platform/json/CodingError.h"
#include "platform/uuid/Uuid.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// The wire records of an open project's snapshot. Each is a plain value whose JSON keys are its field
// names; an absent optional is left out (the caption summary's nullable members aside). Encoding
// refuses a number that is not finite with a CodingError naming the key, so a snapshot holding one
// cannot be sent half written; decoding requires the keys of every non-optional field.

struct AutomationPointInfo {
    double x = 0;
    double y = 0;

    static AutomationPointInfo decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const AutomationPointInfo&, const CodingPath& = {});
    bool operator==(const AutomationPointInfo&) const = default;
};

// One annotation of the project: its geometry by kind, colour text and width.
struct AutomationAnnotationInfo {
    std::string id;
    std::string kind;
    std::optional<AutomationRectInfo> rect;
    std::optional<AutomationPointInfo> from;
    std::optional<AutomationPointInfo> to;
    std::optional<AutomationPointInfo> at;
    std::optional<std::string> text;
    std::optional<std::int64_t> number;
    std::string color;
    double width = 0;

    static AutomationAnnotationInfo decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const AutomationAnnotationInfo&, const CodingPath& = {});
    bool operator==(const AutomationAnnotationInfo&) const = default;
};

// One timed annotation of a video and where it shows on the edited timeline.
struct AutomationVideoAnnotationInfo {
    struct Occurrence {
        std::string clipId;
        double sourceStart = 0;
        double sourceEnd = 0;
        double timelineStart = 0;
        double timelineEnd = 0;

        static Occurrence decode(const nlohmann::json&, const CodingPath& = {});
        static nlohmann::json encode(const Occurrence&, const CodingPath& = {});
        bool operator==(const Occurrence&) const = default;
    };

    std::string id;
    AutomationAnnotationInfo annotation;
    std::string anchorClipId;
    double sourceStart = 0;
    double sourceEnd = 0;
    std::string entrance; // "auto", "fade" or "none"
    std::vector<Occurrence> occurrences;

    static AutomationVideoAnnotationInfo decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const AutomationVideoAnnotationInfo&, const CodingPath& = {});
    bool operator==(const AutomationVideoAnnotationInfo&) const = default;
};

// The caption part of a snapshot. Its encoding writes an absent language, pending recognition or
// model availability as null, so that agents see every key.
struct AutomationCaptionSummary {
    struct Generation {
        std::string state; // "idle", "loading_audio", "preparing", "recognizing" or "cancelling"
        std::optional<std::string> runId;
        std::optional<double> progress;

        static Generation decode(const nlohmann::json&, const CodingPath& = {});
        static nlohmann::json encode(const Generation&, const CodingPath& = {});
        bool operator==(const Generation&) const = default;
    };

    bool present = false;
    bool enabled = false;
    std::int64_t count = 0;
    std::optional<std::string> language;
    std::optional<std::string> pendingRecognitionId;
    bool pendingRecognition = false;
    std::optional<bool> modelInstalled;
    Generation generation;

    static AutomationCaptionSummary decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const AutomationCaptionSummary&, const CodingPath& = {});
    bool operator==(const AutomationCaptionSummary&) const = default;
};

// The snapshot of one open editor's project, taken in one reading. Times are source or timeline
// seconds as each key says; stored values are reported as stored, apart from the documented clamps.
struct AutomationProjectInfo {
    struct ClipInfo {
        std::string id;
        double timelineStart = 0;
        double timelineEnd = 0;
        double sourceStart = 0;
        double sourceEnd = 0;
        double availableSourceStart = 0;
        double availableSourceEnd = 0;
        double speed = 1;

        static ClipInfo decode(const nlohmann::json&, const CodingPath& = {});
        static nlohmann::json encode(const ClipInfo&, const CodingPath& = {});
        bool operator==(const ClipInfo&) const = default;
    };

    struct ZoomSpanInfo {
        std::string id;
        double sourceStart = 0;
        double sourceEnd = 0;
        double timelineStart = 0;
        double timelineEnd = 0;
        double level = 1;
        std::string mode; // "manual" or "auto"
        std::optional<AutomationPointInfo> focus;

        static ZoomSpanInfo decode(const nlohmann::json&, const CodingPath& = {});
        static nlohmann::json encode(const ZoomSpanInfo&, const CodingPath& = {});
        bool operator==(const ZoomSpanInfo&) const = default;
    };

    struct MarkerInfo {
        double at = 0;
        std::optional<std::string> label;
        std::optional<std::string> wallClock;

        static MarkerInfo decode(const nlohmann::json&, const CodingPath& = {});
        static nlohmann::json encode(const MarkerInfo&, const CodingPath& = {});
        bool operator==(const MarkerInfo&) const = default;
    };

    struct StyleInfo {
        struct BackgroundInfo {
            std::string mode; // "preset", "image", "gradient", "solid" or "mesh"
            std::optional<std::string> color;
            std::optional<std::vector<std::string>> gradientColors;
            std::optional<double> gradientAngle;
            std::optional<std::vector<std::string>> meshColors;
            std::optional<std::string> imagePreset;
            std::optional<std::string> customImagePath;
            std::optional<double> blurRadius;

            static BackgroundInfo decode(const nlohmann::json&, const CodingPath& = {});
            static nlohmann::json encode(const BackgroundInfo&, const CodingPath& = {});
            bool operator==(const BackgroundInfo&) const = default;
        };

        BackgroundInfo background;
        std::string border;
        std::optional<std::string> polishPreset;
        double canvasScale = 1;
        double padding = 0;
        bool shadowEnabled = false;
        double shadowOpacity = 0;
        double shadowRadius = 0;
        double shadowOffsetY = 0;
        double cornerRadius = 0;

        static StyleInfo decode(const nlohmann::json&, const CodingPath& = {});
        static nlohmann::json encode(const StyleInfo&, const CodingPath& = {});
        bool operator==(const StyleInfo&) const = default;
    };

    struct CursorInfo {
        bool visible = false;
        std::string style;
        double scale = 1;
        bool hasData = false;

        static CursorInfo decode(const nlohmann::json&, const CodingPath& = {});
        static nlohmann::json encode(const CursorInfo&, const CodingPath& = {});
        bool operator==(const CursorInfo&) const = default;
    };

    // What an export would produce now. The size is there whole or not at all.
    struct ExportInfo {
        std::string format;
        std::string resolution;
        std::string resolutionScale;
        double quality = 0;
        double gifQuality = 0;
        std::string gifLoop; // "once" or "infinite"
        std::optional<std::string> scale;
        std::optional<double> widthPx;
        std::optional<double> heightPx;
        std::optional<double> jpegQuality;

        static ExportInfo decode(const nlohmann::json&, const CodingPath& = {});
        static nlohmann::json encode(const ExportInfo&, const CodingPath& = {});
        bool operator==(const ExportInfo&) const = default;
    };

    static constexpr std::string_view videoAnnotationBudgetFailure = "video annotation snapshot exceeds the response limit";

    Uuid projectID;
    std::string name;
    std::optional<std::string> path;
    std::string mediaKind;
    double timelineDuration = 0;
    double sourceDuration = 0;
    bool autoZoomEnabled = false;
    std::int64_t keystrokeEventCount = 0;
    bool keystrokeOverlayEnabled = false;
    double keystrokeOverlayScale = 1;
    std::vector<ClipInfo> clips;
    std::vector<ZoomSpanInfo> zoomSpans;
    std::optional<AutomationRectInfo> crop;
    std::string aspect;
    StyleInfo style;
    std::optional<CursorInfo> cursor;
    // The key "export".
    ExportInfo exportInfo;
    std::optional<std::vector<AutomationAnnotationInfo>> annotations;
    std::optional<std::vector<AutomationRectInfo>> mosaic;
    std::optional<std::vector<MarkerInfo>> markers;
    AutomationCaptionSummary captions;
    std::vector<AutomationVideoAnnotationInfo> videoAnnotations;
    // Set when the snapshot cannot be sent whole; the reply then reports the failure instead.
    std::optional<std::string> encodingFailure;
    bool canUndo = false;
    bool canRedo = false;

    static AutomationProjectInfo decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const AutomationProjectInfo&, const CodingPath& = {});
    bool operator==(const AutomationProjectInfo&) const = default;
};

}
