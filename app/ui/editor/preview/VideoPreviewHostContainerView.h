#pragma once

#include "app/model/look/CanvasMeshGradient.h"
#include "app/model/look/DeviceFrameMetrics.h"
#include "app/model/tracks/VideoMosaicTrack.h"
#include "app/ui/editor/preview/DeviceFrameOffsetDragState.h"
#include "app/ui/editor/preview/DeviceFramePreviewShadowCache.h"
#include "app/ui/editor/preview/PreviewCompositor.h"
#include "app/ui/editor/preview/PreviewDecorationState.h"
#include "app/ui/editor/preview/PreviewDrawable.h"
#include "app/ui/editor/preview/PreviewGradientLayer.h"
#include "app/ui/editor/preview/PreviewLayer.h"
#include "app/ui/editor/preview/PreviewQualityMode.h"
#include "app/ui/editor/preview/PreviewShapeLayer.h"
#include "app/ui/editor/preview/PreviewZoomPlanSignature.h"
#include "app/ui/editor/preview/VideoPreviewAnnotationOverlay.h"
#include "app/ui/editor/preview/VideoPreviewBackgroundCache.h"
#include "app/ui/editor/preview/VideoPreviewCaptionOverlay.h"
#include "app/ui/editor/preview/VideoPreviewFrameScheduler.h"
#include "app/ui/editor/preview/VideoPreviewHostConfiguration.h"
#include "app/ui/editor/preview/VideoPreviewOverlayRenderer.h"
#include "app/ui/editor/preview/VideoPreviewRenderGate.h"
#include "app/ui/kit/Utilities/CursorStack.h"
#include "app/zoom/core/ZoomTransform.h"
#include "app/zoom/interpolator/ZoomInterpolator.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace kestrovane {

class Clock;
class CursorRecording;
class DeviceFrameOffsetInputView;
class LruImageCache;
class EditorViewModel;
struct ClickEvent;
struct Project;
class VideoPreviewFrameSource;
struct VideoPreviewFrameRender;
class WorkerPool;
struct PreviewFrameImage;

// The editor's video preview: one widget that paints a retained layer tree with our own compositor. In
// one fixed order it stacks the canvas background, the content card (a rounded, shadowed card or a
// device frame) holding the video surface with the current frame, the border around the card, and the
// overlay layers of cursor, clicks, annotations, keystrokes and captions. Geometry is y up with the
// origin at the bottom-left, as the layout is written; the compositor turns it into Qt's painting.
// It draws every frame itself: a display link ticks it while the preview plays, scrubs or is edited
// live; each tick takes the newest decoded picture, samples it through the crop, the zoom camera and
// the resampling into the back drawable on a worker, and shows it when the job is done, at most one
// frame in flight. It takes no pointer input: clicks reach the widgets beneath it. Main thread only.
class VideoPreviewHostContainerView final : public QWidget {
public:
    // What the view needs of the machine; tests replace the tick source, the window queries and the
    // thread frames are rendered on.
    struct Environment {
        MainExecutor* executor = nullptr;
        VideoPreviewFrameScheduler::Environment scheduler;
        // Runs one frame's render job off the main thread.
        std::function<void(std::function<void()>)> renderInBackground;
        // What the frame loop's times and the stage times of a draw are read from; the executor's clock
        // when none.
        const Clock* clock = nullptr;
        // Where rendered device-frame shadows are kept; the process's shared cache when none.
        LruImageCache* deviceFrameShadowBitmaps = nullptr;

        // The application's executor, Qt's windows and screens, frame tickers and the worker pool.
        static Environment live(MainExecutor&);
    };

    static constexpr double mostNegativeTime = -1.7976931348623157e308;
    // A playback frame that takes this long drops the draw asked for meanwhile.
    static constexpr double suppressFollowUpDrawMilliseconds = 160;
    static constexpr double playbackMotionRefreshInterval = 1.0 / 30;
    // Two display ticks 1/30 s apart differ by a rounding less than that: spacings count within this.
    static constexpr double hostTimeTolerance = 1e-9;

    explicit VideoPreviewHostContainerView(Environment, QWidget* parent = nullptr);
    ~VideoPreviewHostContainerView() override;

    using QWidget::update;
    // Applies a model and a configuration: follows the player's item, lays out and decorates, updates
    // the overlays and the display link, takes the paused frame and draws when needed.
    void update(const std::shared_ptr<EditorViewModel>&, const VideoPreviewHostConfiguration&);

    // Layout and drawable.
    void updateLayout();
    void syncDrawableSize();
    void syncDisplayLinkState();
    // The widget's device pixel ratio, never below 1.
    double currentDisplayScale() const;
    void syncOverlayScale(double displayScale);

    // The frame loop.
    PreviewQualityMode currentQualityMode() const;
    // Draws now unless a frame is in flight (then once after it) or the window refuses drawing.
    void requestGatedDraw();
    void drawIfNeeded(bool force);
    void handleDisplayLinkTick(double hostTime);
    void handleFrameSourceMediaDataWillChange();
    void handleFrameSourceSequenceFlushed();

    // The pointer, click rings and keystroke badge for a drawn frame: its source time, the camera at it,
    // the extent of the upright source frame and the drawable's pixel bounds.
    void updateCursorLayers(const PreviewDecorationState&, double sourceTime, const ZoomTransform&, const Rect& contentExtent, const Rect& drawableBounds);

    // Times and camera.
    std::optional<double> previewRenderedCompositionTime(const EditorViewModel&, double hostTime) const;
    double previewRenderedDisplayTime(const EditorViewModel&, double hostTime) const;
    double previewDisplayClockSourceTime(const EditorViewModel&, double hostTime) const;
    ZoomTransform previewZoomTransform(const EditorViewModel&, double sourceTime);
    const ZoomInterpolator::PlaybackPlan& zoomPlaybackPlan(const EditorViewModel&);
    bool shouldUpdatePlaybackMotionEveryDisplayTick(const EditorViewModel&) const;
    // The mosaic of a video project with mosaic annotations; none for any other project.
    std::optional<VideoMosaicTrack> videoMosaicTrack(const EditorViewModel&) const;
    // The regions active at the render host time or at the decoded frame's own time.
    std::vector<Rect> activeVideoMosaicRects(const EditorViewModel&, const VideoMosaicTrack&, double hostTime) const;

    // What the view holds, for its owner and for tests.
    const std::optional<VideoPreviewHostConfiguration>& configuration() const { return m_configuration; }
    VideoPreviewFrameScheduler& frameScheduler() { return m_frameScheduler; }
    VideoPreviewFrameSource& frameSource() { return *m_frameSource; }
    const VideoPreviewRenderGate& renderGate() const { return m_renderGate; }
    const PreviewDrawable& drawable() const { return m_drawable; }
    const PreviewCompositor& compositor() const { return m_compositor; }
    const std::optional<PreviewDecorationState>& lastDecorationState() const { return m_lastDecorationState; }
    const std::optional<DeviceFrameLayout>& deviceFrameLayout() const { return m_deviceFrameLayout; }
    const DeviceFrameOffsetDragState& deviceFrameOffsetDrag() const { return m_deviceFrameOffsetDrag; }
    // A layout is shown and its picture overhangs the screen opening on at least one axis.
    bool deviceFrameOffsetDragAvailable() const;
    // The widget that takes the drag over the opening while it is available; none before the first.
    QWidget* deviceFrameOffsetInput() const;
    const DeviceFramePreviewShadowCache& deviceFramePreviewShadowCache() const { return m_deviceFramePreviewShadowCache; }
    const std::optional<DeviceFrameFlatShadowRenderKey>& currentDeviceFrameFlatShadowKey() const { return m_currentDeviceFrameFlatShadowKey; }
    // The clip mask of a screen opening of that size (y up) whose two bottom corners are rounded by the
    // radius, held within half the shorter side; a rectangle for a radius of 0.
    static QPainterPath bottomOnlyScreenMask(Size, double cornerRadius);
    // The flat shadow wanted for the current project, or none when the frame casts no flat shadow.
    std::optional<DeviceFrameFlatShadowRenderRequest> makeDeviceFrameFlatShadowRequest(DeviceFrameStyle, DeviceFrameColorway, Size contentSize,
        DeviceFrameOrientation, double displayScale) const;
    const VideoPreviewBackgroundCache& backgroundCache() const { return m_backgroundCache; }
    const std::optional<CanvasMeshGradient>& pendingMeshRenderSpec() const { return m_pendingMeshRenderSpec; }
    double lastObservedTime() const { return m_lastObservedTime; }
    bool previewNeedsImmediateRefresh() const { return m_previewNeedsImmediateRefresh; }
    double previewRenderHostTime() const { return m_previewRenderHostTime; }
    double lastPlaybackMotionOnlyRefreshHostTime() const { return m_lastPlaybackMotionOnlyRefreshHostTime; }
    // How many frames were handed to a render job, and how many came back.
    int submittedFrames() const { return m_submittedFrames; }
    int completedFrames() const { return m_completedFrames; }

    // The layer tree, bottom to top.
    const PreviewLayer& rootLayer() const { return *m_rootLayer; }
    PreviewLayer& backgroundLayer() { return *m_backgroundLayer; }
    PreviewGradientLayer& gradientLayer() { return *m_gradientLayer; }
    PreviewLayer& backgroundImageLayer() { return *m_backgroundImageLayer; }
    PreviewLayer& backgroundDimLayer() { return *m_backgroundDimLayer; }
    PreviewLayer& deviceFrameTiltShadowView() { return *m_deviceFrameTiltShadowView; }
    PreviewLayer& deviceFrameTiltHostView() { return *m_deviceFrameTiltHostView; }
    PreviewLayer& deviceFrameFlatShadowView() { return *m_deviceFrameFlatShadowView; }
    PreviewLayer& shadowHostView() { return *m_shadowHostView; }
    PreviewLayer& borderUnderlayView() { return *m_borderUnderlayView; }
    PreviewLayer& contentClipView() { return *m_contentClipView; }
    PreviewShapeLayer& contentClipMaskLayer() { return *m_contentClipMaskLayer; }
    PreviewLayer& videoSurface() { return *m_videoSurface; }
    PreviewLayer& overlayHostView() { return *m_overlayHostView; }
    PreviewLayer& annotationOverlayLayer() { return *m_annotationOverlay.layer(); }
    const VideoPreviewAnnotationOverlay& annotationOverlay() const { return m_annotationOverlay; }
    PreviewLayer& overlayClipLayer() { return *m_overlayClipLayer; }
    PreviewLayer& clickLayer() { return *m_overlayRenderer.clickLayer; }
    PreviewLayer& cursorLayer() { return *m_overlayRenderer.cursorLayer; }
    PreviewLayer& borderOverlayView() { return *m_borderOverlayView; }
    PreviewLayer& deviceChromeHostView() { return *m_deviceChromeHostView; }
    PreviewLayer& deviceChromeLayer() { return *m_deviceChromeLayer; }
    PreviewLayer& keystrokeHostView() { return *m_keystrokeHostView; }
    PreviewLayer& keystrokeLayer() { return *m_overlayRenderer.keystrokeLayer; }
    const VideoPreviewOverlayRenderer& overlayRenderer() const { return m_overlayRenderer; }
    PreviewLayer& captionOverlayLayer() { return *m_captionOverlay.layer(); }
    const VideoPreviewCaptionOverlay& captionOverlay() const { return m_captionOverlay; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    bool event(QEvent*) override;

private:
    // What the decoration was last applied for; an equal one changes no layer.
    struct DecorationApplySnapshot {
        PreviewDecorationState state;
        double canvasScale = 1;
        Rect shadowHostBounds;
        DeviceFrameTilt deviceFrameTilt = DeviceFrameTilt::none;
        bool hidesImageBackgroundWhileLoading = false;
        std::optional<CanvasMeshGradient> meshSpec;
        bool operator==(const DecorationApplySnapshot&) const = default;
    };

    // Construction.
    void setupViewHierarchy();
    void configureFrameScheduler();
    void configureFrameSource();

    // Window and backing.
    void handleWindowChange();
    void handleBackingChange();
    void observeWindow(QWindow*);
    QWindow* hostWindow() const;
    void applyLayoutAndDecoration();

    // Layout steps that belong to the decoration, the border, the device frame and the overlays.
    void applyDecorationState();
    PreviewDecorationState makeDecorationState(const EditorViewModel&, const VideoPreviewHostConfiguration&) const;
    ContentBorderRecipe resolvedBorderRecipe(const EditorViewModel&, const VideoPreviewHostConfiguration&, double canvasScale) const;
    void updateBorderLayers(const ContentBorderRecipe&, double contentCornerRadius);
    void hideBorderLayers();
    void positionBorderOverlay(const ContentBorderRecipe&);
    void configureBorderLayers(const std::vector<std::shared_ptr<PreviewShapeLayer>>&, const std::vector<ContentBorderLayer>& specs,
        const Rect& hostBounds, const Rect& contentRect, double contentCornerRadius);
    // The device frame: its chrome, its screen opening holding the video and overlays, its tilt and
    // its flat shadow; and the way back to the plain card.
    void configureDeviceChromeLayer();
    void applyDeviceFrameLayout(const DeviceFrameLayout&, const Rect& canvasBounds, const VideoPreviewHostConfiguration&);
    void resetDeviceFrameLayers();
    void updateDeviceChromeContents(DeviceFrameStyle, DeviceFrameColorway, const Rect& frameRect);
    void updateDeviceFrameFlatShadow(DeviceFrameStyle, DeviceFrameColorway, Size contentSize, DeviceFrameOrientation, double displayScale);
    void layoutDeviceFrameFlatShadowLayer();
    // The drag of the picture inside the opening, at points of the view's y-up space.
    void refreshDeviceFrameOffsetInput();
    Point deviceFrameViewPoint(QPointF global) const;
    void handleDeviceFrameOffsetPress(Point, int clickCount);
    void handleDeviceFrameOffsetDrag(Point);
    void handleDeviceFrameOffsetRelease();
    static QColor plainCardBackground();
    // The content shadow of a device frame: flat or tilted, the frame host casting none.
    void applyDeviceFrameShadow(const PreviewDecorationState&);
    void updateCaptionOverlay(double hostTime);
    void updateAnnotationOverlay(double hostTime);
    void updateCursorLayer(const PreviewDecorationState&, const std::optional<CursorRecording>&, bool smoothing, double sourceTime, const Rect& mapping,
        const Rect& bounds, double unpressedScale, double displayScale);
    void updateClickRings(const PreviewDecorationState&, const std::vector<ClickEvent>&, double sourceTime, const Rect& mapping, double radius,
        double displayScale);
    void updateKeystrokeBadge(const PreviewDecorationState&, const Project&, double sourceTime, double displayScale);
    // The canvas backgrounds that are rendered: the blurred video and the mesh.
    void updateBackgroundIfNeeded(const PreviewDecorationState&, const VideoPreviewBackgroundCache::Source&);
    void scheduleBackgroundIdleUpgradeIfNeeded(const PreviewDecorationState&, std::optional<VideoPreviewBackgroundCache::Source>);
    void renderBlurBackground(VideoPreviewBackgroundCache::Source, const PreviewDecorationState&, double scale);
    // The current frame with the mosaic active now.
    std::optional<VideoPreviewBackgroundCache::Source> currentBackgroundSourceImage() const;
    void ensureMeshBackgroundRendered(const CanvasMeshGradient&);

    // The frame.
    void pullPausedFrame(EditorViewModel&);
    void followPlayerItem(EditorViewModel&);
    void draw();
    void submit(std::shared_ptr<VideoPreviewFrameRender>);
    void finishPreviewFrame(const std::shared_ptr<VideoPreviewFrameRender>&);
    void reportSlowFrameIfNeeded(const EditorViewModel&, PreviewQualityMode, const std::array<double, 8>& stageTimes, double end,
        Size drawableSize, Size sourceSize, double overlaySourceTime);
    double now() const;

    Environment m_environment;
    std::weak_ptr<EditorViewModel> m_viewModel;
    std::optional<VideoPreviewHostConfiguration> m_configuration;

    PreviewCompositor m_compositor;
    std::shared_ptr<PreviewLayer> m_rootLayer;
    // What the root's mask was made for: it is made again only when the size or the radius change.
    QSize m_rootMaskSize;
    double m_rootMaskRadius = 0;
    std::shared_ptr<PreviewLayer> m_backgroundLayer;
    std::shared_ptr<PreviewGradientLayer> m_gradientLayer;
    std::shared_ptr<PreviewLayer> m_backgroundImageLayer;
    std::shared_ptr<PreviewLayer> m_backgroundDimLayer;
    std::shared_ptr<PreviewLayer> m_deviceFrameTiltShadowView;
    std::shared_ptr<PreviewLayer> m_deviceFrameTiltHostView;
    std::shared_ptr<PreviewLayer> m_deviceFrameFlatShadowView;
    std::shared_ptr<PreviewLayer> m_shadowHostView;
    std::shared_ptr<PreviewLayer> m_borderUnderlayView;
    std::array<std::shared_ptr<PreviewShapeLayer>, 3> m_borderUnderlayLayers;
    std::shared_ptr<PreviewLayer> m_contentClipView;
    std::shared_ptr<PreviewShapeLayer> m_contentClipMaskLayer;
    std::shared_ptr<PreviewLayer> m_videoSurface;
    std::shared_ptr<PreviewLayer> m_overlayHostView;
    VideoPreviewAnnotationOverlay m_annotationOverlay;
    std::shared_ptr<PreviewLayer> m_overlayClipLayer;
    std::shared_ptr<PreviewLayer> m_borderOverlayView;
    std::shared_ptr<PreviewShapeLayer> m_borderLayer;
    std::array<std::shared_ptr<PreviewShapeLayer>, 2> m_borderOverlayDetailLayers;
    std::shared_ptr<PreviewLayer> m_deviceChromeHostView;
    std::shared_ptr<PreviewLayer> m_deviceChromeLayer;
    std::shared_ptr<PreviewLayer> m_keystrokeHostView;
    VideoPreviewOverlayRenderer m_overlayRenderer;
    VideoPreviewCaptionOverlay m_captionOverlay;

    VideoPreviewFrameScheduler m_frameScheduler;
    std::shared_ptr<VideoPreviewFrameSource> m_frameSource;
    VideoPreviewRenderGate m_renderGate;
    PreviewDrawable m_drawable;

    // The frame loop.
    double m_lastObservedTime = -1;
    bool m_previewNeedsImmediateRefresh = true;
    double m_previewRenderHostTime = 0;
    double m_lastSlowPreviewDrawLogAt = 0;
    bool m_suppressPendingDrawAfterCurrentFrame = false;
    double m_lastPlaybackMotionOnlyRefreshHostTime = 0;
    std::shared_ptr<VideoPreviewFrameRender> m_renderJob;
    int m_submittedFrames = 0;
    int m_completedFrames = 0;

    // Decoration, zoom and device frame.
    std::optional<PreviewDecorationState> m_lastDecorationState;
    std::optional<DecorationApplySnapshot> m_lastAppliedDecorationSnapshot;
    std::optional<PreviewZoomPlanSignature> m_previewZoomPlanSignature;
    ZoomInterpolator::PlaybackPlan m_previewZoomPlaybackPlan = ZoomInterpolator::PlaybackPlan::empty();
    std::optional<DeviceFrameLayout> m_deviceFrameLayout;
    std::optional<QImage> m_lastChromeImage;
    DeviceFramePreviewShadowCache m_deviceFramePreviewShadowCache;
    std::optional<DeviceFrameFlatShadowRenderKey> m_currentDeviceFrameFlatShadowKey;
    DeviceFrameOffsetDragState m_deviceFrameOffsetDrag;
    QPointer<DeviceFrameOffsetInputView> m_deviceFrameOffsetInput;
    CursorHold m_closedHand { Qt::ClosedHandCursor };
    VideoPreviewBackgroundCache m_backgroundCache;
    MainExecutor::Scheduled m_backgroundIdleWorkItem;
    std::optional<CanvasMeshGradient> m_pendingMeshRenderSpec;
    int m_meshRenderGeneration = 0;

    // The window and its backing.
    QPointer<QWindow> m_window;
    QMetaObject::Connection m_screenChange;
    double m_lastDevicePixelRatio = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}
