#include "app/ui/editor/preview/VideoPreviewHostContainerView.h"

#include "app/ui/editor/preview/DeviceFrameOffsetInputView.h"
#include "app/ui/editor/preview/VideoPreviewFrameSource.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "platform/exec/Clock.h"
#include "platform/exec/WorkerPool.h"

#include <QPainter>
#include <QPainterPath>
#include <QWindow>

#include <cmath>

namespace kestrovane {

namespace {

template<typename Layer = PreviewLayer>
std::shared_ptr<Layer> makeLayer(const char* name, PreviewLayer& parent)
{
    auto layer = std::make_shared<Layer>(name);
    parent.addSublayer(layer);
    return layer;
}

// A border shape that draws nothing until the border gives it a path and colours.
std::shared_ptr<PreviewShapeLayer> makeClearShape(const char* name, PreviewLayer& parent)
{
    auto shape = makeLayer<PreviewShapeLayer>(name, parent);
    shape->setFillColor(std::nullopt);
    shape->setStrokeColor(std::nullopt);
    return shape;
}

}

VideoPreviewHostContainerView::Environment VideoPreviewHostContainerView::Environment::live(MainExecutor& executor)
{
    return {
        .executor = &executor,
        .scheduler = VideoPreviewFrameScheduler::Environment::live(executor),
        .renderInBackground = [](std::function<void()> job) { WorkerPool::shared().submit(std::move(job)); },
    };
}

VideoPreviewHostContainerView::VideoPreviewHostContainerView(Environment environment, QWidget* parent)
    : QWidget(parent)
    , m_environment(std::move(environment))
    , m_frameScheduler(m_environment.scheduler)
    , m_frameSource(VideoPreviewFrameSource::make(*m_environment.executor))
    , m_deviceFramePreviewShadowCache({ m_environment.executor, m_environment.renderInBackground, m_environment.deviceFrameShadowBitmaps })
    , m_backgroundCache(*m_environment.executor, m_environment.renderInBackground)
{
    setObjectName("editorPreview_videoHostContainer");
    // Clicks anywhere on the preview reach what lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setupViewHierarchy();
    configureFrameScheduler();
    configureFrameSource();
}

VideoPreviewHostContainerView::~VideoPreviewHostContainerView()
{
    *m_alive = false;
    QObject::disconnect(m_screenChange);
    m_frameScheduler.teardown();
    m_frameSource->detach();
    m_backgroundIdleWorkItem.cancel();
    m_backgroundCache.cancel();
    // A sibling of the view's: it goes with the view, whose drag it hands on.
    delete m_deviceFrameOffsetInput;
}

void VideoPreviewHostContainerView::setupViewHierarchy()
{
    m_rootLayer = std::make_shared<PreviewLayer>("root");
    PreviewLayer& root = *m_rootLayer;
    m_backgroundLayer = makeLayer("backgroundLayer", root);
    m_backgroundLayer->setContentsGravity(PreviewContentsGravity::resizeAspectFill);
    m_gradientLayer = makeLayer<PreviewGradientLayer>("gradientLayer", root);
    m_backgroundImageLayer = makeLayer("backgroundImageLayer", root);
    m_backgroundImageLayer->setContentsGravity(PreviewContentsGravity::resizeAspectFill);
    m_backgroundDimLayer = makeLayer("backgroundDimLayer", root);
    m_backgroundDimLayer->setBackgroundColor(QColor(0, 0, 0, 77));

    m_deviceFrameTiltShadowView = makeLayer("deviceFrameTiltShadowView", root);
    m_deviceFrameTiltShadowView->setHidden(true);
    m_deviceFrameTiltHostView = makeLayer("deviceFrameTiltHostView", root);
    m_deviceFrameFlatShadowView = makeLayer("deviceFrameFlatShadowView", *m_deviceFrameTiltHostView);
    m_deviceFrameFlatShadowView->setHidden(true);
    m_shadowHostView = makeLayer("shadowHostView", *m_deviceFrameTiltHostView);
    m_shadowHostView->setBackgroundColor(plainCardBackground());

    PreviewLayer& card = *m_shadowHostView;
    m_borderUnderlayView = makeLayer("borderUnderlayView", card);
    for (auto& layer : m_borderUnderlayLayers)
        layer = makeClearShape("borderUnderlayLayer", *m_borderUnderlayView);
    m_contentClipView = makeLayer("contentClipView", card);
    m_contentClipView->setMasksToBounds(true);
    m_contentClipMaskLayer = std::make_shared<PreviewShapeLayer>("contentClipMaskLayer");
    m_videoSurface = makeLayer("videoSurface", *m_contentClipView);
    // Everything below the video is kept as one picture between its changes.
    m_videoSurface->setChangesEveryFrame(true);
    m_overlayHostView = makeLayer("overlayHostView", *m_contentClipView);
    m_overlayHostView->addSublayer(m_annotationOverlay.layer());
    m_overlayClipLayer = makeLayer("overlayClipLayer", *m_overlayHostView);
    m_overlayClipLayer->setMasksToBounds(true);
    m_overlayRenderer.attach(*m_overlayClipLayer);
    m_borderOverlayView = makeLayer("borderOverlayView", card);
    m_borderLayer = makeClearShape("borderLayer", *m_borderOverlayView);
    for (auto& layer : m_borderOverlayDetailLayers)
        layer = makeClearShape("borderOverlayDetailLayer", *m_borderOverlayView);
    m_deviceChromeHostView = std::make_shared<PreviewLayer>("deviceChromeHostView");
    m_deviceChromeLayer = makeLayer("deviceChromeLayer", *m_deviceChromeHostView);
    configureDeviceChromeLayer();

    m_keystrokeHostView = makeLayer("keystrokeHostView", root);
    m_keystrokeHostView->setMasksToBounds(true);
    // Before the captions, which show above the badge.
    m_overlayRenderer.attachKeystrokeLayer(*m_keystrokeHostView);
    m_keystrokeHostView->addSublayer(m_captionOverlay.layer());
}

void VideoPreviewHostContainerView::configureFrameScheduler()
{
    const QPointer<VideoPreviewHostContainerView> self(this);
    m_frameScheduler.onDisplayTick = [self](double hostTime) {
        if (self)
            self->handleDisplayLinkTick(hostTime);
    };
    m_frameScheduler.onDeferredWindowMotionDraw = [self] {
        if (self)
            self->requestGatedDraw();
    };
}

void VideoPreviewHostContainerView::configureFrameSource()
{
    const QPointer<VideoPreviewHostContainerView> self(this);
    m_frameSource->onMediaDataWillChange = [self] {
        if (self)
            self->handleFrameSourceMediaDataWillChange();
    };
    m_frameSource->onSequenceFlushed = [self] {
        if (self)
            self->handleFrameSourceSequenceFlushed();
    };
}

// Near transparent: the card is there to cast the content shadow.
QColor VideoPreviewHostContainerView::plainCardBackground()
{
    return QColor::fromRgbF(0.96f, 0.96f, 0.96f, 0.001f);
}

double VideoPreviewHostContainerView::now() const
{
    return (m_environment.clock ? *m_environment.clock : m_environment.executor->clock()).continuousNow();
}

void VideoPreviewHostContainerView::paintEvent(QPaintEvent*)
{
    m_rootLayer->setFrame({ 0, 0, static_cast<double>(width()), static_cast<double>(height()) });
    // The canvas's rounded corners are the root's mask, smooth, where a widget mask would step them; the
    // compositor clips by rectangles inside the shape's straight edges. The shape is the same upside
    // down, so it reads as well in the tree's y-up coordinates.
    const double cornerRadius = m_configuration ? m_configuration->cardCornerRadius : 0;
    const double radius = std::isfinite(cornerRadius) && cornerRadius > 0 ? cornerRadius : 0;
    if (size() != m_rootMaskSize || radius != m_rootMaskRadius) {
        m_rootMaskSize = size();
        m_rootMaskRadius = radius;
        m_rootLayer->setMask(radius > 0 ? std::optional(DSShapes::roundedRectangle(QRectF(rect()), radius)) : std::nullopt);
    }
    QPainter painter(this);
    m_compositor.paint(painter, *m_rootLayer, height());
}

}
