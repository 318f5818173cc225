#pragma once

#include "app/model/export/ExportSettings.h"
#include "app/model/look/ContentBorderRecipe.h"
#include "app/model/look/DeviceFrameMetrics.h"
#include "app/model/look/DeviceFrameSourceGeometry.h"
#include "app/model/look/ProjectLook.h"
#include "app/model/project/MediaKind.h"
#include "app/ui/editor/preview/VideoPreviewHostConfiguration.h"
#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"

#include <optional>

namespace kestrovane {

class EditorViewModel;

// How the preview canvas lays out one update: the canvas sized to the export aspect inside the space it
// is given, the content inside the canvas, the look values derived from the project and the
// configuration of the video preview host. A pure value of plain inputs, computed anew on each update.
// Missing sizes never stop the layout; every length comes out finite and at least 0.
struct PreviewCanvasLayout {
    // What the layout reads of the editor, gathered once per update.
    struct Inputs {
        Size availableSize;
        MediaKind mediaKind = MediaKind::video;
        bool isCropToolActive = false;
        bool isVideoAnnotationCanvasEditing = false;
        ExportPreset exportPreset = ExportPreset::automatic;
        // The editor's effective video crop (none for screenshots).
        std::optional<Rect> effectiveVideoCropRect;
        std::optional<Size> cursorRecordingSize;
        std::optional<Size> sourcePixelSize;
        std::optional<double> sourceAspectRatio;
        std::optional<double> videoCropAdjustedSourceAspectRatio;
        bool usesWindowCaptureSurfaceForDeviceFrameFill = false;
        bool isWindowCaptureSurfaceResolved = false;
        std::optional<Rect> windowCaptureSurfaceRect;
        bool isWindowCapture = false;
        double windowCornerRadius = 0;
        double recordingPixelScale = 1;
        ProjectLook look = ProjectLook::plain();
        DeviceFrameOffsetAvailability deviceFrameOffsetAvailability;

        static Inputs of(const EditorViewModel&, Size availableSize);
    };

    enum class CornerStyle { circular, continuous };

    struct Shadow {
        bool enabled = false;
        double opacity = 0;
        double radius = 0;
        double offsetY = 0;
        bool operator==(const Shadow&) const = default;
    };

    bool isCropActive = false;
    DeviceFrameStyle frameStyle = DeviceFrameStyle::none;
    std::optional<Rect> cropRect;
    std::optional<Size> sourceSize;
    std::optional<Rect> surfaceRect;
    std::optional<DeviceFrameSourceGeometry> sourceGeometry;
    std::optional<double> contentAspect;
    Size canvasSize;
    Size contentSize;
    double lookScale = 0;
    double previewCornerRadius = 0;
    CornerStyle cornerStyle = CornerStyle::continuous;
    double cardCornerRadius = 0;
    ContentBorderRecipe borderRecipe;
    Shadow shadow;
    DeviceFrameOffsetAvailability offsetAvailability;
    // For video projects only.
    std::optional<VideoPreviewHostConfiguration> hostConfiguration;

    static constexpr double cardCornerRadiusAtRest = 12;

    static PreviewCanvasLayout make(const Inputs&);

    // The canvas for the preset inside the available size: (h × A, h) when w / h > A, else (w, w / A).
    // `auto` takes the cropped video aspect (the uncropped one while the crop tool is active), then the
    // source aspect, then 16:9.
    static Size calculatePreviewSize(Size availableSize, ExportPreset, const Inputs&);
    // The largest size of the aspect inside the available size, by the same rule.
    static Size canvasSizeForAspect(Size availableSize, double aspect);
    // The content aspect: the cropped video, the screenshot's visible source, the cursor recording's
    // size, then the source aspect; none when none of them tells.
    static std::optional<double> contentAspectRatio(const Inputs&, const PreviewCanvasLayout& derived);
};

}
