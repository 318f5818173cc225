#pragma once

#include "app/model/coding/RGBAColor.h"
#include "app/ui/editor/canvas/FrameOffsetDragContext.h"
#include "app/ui/editor/canvas/PreviewCanvasLayout.h"
#include "app/ui/editor/canvas/PreviewCanvasBackground.h"
#include "app/ui/editor/canvas/PreviewScreenshotStack.h"
#include "app/ui/editor/canvas/ScreenshotPreviewComposition.h"
#include "platform/signal/Connection.h"
#include "app/ui/kit/Utilities/CursorStack.h"
#include "platform/uuid/Uuid.h"

#include <QRectF>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPainterPath;
class QVariantAnimation;

namespace kestrovane {

class AnnotationCanvasView;
class DeviceFrameOffsetAccessibilityElement;
class DeviceFrameScreenshotPreview;
class DSSpinner;
class ScreenshotAnnotationCanvasHost;
class ScreenshotPreview;
struct DeviceFrameScreenshotResources;
class EditorViewModel;
class VideoAnnotationCanvas;
class VideoPreviewHostView;

// The editor's centre view: the project as it will be exported. On each published change of the editor
// it lays the canvas out anew for its size (PreviewCanvasLayout) and draws, centred, the canvas card
// (background clipped to the card's rounded rectangle, a hairline and a soft drop shadow) and on it the
// content: for a video the preview host with the video annotation canvas, or while the crop tool is on
// the annotation canvas that crops; for a screenshot its background (PreviewCanvasBackground), the
// screenshot in a device-frame mockup or as the bordered stack, its load error or a busy indicator
// (ScreenshotPreviewComposition), and its annotation canvas. Entering or leaving the crop tool moves
// the card along the canvas transition, at once under reduced motion. Nothing is kept between updates
// but the presented geometry of a running transition, the mesh background's raster, and what the
// screenshot's annotation canvas reports (the annotation edited, the pointer over it).
class PreviewCanvas final : public QWidget {
public:
    explicit PreviewCanvas(std::shared_ptr<EditorViewModel>, QWidget* parent = nullptr);
    ~PreviewCanvas() override;

    // The layout of the latest update.
    const PreviewCanvasLayout& canvasLayout() const { return m_layout; }
    // A video project whose media is still loading.
    bool shouldShowVideoPreviewLoadingOverlay() const;
    // The control background taken towards the accent by 0.01, shown at 0.35 over a loading video.
    static RGBAColor loadingColor();

    // Where the card is drawn now and with which corner radius: the layout's, or a step of the transition.
    QRectF presentedCanvasRect() const { return m_presented.canvasRect; }
    QRectF presentedContentRect() const { return m_presented.contentRect; }
    double presentedCardCornerRadius() const { return m_presented.cardCornerRadius; }
    bool isTransitionRunning() const;
    // Decides reduced motion instead of the application's setting (none gives it back to the setting).
    void setReduceMotionOverride(std::optional<bool>);

    // Lays out and updates the children now instead of at the next turn of the event loop.
    void refresh();

    // The form the screenshot is shown in (a video project's stays at the progress indicator).
    ScreenshotPreviewComposition::Form screenshotForm() const { return m_screenshotForm; }
    const PreviewCanvasBackground& canvasBackground() const { return *m_background; }
    const ScreenshotPreview& screenshotPreview() const { return *m_screenshotPreview; }
    const ScreenshotAnnotationCanvasHost& screenshotAnnotationCanvas() const { return *m_annotationHost; }
    // The device-frame mockup, while one is shown.
    const DeviceFrameScreenshotPreview* deviceFrameMockup() const;
    // A tilted mockup lies flat while a tool is chosen, an annotation is selected or edited, or the
    // pointer is over the annotations; the turn animates over the canvas transition (at once under
    // reduced motion).
    bool isTiltFlattened() const { return m_tiltFlattened; }
    // The tilt's progress drawn now: 0 flat, 1 turned.
    double tiltProgress() const { return m_tiltProgress; }
    // Where the picture can be dragged inside the frame, in the card's coordinates.
    const std::optional<FrameOffsetDragContext>& frameOffsetDragContext() const { return m_frameOffsetContext; }
    const FrameOffsetDragSession& frameOffsetDragSession() const { return m_frameOffsetDrag; }
    bool showsFrameOffsetCursor() const { return m_frameOffsetCursor.isHeld(); }
    DeviceFrameOffsetAccessibilityElement* deviceFrameOffsetElement() const { return m_offsetElement; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void hideEvent(QHideEvent*) override;
    bool event(QEvent*) override;

private:
    struct Presented {
        QRectF canvasRect;
        QRectF contentRect;
        double cardCornerRadius = 0;
    };

    void scheduleRefresh();
    Presented target() const;
    void present(const Presented&);
    void updateChildren();
    void placeChildren();
    void paintCardShadow(QPainter&) const;
    void paintScreenshot(QPainter&);
    void setTiltFlattened(bool);
    bool reducesMotion() const;
    void updateScreenshot();
    std::optional<DeviceFrameScreenshotResources> deviceFrameResources() const;
    void updateDeviceFrameMockup(DeviceFrameScreenshotResources);
    void updateFrameOffsetEditing();
    // The pointer's place in the card's coordinates.
    Point cardPoint(QPointF) const;
    bool startsFrameOffsetDrag(Point) const;
    void changeFrameOffsetDrag(QPointF translation);
    // Every way out of a drag: an engaged one ends the editor's drag exactly once.
    void endFrameOffsetDrag();
    void followFrameOffsetHover(std::optional<QPointF> pointer);
    PreviewScreenshotStack::Inputs screenshotStackInputs() const;

    std::shared_ptr<EditorViewModel> m_viewModel;

    PreviewCanvasLayout m_layout;
    bool m_hasLayout = false;
    bool m_isRefreshScheduled = false;
    Presented m_presented;
    Presented m_transitionFrom;
    Presented m_transitionTo;
    std::optional<bool> m_reduceMotionOverride;
    QVariantAnimation* m_transition = nullptr;
    std::unique_ptr<PreviewCanvasBackground> m_background;
    std::unique_ptr<ScreenshotPreview> m_screenshotPreview;
    std::unique_ptr<ScreenshotAnnotationCanvasHost> m_annotationHost;
    ScreenshotPreviewComposition::Form m_screenshotForm = ScreenshotPreviewComposition::Form::progress;
    std::unique_ptr<DeviceFrameScreenshotPreview> m_mockup;
    bool m_showsMockup = false;
    bool m_tiltFlattened = false;
    double m_tiltProgress = 1;
    QVariantAnimation* m_tiltAnimation = nullptr;
    std::optional<FrameOffsetDragContext> m_frameOffsetContext;
    FrameOffsetDragSession m_frameOffsetDrag;
    // A press that may become a drag of the picture, where it began (widget coordinates).
    std::optional<QPointF> m_frameOffsetPress;
    CursorHold m_frameOffsetCursor { Qt::OpenHandCursor };
    DeviceFrameOffsetAccessibilityElement* m_offsetElement = nullptr;

    VideoPreviewHostView* m_videoHost = nullptr;
    QWidget* m_loadingOverlay = nullptr;
    DSSpinner* m_spinner = nullptr;
    // Why the movie cannot be shown, in place of the spinner.
    QLabel* m_mediaFailure = nullptr;
    AnnotationCanvasView* m_annotationCanvas = nullptr;
    VideoAnnotationCanvas* m_videoAnnotationCanvas = nullptr;
    std::vector<Connection> m_connections;
};

}
