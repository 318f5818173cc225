#pragma once

#include "app/model/look/DeviceFrameMetrics.h"
#include "app/model/look/DeviceFrameStyle.h"
#include "app/model/look/DeviceFrameTiltGeometry.h"
#include "app/model/recording/KeystrokeEvent.h"
#include "app/model/timeline/Clip.h"
#include "app/model/timeline/ZoomSpan.h"
#include "app/model/tracks/CaptionRenderTrack.h"
#include "app/model/tracks/VideoMosaicTrack.h"
#include "app/render/annotations/VideoAnnotationRenderer.h"
#include "app/render/captions/CaptionRasterCache.h"
#include "app/render/cursor/PreviewCursorResources.h"
#include "app/render/keystrokes/KeystrokeRowCache.h"
#include "app/render/layers/BlurBackgroundPolicy.h"
#include "app/render/layers/CameraMotionBlur.h"
#include "app/render/layers/ExportFrameScratch.h"
#include "app/render/layers/PlacementTransform.h"
#include "app/render/layers/VideoExportImages.h"
#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"
#include "platform/image/ExtentImage.h"

#include <QPointF>
#include <QRect>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QPainter;

namespace kestrovane {

struct Project;

// Composes the finished frames of an export: everything that does not change from frame to frame is
// built once into the resources; each frame then only stacks ready layers. Images are placed in the
// y-up output space; an absent layer is a null image and is skipped.
namespace ExportFrameCompositor {

// Where the content goes on the canvas and the images that frame it.
struct PreviewLayoutResources {
    Rect renderRect;
    PlacementTransform finalTransform; // the cropped source picture (origin 0, 0, raw pixels) onto the canvas
    Rect contentRect;                  // where the whole uncropped source would lie
    Rect contentMaskRect;              // card: the visible content; device: the screen
    Rect zoomViewportRect;
    Rect contentVisibleRect;
    Rect contentCardRect;
    double cornerRadius = 0;
    ExtentImage contentMaskCI;
    bool shadowEnabled = false;
    double shadowOpacity = 0;
    double shadowRadius = 0;  // pixels
    double shadowOffsetY = 0; // pixels
    double borderWidth = 0;
    ExtentImage borderUnderlayCI;
    ExtentImage borderCI;
    ExtentImage precomputedShadowCI;
    bool deviceFrameActive = false;
    ExtentImage deviceScreenMaskCI;
    ExtentImage deviceChromeCI;
    ExtentImage deviceLetterboxCI;
    std::optional<DeviceFrameTiltGeometry> deviceFrameTiltGeometry;
};

struct PreviewBackgroundResources {
    ExtentImage baseBackground;
    std::optional<double> blurRadius;
    BlurBackgroundExportMode mode = BlurBackgroundExportMode::followStandard;
};

// Everything about an export's frames that does not change from frame to frame. Immutable once made
// (and only ever reached as const), apart from the frozen background built by the first frame that
// needs it, the caches of the annotation renderer and the caption rasters, and the working sets, each
// behind its own lock; frames of one export may be composed on several threads at once. The layers
// that the flattened underlay and the border's tiles were made from are not drawn again and are let
// go once those are made: the layout's shadow, border underlay and border, and the fixed background
// when the flattened underlay holds it, each a frame's worth of pixels.
class FrameRenderResources {
public:
    using FrozenSource = std::function<ExtentImage()>;

    FrameRenderResources(PreviewLayoutResources, PreviewBackgroundResources, PreviewCursorResources, const Project&, Size renderSize, double motionBlurAmount);
    FrameRenderResources(const FrameRenderResources&) = delete;
    FrameRenderResources& operator=(const FrameRenderResources&) = delete;

    const Size renderSize;
    PreviewLayoutResources layout;
    const std::optional<Rect> sourceCropRect;
    ExtentImage baseBackgroundCI;
    const std::optional<double> blurBackgroundRadius;
    const BlurBackgroundExportMode blurBackgroundMode;
    const PreviewCursorResources cursor;
    const bool keystrokeOverlayEnabled;
    const double keystrokeOverlayScale; // within 0.5...2
    const std::vector<KeystrokeEvent> keystrokeEvents;
    const std::vector<Clip> keystrokeVisibleClips;
    const std::optional<CaptionRenderTrack> captionTrack;
    const std::vector<Annotation> videoAnnotations;
    const VideoMosaicTrack videoMosaicTrack;
    const std::vector<ZoomSpan> zoomSpans;
    const std::vector<ZoomSpan> zoomPlaybackPlan;
    // The clips the camera plays through: no span's entry reaches back before its clip.
    const std::vector<Clip> zoomPlayedClips;
    const double zoomSpringResponse;
    const double zoomSpringDamping;
    const double zoomGlideAmount;
    const double zoomAssistAmount;
    const double motionBlurAmount;
    // The layers under the content that stay the same in every frame (the shadow and the card's border
    // underlay, and below them the background when it does not follow the video) flattened into one
    // image; null when there are none or it could not be made.
    const ExtentImage flattenedUnderlayCI;
    const bool flattenedUnderlayHasBackground;
    // What the content is drawn through: the device's screen mask, else a rounded card's mask (made here
    // for a layout that lacks one, such as a device whose screen mask failed); null when nothing cuts it.
    const ExtentImage contentClipMaskCI;
    const AlphaMaskRows contentClipMaskRows;
    // The card's border over the content as tight tiles, so a frame blends the outline's pixels only.
    const std::vector<ExtentImage> borderTilesCI;
    // The shadows of the cursor pictures at their own size, made once and scaled with the picture.
    const ExtentImage cursorPointerShadowCI;
    const ExtentImage cursorTextShadowCI;

    // The canvas background of a frame: the fixed background, the frame itself blurred, or the one
    // frozen blurred picture made from `frozenSource` (else the frame) by the first frame that asks.
    ExtentImage backgroundCI(const ExtentImage& croppedSource, const FrozenSource& frozenSource = {}) const;
    // With a frozen background: that background (built as `backgroundCI` builds it) with the shadow and
    // the card's border underlay flattened over it, made once by the first frame that asks and cut to
    // the render rectangle; null in the other modes or when it could not be made.
    ExtentImage frozenUnderlayCI(const ExtentImage& croppedSource, const FrozenSource& frozenSource = {}) const;

    VideoAnnotationRenderer& videoAnnotationRenderer() const { return *m_videoAnnotationRenderer; }
    // The working sets the frames of this export compose with.
    ExportFrameScratchShelf& scratchShelf() const { return *m_scratchShelf; }
    CaptionRasterCache& captionRasterCache() const { return *m_captionRasterCache; }
    KeystrokeRowCache& keystrokeRowCache() const { return *m_keystrokeRowCache; }

private:
    std::unique_ptr<VideoAnnotationRenderer> m_videoAnnotationRenderer;
    std::unique_ptr<CaptionRasterCache> m_captionRasterCache;
    std::unique_ptr<KeystrokeRowCache> m_keystrokeRowCache;
    std::unique_ptr<ExportFrameScratchShelf> m_scratchShelf;
    mutable std::mutex m_backgroundLock;
    mutable std::optional<ExtentImage> m_cachedBlurredBackgroundCI;
    mutable std::optional<ExtentImage> m_cachedFrozenUnderlayCI;

    // The frozen picture; the caller holds `m_backgroundLock`.
    const ExtentImage& frozenBackgroundLocked(const ExtentImage& croppedSource, const FrozenSource&) const;
};

std::shared_ptr<const FrameRenderResources> makeFrameRenderResources(const Project&, Size rawSourceSize, Size sourceSize, Size renderSize,
    const std::optional<VideoExportGeometry::AutoPaddingLayout>&, std::optional<BlurBackgroundExportMode>, double motionBlurAmount,
    const MachineResources& = SystemMachineResources());

// The card (or device frame) layout; without decorations the border and shadow images are not made.
PreviewLayoutResources makePreviewLayoutResources(const Project&, Size rawSourceSize, Size sourceSize, Size renderSize,
    const std::optional<VideoExportGeometry::AutoPaddingLayout>&, bool includeDecorations);

// The device-frame layout; none when the style has no metrics or the sizes leave no usable frame.
std::optional<PreviewLayoutResources> makeDeviceFrameLayoutResources(const Project&, DeviceFrameStyle, const Rect& renderRect, Size renderSize,
    Size layoutRawSourceSize, Size layoutSourceSize, const std::optional<Rect>& videoCropRect, double canvasScale, bool includeDecorations);

// The device's screen shape in white, within the screen rectangle (y up) and the render size rounded
// half away from zero; `bottomOnly` rounds the two lower corners alone. Null when the render rounds to
// nothing or memory runs out.
ExtentImage screenMask(const Rect& screen, double radius, DeviceFrameScreenCorners, Size renderSize);
// The chrome picture stretched over the frame rectangle, within the render rectangle; null for an
// empty picture.
ExtentImage placedChrome(const QImage& chrome, const Rect& frame, const Rect& renderRect);
PreviewBackgroundResources makePreviewBackgroundResources(const Project&, const Rect& renderRect, std::optional<BlurBackgroundExportMode>,
    const MachineResources& = SystemMachineResources());

// The camera of one frame: the zoom handed to the overlays, whether the picture itself is magnified
// (above 1.001), and the motion blur of the move since 1/60 s earlier.
struct FrameCamera {
    ZoomTransform zoom;
    bool zoomApplied = false;
    CameraMotionBlur::Parameters motionBlur;

    bool blurs() const { return motionBlur.appliesMotionBlur || motionBlur.appliesZoomBlur; }
};
FrameCamera frameCamera(double sourceTime, const FrameRenderResources&);
CameraMotionBlur::Parameters cameraMotionBlurParameters(const ZoomTransform& current, const ZoomTransform& previous, const Rect& viewport, double amount);

// Composes one finished frame into `output`, a caller-owned image of the render size that is never
// resized: background, shadow, border, masked content with its annotations, cursor and clicks,
// device chrome (warped when tilted), keystrokes and captions. Frames may be composed on several
// threads at once. With `framePlaced` the frame's pixels are the source picture already resampled to
// its `placedSourceSize`, and are drawn 1:1 where the placement puts the source. The pixels of
// `leftToEncoder` (a `planarSourceArea`, for a placed frame) are neither drawn nor read: the encoder
// codes the picture's own planes there. Given `writesLeftArea`, that is told, after the underlay and
// before anything is drawn over the picture, the part of `leftToEncoder` that this frame draws over
// (within the pointer's and the clicks' area, or all of it where text may go), to write the picture's
// pixels there into `output`. With `writtenWithin` (the `changingArea`, say) the pixels outside it may
// keep what `output` held. Given `magnifiesPlanes`, a frame whose camera magnifies the picture, drawn
// over by nothing but the pointer and its clicks, asks it to have the encoder code the picture's own
// planes, magnified, in an area of the card's opaque band (even on every side, see
// PlanesMagnifier); where it answers that it will, that area is left to the encoder as `leftToEncoder`
// is.
using LeftAreaWriter = std::function<void(QImage& output, const QRect& drawnOver)>;
// Whether the encoder codes the picture's planes in `area` of the output, the picture's first pixel
// placed with its top-left corner at `corner` (in the output's pixels, rows down) and magnified by
// `scale`.
using PlanesMagnifier = std::function<bool(const QRect& area, double scale, const QPointF& corner)>;
void renderProcessedVideoFrame(const ExtentImage& frame, double sourceTime, std::optional<double> displayTime, std::optional<double> frameTime,
    const FrameRenderResources&, QImage& output, bool framePlaced = false, const QRect& leftToEncoder = {},
    const std::optional<QRect>& writtenWithin = std::nullopt, const LeftAreaWriter& writesLeftArea = {}, const PlanesMagnifier& magnifiesPlanes = {});

// Within this of a whole number a placed edge counts as lying on a pixel boundary: the picture then
// lands where a 1:1 copy puts it, to well under a thousandth of a pixel. Placements computed in
// floating point miss whole numbers by far less than this (81 comes out as 81.000000000000014).
inline constexpr double wholePixelTolerance = 1e-6;

// Which frames a picture placed ahead is meant for: every frame of the export, or those whose camera
// does not magnify the picture (see cameraMagnifies), where a zoom draws the picture through the
// placement alone too.
enum class PlacedFrames { every, unmagnified };
// Whether the camera magnifies the picture at the source time (the overlays may follow it earlier).
bool cameraMagnifies(double sourceTime, const FrameRenderResources&);
// Whether the camera makes the picture at the source time other than the placement alone draws it:
// it magnifies it, or its move blurs it (which a zoom settling back to scale 1 can do unmagnified).
bool cameraChangesPicture(double sourceTime, const FrameRenderResources&);

// The pixel size at which the frames show a source picture of `sourceSize`, when each of those frames
// draws the picture through the final placement alone and that placement puts it on whole pixels: no
// crop, mosaic, zoom plan (for every frame), annotations, device frame or blurred background. A
// picture resampled to this size before composing (once, with the decoder's conversion) is then copied
// rather than resampled by every frame. None when some frame needs the source's own pixels, or when
// the placement keeps the source's size.
std::optional<QSize> placedSourceSize(const FrameRenderResources&, QSize sourceSize, PlacedFrames = PlacedFrames::every);
// Whether anything but the border can be drawn over the picture in some frame: the cursor and its
// clicks, keystrokes or captions (annotations and a device's screen need the picture's own pixels).
bool drawsOverContent(const FrameRenderResources&);
// Whether keystrokes or captions can be drawn in some frame; they may lie anywhere on it.
bool drawsText(const FrameRenderResources&);
// Whether the camera magnifies some frame whose picture may go to the encoder in its own planes (see
// renderProcessedVideoFrame's `magnifiesPlanes`): no device frame, annotations, keystrokes or captions.
bool magnifiesInPlanes(const FrameRenderResources&);
// Where (in the pixels of an output of `outputSize`) the frames show a picture placed at its
// `placedSourceSize` as it is, with nothing drawn over it: within the card's opaque band, clear of the
// border, in an export that draws no cursor, clicks, keystrokes or captions. Even on every side in the
// output, so that each of the output's chroma samples there belongs to it alone. None when there is no
// such area. With `drawnOver` the cursor, clicks, keystrokes and captions may be drawn over it (the
// pixels they go over are written before them, see renderProcessedVideoFrame's `writesLeftArea`).
std::optional<QRect> planarSourceArea(const FrameRenderResources&, QSize sourceSize, QSize outputSize, PlacedFrames = PlacedFrames::every,
    bool drawnOver = false);
// The largest part of `area` (in the output's pixels) clear of the card's border, on whole 2 × 2 blocks;
// empty when there is none.
QRect planarAreaWithin(const FrameRenderResources&, QRect area);
// Where (in the pixels of an output of `outputSize`) the frames of the export can differ from one
// another: outside it every frame shows the same background, shadow and border underlay. On whole 2 × 2
// blocks, or reaching the output's edges; the camera and the cursor stay inside the card. None when a
// frame may differ anywhere: without a content mask, or with a background made from the picture, a
// device frame, annotations, keystrokes or captions.
std::optional<QRect> changingArea(const FrameRenderResources&, QSize outputSize);
// Where, in the output's pixels, a picture at its `placedSourceSize` lands; none as for that size.
std::optional<QRect> placedSourceRect(const FrameRenderResources&, QSize sourceSize, PlacedFrames = PlacedFrames::every);

// The whole pixels (rows down) of an image of `bounds` inside a rectangle of the canvas.
QRect wholePixelsWithin(const Rect& rect, const Rect& canvas, QSize bounds);
// The whole pixels of an output of `outputSize` within `contentArea` where the content mask keeps the
// picture whole (all of them without a mask).
QRect opaqueContentBand(const Rect& contentArea, const FrameRenderResources&, QSize outputSize);
// Draws the caption of the display time, rasterised once for consecutive frames showing it.
void compositingCaptions(QPainter&, std::optional<double> displayTime, const FrameRenderResources&);

// Draws the cursor and the click rings of the source time onto a painter whose device holds `canvas`,
// placed on the content under the zoom camera and clipped to the visible rectangle.
void renderingCursorAndClicks(QPainter&, const Rect& canvas, double sourceTime, const FrameRenderResources&, const ZoomTransform&, bool isZoomed,
    const Rect& visibleRect);
// The pixels (rows down) of a device holding `canvas` that renderingCursorAndClicks may write when given
// the same arguments; empty when it draws nothing.
QRect cursorAndClicksArea(const Rect& canvas, double sourceTime, const FrameRenderResources&, const ZoomTransform&, bool isZoomed,
    const Rect& visibleRect);

// The soft shadow under a cursor picture at its own size, in the picture's coordinates: its blur and
// its drop grow with the picture's height, so one shadow scales with the picture it belongs to.
ExtentImage cursorShadowCI(const PreparedCursorVariantRaster&);

// Draws the shortcut showing at the source time, centred near the bottom of the frame, onto a painter
// whose device holds the render rectangle.
void compositingKeystrokes(QPainter&, double sourceTime, const FrameRenderResources&);

// The project's crop, normalised and kept to the picture; none when it does not crop.
std::optional<Rect> projectCropRect(const Project&);
// The rectangle the whole uncropped picture would take when its crop fills `visibleRect`.
Rect fullContentRect(const Rect& visibleRect, const std::optional<Rect>& normalizedCropRect);
// The part of the frame the crop keeps, its extent starting at the origin.
ExtentImage croppedSourceImage(const ExtentImage&, const std::optional<Rect>& normalizedCropRect);

}

}
