#pragma once

#include "app/editor/core/ImageCropSnapshot.h"
#include "app/editor/look/HeadlessCropRatio.h"
#include "app/model/annotations/Annotation.h"
#include "app/model/look/WindowScreenshotGeometry.h"
#include "app/model/recording/CursorRecording.h"
#include "app/model/recording/WindowCaptureSurface.h"
#include "app/model/timeline/ZoomSpan.h"
#include "platform/geometry/Point.h"
#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"
#include "platform/signal/PublishedProperty.h"

#include <QImage>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kestrovane {

class EditorCore;
struct Project;

// Cropping an editor's content. The rectangle being edited is in unit coordinates of the uncropped
// source. A screenshot crop cuts the image and carries annotations, mosaic regions and the window surface
// into it; a video crop stores the rectangle and carries the zoom plan along. Each commit is one "Crop"
// step; a crop that cannot be carried out does nothing and records nothing. Main thread only, owned by
// its editor beside the look.
class EditorCrop {
public:
    // What cropping needs of the rest of its editor.
    class Host {
    public:
        virtual ~Host() = default;
        // The crop tool is the tool in hand.
        virtual bool isCropToolActive() const = 0;
        // Puts the crop tool in hand, or puts down whatever tool is in hand.
        virtual void takeCropTool() = 0;
        virtual void clearActiveDrawTool() = 0;
        // Ends annotation editing, and split mode on the timeline.
        virtual void finishAnnotationEditing() = 0;
        virtual void leaveSplitMode() = 0;
        // The source as the editor shows it; none while unknown.
        virtual std::optional<double> sourceAspectRatio() const = 0;
        virtual std::optional<Size> sourcePixelSize() const = 0;
        virtual std::shared_ptr<const QImage> sourceImage() const = 0;
        // The cut picture becomes the screenshot's source, with the window surface in its coordinates.
        virtual void replaceSourceImage(std::shared_ptr<const QImage>, const WindowCaptureSurface&) = 0;
        virtual void markScreenshotImageModified() = 0;
        // Everything a screenshot crop changes, and putting it back whole.
        virtual ImageCropSnapshot captureImageCropSnapshot() const = 0;
        virtual void restoreImageCropSnapshot(const ImageCropSnapshot&) = 0;
        // The screenshot's mosaic regions; replacing them filters the picture afresh.
        virtual std::vector<Rect> mosaicRegions() const = 0;
        virtual void replaceMosaicRegions(std::vector<Rect>) = 0;
        // How a window's surface is found in a screenshot whose stored surface is unresolved; empty when
        // the editor has no way to.
        virtual WindowScreenshotGeometry::SurfaceDetection windowSurfaceDetection() const = 0;
        virtual bool isFollowCameraZoomEnabled() const = 0;
        // The crop of the video changed; the preview renders afresh.
        virtual void invalidatePreviewRender() = 0;
    };

    EditorCrop(EditorCore&, Host&);
    EditorCrop(const EditorCrop&) = delete;
    EditorCrop& operator=(const EditorCrop&) = delete;

    // The rectangle being edited; none while nothing is.
    PublishedProperty<std::optional<Rect>>& cropRect() { return m_cropRect; }
    const PublishedProperty<std::optional<Rect>>& cropRect() const { return m_cropRect; }
    // Width to height; none is free.
    PublishedProperty<std::optional<double>>& cropAspectRatio() { return m_cropAspectRatio; }
    const PublishedProperty<std::optional<double>>& cropAspectRatio() const { return m_cropAspectRatio; }

    // Crop mode for a video: annotation editing ends and the crop starts from the crop in effect, free of
    // any ratio. Nothing on a screenshot.
    void beginVideoCropMode();
    void toggleVideoCropMode();
    // Leaves crop editing without applying the rectangle being edited; records nothing.
    void cancelCropEditing();
    // Locks the rectangle to a ratio of width ÷ height in source pixels, refitting it around its centre
    // with its area kept and within the frame; none frees it.
    void setCropAspectRatioConstraint(std::optional<double> ratio);
    void applyCrop();
    // An annotation of a screenshot moved into the image cut to the crop rectangle; none when it ends up
    // too far outside it.
    static std::optional<Annotation> remapAnnotation(const Annotation&, const Rect& cropRect);
    // The automation crop of a video: with no ratio the rectangle is applied (none removes the crop);
    // a fixed ratio refits the rectangle (the crop in effect, else the whole frame, when none is given)
    // before applying it. False on a screenshot, with nothing changed.
    bool applyHeadlessVideoCrop(std::optional<Rect> rect, std::optional<HeadlessCropRatio> ratio);

    // Video crop geometry. Crops and cursor samples are fractions of the uncropped frame; the zoom plan is
    // in the frame seen through the crop, so it is carried along when the crop changes.
    // The project's crop after sanitizing, none when the video is not cropped or on a screenshot.
    std::optional<Rect> effectiveVideoCropRect() const;
    std::optional<double> videoCropAdjustedSourceAspectRatio() const;
    // Unchanged for no crop and for crops too small or too close to the whole frame; at least 1 per axis.
    static Size sourcePixelSizeApplyingVideoCrop(Size, std::optional<Rect> crop);
    // The cursor track moved into the crop (the crop in effect when none is given); computed once per crop.
    const CursorRecording* zoomPlanningCursorRecording(std::optional<Rect> forVideoCrop = std::nullopt);
    // The crop and the cursor track moved into it that the last call above computed.
    const std::optional<std::pair<Rect, CursorRecording>>& cachedCropRemappedCursorRecording() const
    {
        return m_cachedCropRemappedCursorRecording;
    }
    // Unchanged when the crops are equal or either is unusable.
    std::vector<ZoomSpan> remapZoomSpans(std::vector<ZoomSpan>, std::optional<Rect> fromVideoCrop, std::optional<Rect> toVideoCrop);
    static Point remapVideoCropPoint(Point, const Rect& from, const Rect& to);

    // Following the project: zoom planning never follows a cursor track the project no longer holds.
    void projectDidChange(const Project& old);
    // A document replaced the project.
    void forgetCropRemappedCursorRecording() { m_cachedCropRemappedCursorRecording.reset(); }

private:
    void applyVideoCrop();
    void applyScreenshotCrop();
    void writeVideoCrop(const std::optional<Rect>&, const std::vector<ZoomSpan>&);
    void restoreVideoCrop(const std::optional<Rect>&, const std::vector<ZoomSpan>&);
    void registerVideoCropUndoRedo(const std::optional<Rect>& old, const std::optional<Rect>& now, std::vector<ZoomSpan> oldZoomSpans,
        std::vector<ZoomSpan> newZoomSpans);
    static std::optional<Rect> remapMosaicRegion(const Rect& region, const Rect& cropRect);
    static bool isUsableVideoCropRect(const Rect&);
    static CursorRecording cursorRecording(const CursorRecording&, const Rect& normalizedTo);
    static std::optional<std::vector<CameraKeyframe>> remappedFollowPathSamples(const ZoomSpan&, const ZoomSpan& sourceSpan,
        const CursorRecording* planningCursorRecording);
    ZoomSpan remappedZoomSpan(const ZoomSpan& source, const Rect& from, const Rect& to, const CursorRecording* planningCursorRecording) const;

    EditorCore& m_core;
    Host& m_host;
    PublishedProperty<std::optional<Rect>> m_cropRect;
    PublishedProperty<std::optional<double>> m_cropAspectRatio;
    std::optional<std::pair<Rect, CursorRecording>> m_cachedCropRemappedCursorRecording;
};

}
